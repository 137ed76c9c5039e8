/*
 * Drives the options form inside a running application and checks what its two check boxes reach:
 * the settings file, the application's option flags, the song list's tool tip and the choice of
 * folder dialog. Whatever a test wants found at start-up has to be stored before Start().
 * Restart() then begins a new run on the same settings, which tells a change that lasts only for
 * the run from one that OK has stored.
 */
#include "ui/windows/frmoptions.h"

#include "app/application.h"
#include "base/datapaths.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/toolbar.h"

#include "support/runningapp.h"

#include <QTest>

namespace zel {
namespace {

const QString ToolTipKey = QStringLiteral("ToolTipData");
const QString BrowseKey = QStringLiteral("Browse4Dialog");
const QString ClickSong = QStringLiteral("Click Song To Start Display Data.");

class OptionsTest : public test::RunningApp {
protected:
    // Needs a started app. The window is looked up on each call, so no reference to it is kept
    // across app.reset().
    frmOptions& Options() { return app->OptionsWindow(); }
};

TEST_F(OptionsTest, StoredOptionsAreReadAtStartUp)
{
    struct Case {
        const char* stored; // nullptr: no key at all
        int box;
    };
    // Only "1" and "2" survive as box values; other text, an empty value and a missing key all
    // give 0. So "2" gives box 2 with both flags true, while "7" gives box 0 with both flags
    // false.
    const Case cases[] = {{"1", 1}, {"2", 2}, {"0", 0}, {"x", 0}, {"", 0}, {"7", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        // Without this the nullptr case, which stores nothing, would still find the "7" of the
        // case before it.
        QFile::remove(SettingsFile());
        if (c.stored) {
            Store(ToolTipKey, QString::fromLatin1(c.stored));
            Store(BrowseKey, QString::fromLatin1(c.stored));
        }
        Start();
        const bool on = c.box != 0;
        EXPECT_EQ(test::Form(Options()).Check2->Value(), c.box) << c.stored;
        EXPECT_EQ(test::Form(Options()).Check3->Value(), c.box) << c.stored;
        EXPECT_EQ(app->Options().ToolTipData, on) << c.stored;
        EXPECT_EQ(app->Options().Browse4Dialog, on) << c.stored;
        // An option stored as on shows at once on the song list.
        EXPECT_EQ(PlayerForm().File1->ToolTipText(), on ? ClickSong : QString()) << c.stored;
        EXPECT_FALSE(Options().isVisible());
        app.reset();
    }
}

TEST_F(OptionsTest, ToolTipDataTakesEffectAtOnce)
{
    test::WriteBytes(songs.File(QStringLiteral("a.mp3")), QByteArray(4096, '\0'));
    Start();
    FileListBox& list = *PlayerForm().File1;
    const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
    emit list.MouseMove(0, 0, first);
    EXPECT_EQ(list.ToolTipText(), QString());

    test::Form(Options()).Check2->SetValue(1);
    EXPECT_EQ(list.ToolTipText(), ClickSong);
    emit list.MouseMove(0, 0, first); // the hover replaces it with the details
    // The prefix ends at "Time=" because the file is only 4096 zero bytes, so the test expects no
    // particular length.
    EXPECT_TRUE(list.ToolTipText().startsWith(QStringLiteral("Name=a Time=")))
        << list.ToolTipText().toStdString();

    test::Form(Options()).Check2->SetValue(0);
    EXPECT_EQ(list.ToolTipText(), QString());
    emit list.MouseMove(0, 0, first);
    EXPECT_EQ(list.ToolTipText(), QString());
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("a.mp3")); // followed all the same
}

TEST_F(OptionsTest, BrowseForFolderDialogWithoutOkLastsUntilTheEndOfTheRun)
{
    Start();
    test::Form(Options()).Check3->SetValue(1);
    Player().Mp3FolderCommand(); // the picker now, cancelled
    ASSERT_EQ(boxes.folderRequests.size(), 1u);
    EXPECT_EQ(boxes.folderRequests[0].title, QStringLiteral("Select Mp3 Path"));
    EXPECT_FALSE(app->FolderChooser().Get().isVisible());

    Restart(); // never stored: clear again
    EXPECT_EQ(test::Form(Options()).Check3->Value(), 0);
    Player().Mp3FolderCommand();
    // The count stays at 1 from the first run: with the box clear, the command opens the program's
    // own chooser instead of asking for the picker.
    EXPECT_EQ(boxes.folderRequests.size(), 1u);
    EXPECT_TRUE(app->FolderChooser().Get().isVisible());
}

TEST_F(OptionsTest, TheSongMenuOpensItAndOkStoresBothOptions)
{
    Start();
    app->MenusWindow().Get().mnuSongItemClick(Menus::Options);
    EXPECT_TRUE(Options().isVisible());
    test::Form(Options()).Check2->SetValue(2); // greyed: on, and stored as it is
    // Label1 serves as the OK button: the click hides the form and writes both keys, including the
    // untouched box as "0".
    QTest::mouseClick(test::Form(Options()).Label1, Qt::LeftButton);
    EXPECT_FALSE(Options().isVisible());
    EXPECT_EQ(Stored(ToolTipKey), QStringLiteral("2"));
    EXPECT_EQ(Stored(BrowseKey), QStringLiteral("0"));
    EXPECT_TRUE(app->Options().ToolTipData);

    Restart();
    EXPECT_EQ(test::Form(Options()).Check2->Value(), 2);
    EXPECT_EQ(test::Form(Options()).Check3->Value(), 0);
}

TEST_F(OptionsTest, TheBoxesTakeTheSkinsColourBeneathThem)
{
    Start();
    const QImage skin = test::Form(Options()).Picture1->Surface();
    const qreal dpr = skin.devicePixelRatio();
    // The image is addressed in device pixels, so the form position is scaled first: at a ratio of
    // 1.5, 50 becomes 75.
    const QColor beneath = skin.pixelColor(qRound(50 * dpr), qRound(50 * dpr));
    EXPECT_EQ(test::Form(Options()).Check2->BackColor(), beneath);
    EXPECT_EQ(test::Form(Options()).Check3->BackColor(), beneath);
    // The panel under the boxes is flat, so the colour matches all around them.
    for (CheckBox* box : {test::Form(Options()).Check2, test::Form(Options()).Check3}) {
        // QRect's bottomRight() is the last pixel inside the box, not one past it: x 10 and width
        // 20 give 29.
        const QPoint corner = box->geometry().bottomRight();
        EXPECT_EQ(skin.pixelColor(qRound(corner.x() * dpr), qRound(corner.y() * dpr)), beneath);
    }
}

} // namespace
} // namespace zel
