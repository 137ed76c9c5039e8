#include "ui/windows/toolbar.h"

#include "app/application.h"
#include "base/timer.h"
#include "ui/controls/foldercontrols.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/desktop/tray.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/mp3frm.h"

#include "support/childprocess.h"
#include "support/runningapp.h"

#include <QPointer>
#include <QTest>

#include <sys/stat.h>

namespace zel {
namespace {

// Files with the names given; their bytes do not matter to a count.
void MakeFiles(const test::TempFolder& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        test::WriteBytes(folder.File(QString::fromLatin1(name)), "x");
}

class ToolBarTest : public test::RunningApp {
protected:
    void SetUp() override
    {
        RunningApp::SetUp();
        MakeFiles(music, {"A.mp3", "B.mp3"});
        MakeFiles(other, {"one.mp3", "two.MP3", "three.mp3", "four.wav", "five.wav"});
    }

    // Starts with the player on the music folder.
    void StartOnSongs()
    {
        Store(QStringLiteral("Mp3Path"), music.Path());
        Start();
    }

    ToolBar& Chooser() { return app->FolderChooser().Get(); }

    // The frame Picture2 shows, by the frame picture it matches.
    int ShownFrame()
    {
        const QImage shown = test::Form(Chooser()).Picture2->Surface();
        for (int i = 0; i < 3; ++i) {
            if (test::Form(Chooser()).Picture3[static_cast<std::size_t>(i)]->Surface() == shown)
                return i;
        }
        return -1;
    }

    test::TempFolder music; // the player's folder, away from the current one
    test::TempFolder other;
};

TEST_F(ToolBarTest, CountsTheMp3FilesOfTheShownFolder)
{
    QDir().mkdir(other.File(QStringLiteral("folder.mp3")));
    MakeFiles(other, {".hidden.mp3"});
    StartOnSongs();
    EXPECT_EQ(test::Form(Chooser()).Dir1->Path(), music.Path());
    EXPECT_EQ(test::Form(Chooser()).Label1->Caption(), QStringLiteral("2 Mp3s"));
    test::Form(Chooser()).Dir1->SetPath(other.Path());
    EXPECT_EQ(test::Form(Chooser()).Label1->Caption(), QStringLiteral("3 Mp3s"));
    test::Form(Chooser()).Dir1->SetPath(songs.Path());
    EXPECT_EQ(test::Form(Chooser()).Label1->Caption(), QStringLiteral("0 Mp3s"));
}

TEST_F(ToolBarTest, TheLoadFollowsThePlayersFolderWhereItHoldsFiles)
{
    test::TempFolder empty;
    struct Case {
        QString playerFolder;
        QString tree;
        const char* count;
    };
    const Case cases[] = {
        {music.Path(), music.Path(), "2 Mp3s"},
        {empty.Path(), songs.Path(), "0 Mp3s"}, // stays on the current folder
    };
    StartOnSongs();
    for (const Case& c : cases) {
        PlayerForm().File1->SetPath(c.playerFolder);
        app->FolderChooser().Close();
        LetEventsRun();
        EXPECT_EQ(test::Form(Chooser()).Dir1->Path(), c.tree) << c.playerFolder.toStdString();
        EXPECT_EQ(test::Form(Chooser()).Label1->Caption(), QString::fromLatin1(c.count));
    }
    // The current folder's own songs are counted when the tree is left there.
    MakeFiles(songs, {"here.mp3"});
    PlayerForm().File1->SetPath(empty.Path());
    app->FolderChooser().Close();
    LetEventsRun();
    EXPECT_EQ(test::Form(Chooser()).Label1->Caption(), QStringLiteral("1 Mp3s"));
}

TEST_F(ToolBarTest, AFolderTheTreeCannotShowSendsItToTheDesktop)
{
    // The player's folder lost its rights after it was listed; only somebody other than
    // root feels that, so the chooser's load runs again in a child process as "nobody".
    test::TempFolder fakeHome;
    test::OpenToEverybody(fakeHome.Path());
    const QString desktop = fakeHome.File(QStringLiteral("Desktop"));
    QDir().mkdir(desktop);
    test::OpenToEverybody(desktop);
    StartOnSongs();
    ::chmod(QFile::encodeName(music.Path()).constData(), 0700);
    ToolBar& chooser = Chooser();
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(fakeHome.Path()));
    const QString report = test::RunAsNobody([&] {
        chooser.Load();
        const QString shown = test::Form(chooser).Dir1->Path();
        return shown == desktop ? QString() : QStringLiteral("the tree shows ") + shown;
    });
    qputenv("HOME", oldHome);
    EXPECT_EQ(report, QString());
}

TEST_F(ToolBarTest, AShownChooserKeepsItsFolderUntilSetPath)
{
    StartOnSongs();
    Player().Mp3FolderCommand(); // the options box is clear: the chooser, not the picker
    EXPECT_TRUE(Chooser().isVisible());
    EXPECT_TRUE(boxes.folderRequests.empty());
    test::Form(Chooser()).Dir1->SetPath(other.Path());
    Chooser().hide();
    Player().Mp3FolderCommand();
    EXPECT_EQ(test::Form(Chooser()).Dir1->Path(), other.Path());

    // The tray's way back hides it, and the one it hides is still the same.
    QPointer<ToolBar> before = &Chooser();
    TrayIconOf(&Player())->Restore();
    EXPECT_FALSE(Chooser().isVisible());
    EXPECT_EQ(before.data(), &Chooser());
    EXPECT_EQ(PlayerForm().File1->Path(), music.Path()); // nothing is set without "Set Path"
}

TEST_F(ToolBarTest, SetPathMakesTheFolderThePlayersAndDestroysTheWindow)
{
    StartOnSongs();
    Player().Mp3FolderCommand();
    QPointer<ToolBar> first = &Chooser();
    test::Form(Chooser()).Dir1->SetPath(other.Path());
    QTest::mouseClick(test::Form(Chooser()).Label3, Qt::LeftButton);
    EXPECT_EQ(PlayerForm().File1->Path(), other.Path());
    EXPECT_EQ(PlayerForm().File1->ListCount(), 5);
    EXPECT_EQ(PlayerForm().List1->ListCount(), 5);
    EXPECT_EQ(PlayerForm().List1->List(0), QStringLiteral("five"));
    EXPECT_EQ(Stored(QStringLiteral("Mp3Path")), other.Path());
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(app->FolderChooser().Exists());
    LetEventsRun();
    EXPECT_TRUE(first.isNull());

    // The next opening loads anew, on the folder just set.
    Player().Mp3FolderCommand();
    EXPECT_EQ(test::Form(Chooser()).Dir1->Path(), other.Path());
    EXPECT_EQ(test::Form(Chooser()).Label1->Caption(), QStringLiteral("3 Mp3s"));
    EXPECT_TRUE(Chooser().isVisible());

    // The folder lasts: the next start lists it.
    Restart();
    EXPECT_EQ(PlayerForm().File1->Path(), other.Path());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ToolBarTest, SetPathOnAFolderWithoutSongsEmptiesTheListAndStoresIt)
{
    test::TempFolder empty;
    StartOnSongs();
    test::Form(Chooser()).Dir1->SetPath(empty.Path());
    Chooser().SetPathCommand();
    EXPECT_EQ(PlayerForm().File1->Path(), empty.Path());
    EXPECT_EQ(PlayerForm().File1->ListCount(), 0);
    EXPECT_EQ(PlayerForm().List1->ListCount(), 0);
    EXPECT_EQ(Stored(QStringLiteral("Mp3Path")), empty.Path());
    // A tray click after "Set Path" makes the chooser again, hidden, with its load run.
    LetEventsRun();
    TrayIconOf(&Player())->Restore();
    ASSERT_TRUE(app->FolderChooser().Exists());
    EXPECT_FALSE(Chooser().isVisible());
    EXPECT_EQ(test::Form(Chooser()).Dir1->Path(),
              songs.Path()); // no files there: the current folder
}

TEST_F(ToolBarTest, SetPathOnAFolderThatWentAwayChangesNothing)
{
    test::TempFolder doomed;
    StartOnSongs();
    Player().Mp3FolderCommand();
    test::Form(Chooser()).Dir1->SetPath(doomed.Path());
    QDir(doomed.Path()).removeRecursively();
    Chooser().SetPathCommand();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error - 76"));
    EXPECT_EQ(PlayerForm().File1->Path(), music.Path());
    EXPECT_EQ(PlayerForm().File1->ListCount(), 2);
    EXPECT_EQ(Stored(QStringLiteral("Mp3Path")), music.Path());
    EXPECT_TRUE(Chooser().isVisible()); // another folder can still be chosen
}

TEST_F(ToolBarTest, TheAnimationRunsWhileShownAndKeepsItsPlaceAcrossOpenings)
{
    StartOnSongs();
    EXPECT_FALSE(test::Form(Chooser()).Timer1->Enabled()); // hidden: no ticks
    EXPECT_EQ(ShownFrame(), 0);
    Player().Mp3FolderCommand();
    EXPECT_TRUE(test::Form(Chooser()).Timer1->Enabled());
    EXPECT_EQ(test::Form(Chooser()).Timer1->Interval(), 200);
    std::vector<int> frames;
    const auto tick = [&] {
        emit test::Form(Chooser()).Timer1->Tick();
        EXPECT_EQ(ShownFrame(), app->ChooserFrame());
        frames.push_back(app->ChooserFrame());
    };
    tick();
    tick();
    Chooser().hide();
    EXPECT_FALSE(test::Form(Chooser()).Timer1->Enabled());
    Player().Mp3FolderCommand();
    tick();
    tick();
    Chooser().SetPathCommand(); // destroyed, then made again
    LetEventsRun();
    Player().Mp3FolderCommand();
    EXPECT_EQ(ShownFrame(), 1); // the frame shown last
    tick();
    tick();
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2, 0}));
}

TEST_F(ToolBarTest, DrivesAndTheDesktopPicture)
{
    StartOnSongs();
    Player().Mp3FolderCommand();
    ToolBar& chooser = Chooser();
    test::Form(chooser).Drive1->SetDrives(
        {{"/", ""}, {other.Path(), "STICK"}, {"/gone-drive", ""}});
    test::Form(chooser).Drive1->ShowDriveOf(test::Form(chooser).Dir1->Path());

    struct Case {
        QString drive;
        QString tree; // where the tree goes
    };
    const Case cases[] = {
        {other.Path(), other.Path()},                  // a drive shows its root
        {QStringLiteral("/gone-drive"), other.Path()}, // one that cannot be read changes nothing
        {QStringLiteral("/"), songs.Path()}, // the current folder's drive shows that folder
    };
    for (const Case& c : cases) {
        test::Form(chooser).Drive1->SetDrive(c.drive);
        EXPECT_EQ(test::Form(chooser).Dir1->Path(), c.tree) << c.drive.toStdString();
        EXPECT_EQ(test::Form(chooser).Drive1->Drive(),
                  DriveOf(c.tree, test::Form(chooser).Drive1->Drives()));
    }
    // Opening a folder on another drive shows that drive in the list.
    test::Form(chooser).Dir1->SetPath(other.Path());
    EXPECT_EQ(test::Form(chooser).Drive1->Drive(), other.Path());

    test::TempFolder fakeHome;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(fakeHome.Path()));
    QTest::mouseClick(test::Form(chooser).Picture1, Qt::LeftButton); // no desktop folder: stays
    EXPECT_EQ(test::Form(chooser).Dir1->Path(), other.Path());
    QDir().mkdir(fakeHome.File(QStringLiteral("Desktop")));
    QTest::mouseClick(test::Form(chooser).Picture1, Qt::LeftButton);
    EXPECT_EQ(test::Form(chooser).Dir1->Path(), fakeHome.File(QStringLiteral("Desktop")));
    qputenv("HOME", oldHome);
}

} // namespace
} // namespace zel
