/*
 * Drives the song search window against a temporary song folder: it types or sets a search text,
 * reads back the result list and plays results by double-click. The fixture writes its files
 * before the player starts, so the player's own list holds them when a test begins. Open() goes
 * through the Song menu's handler, and Results() copies what the window lists, in order. A search
 * runs when the text changes, so a test that expects new results gives a text that differs from
 * the one before.
 */
#include "app/application.h"
#include "base/timer.h"
#include "sound/mediaplayer.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/songsearch.h"

#include "support/runningapp.h"

#include <QFile>
#include <QTest>

namespace zel {
namespace {

class SongSearchTest : public test::RunningApp {
protected:
    // The files must exist before Start(), because the tests count on the player's list holding
    // them without a refresh. notes.txt lies beside the three songs to show that a file the player
    // does not list cannot be found either.
    void SetUp() override
    {
        RunningApp::SetUp();
        Song(QStringLiteral("Blue Night.mp3"));
        test::WriteBytes(songs.File(QStringLiteral("night rain.wav")), test::ToneWav(0.3, 440));
        test::WriteBytes(songs.File(QStringLiteral("Other.wma")), "not a song");
        test::WriteBytes(songs.File(QStringLiteral("notes.txt")), "not listed");
        Start();
    }

    // The search window as the Song menu's "Song Search" shows it.
    SongSearch& Open()
    {
        app->MenusWindow().Get().mnuSongItemClick(Menus::SongSearch);
        return app->SongSearchWindow().Get();
    }

    // Get() makes the window if there is none yet, so a test that checks Exists() does so before
    // calling this.
    QStringList Results()
    {
        const ListBox& list = *test::Form(app->SongSearchWindow().Get()).List1;
        QStringList shown;
        for (int i = 0; i < list.ListCount(); ++i)
            shown << list.List(i);
        return shown;
    }
};

TEST_F(SongSearchTest, EveryChangeOfTheTextSearchesThePlayersList)
{
    EXPECT_FALSE(app->SongSearchWindow().Exists()); // made on first use
    SongSearch& search = Open();
    EXPECT_TRUE(search.isVisible());
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Search Song"));
    EXPECT_EQ(search.pos(), QPoint(TwipsToPixelsX(15), TwipsToPixelsY(15)));
    EXPECT_TRUE(Results().isEmpty());

    QTest::keyClicks(test::Form(search).Text1, QStringLiteral("NIGHT"));
    // The match ignores case, and the matching part is shown in capitals while the rest of the
    // name keeps its own.
    EXPECT_EQ(Results(), (QStringList{"Blue NIGHT.mp3", "NIGHT rain.wav"}));
    struct Case {
        const char* text;
        QStringList shown;
    };
    // Lower-case texts show that the capitals are not copied from the typing: "w" turns "night
    // rain.wav" into "night rain.Wav". The empty text lists the three songs under their plain
    // names.
    const Case cases[] = {
        {"rain", {"night RAIN.wav"}},
        {".mp3", {"Blue Night.MP3"}},
        {"w", {"night rain.Wav", "Other.Wma"}},
        {"", {"Blue Night.mp3", "night rain.wav", "Other.wma"}},
        {"txt", {}},
    };
    for (const Case& c : cases) {
        test::Form(search).Text1->SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(Results(), c.shown) << c.text;
    }
}

TEST_F(SongSearchTest, TheNextChangeSearchesTheSongListAsItIsThen)
{
    SongSearch& search = Open();
    test::Form(search).Text1->SetText(QStringLiteral("night"));
    test::WriteBytes(songs.File(QStringLiteral("Night Train.mp3")), "x");
    QFile::remove(songs.File(QStringLiteral("night rain.wav")));
    // The search reads the player's list, not the folder, so the two changes on disk count once
    // this list has taken them in.
    PlayerForm().File1->Refresh();
    // The results stay until the text changes.
    EXPECT_EQ(Results(), (QStringList{"Blue NIGHT.mp3", "NIGHT rain.wav"}));
    // Backspace leaves "nigh", so the capitals now end before the t. The removed wav drops out and
    // the new mp3 appears.
    QTest::keyClick(test::Form(search).Text1, Qt::Key_Backspace);
    EXPECT_EQ(Results(), (QStringList{"Blue NIGHt.mp3", "NIGHt Train.mp3"}));
    QTest::qWait(1); // the song list is taken again once the change is complete
    // The home folder has no matching song. The text still reads "nigh" here, so setting "night"
    // is a change and searches again.
    PlayerForm().File1->SetPath(home.Path());
    test::Form(search).Text1->SetText(QStringLiteral("night"));
    EXPECT_TRUE(Results().isEmpty());
}

TEST_F(SongSearchTest, HidingKeepsTheSearchForTheNextShow)
{
    SongSearch& search = Open();
    test::Form(search).Text1->SetText(QStringLiteral("night"));
    // Moved away so that the position check after the second Open() proves that showing the window
    // puts it back.
    search.move(200, 120);
    QTest::mouseClick(test::Form(search).Label6, Qt::LeftButton);
    EXPECT_FALSE(search.isVisible());
    EXPECT_EQ(&Open(), &search); // the same window, shown again at its place
    EXPECT_TRUE(search.isVisible());
    EXPECT_EQ(search.pos(), QPoint(TwipsToPixelsX(15), TwipsToPixelsY(15)));
    EXPECT_EQ(test::Form(search).Text1->Text(), QStringLiteral("night"));
    EXPECT_EQ(Results(), (QStringList{"Blue NIGHT.mp3", "NIGHT rain.wav"}));
}

TEST_F(SongSearchTest, DoubleClickPlaysTheDisplayText)
{
    SongSearch& search = Open();
    test::Form(search).Text1->SetText(QStringLiteral("night"));
    // A known value, so that the check below can show that playing a result leaves the index
    // alone.
    ControllerState().CurrentIndex = 2;
    // The row's rectangle is in the coordinates of the viewport, which is also the widget that
    // must get the mouse events of an item view.
    const QRect first =
        test::Form(search).List1->visualRect(test::Form(search).List1->model()->index(0, 0));
    QTest::mouseDClick(test::Form(search).List1->viewport(), Qt::LeftButton, {}, first.center());

    // The name differs from the file's only in letter case: the file is the one played.
    EXPECT_EQ(Playing(), QStringLiteral("Blue Night.mp3"));
    EXPECT_EQ(Sound().FileName(), songs.File(QStringLiteral("Blue Night.mp3")));
    // The label takes the text as the result list shows it, capitals included, with four spaces
    // behind it.
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("Blue NIGHT.mp3    "));
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(PlayerForm().Timer4->Enabled());
    EXPECT_EQ(ControllerState().CurrentIndex, 2);
    EXPECT_TRUE(boxes.boxes.empty());
    Controller().StopCommand();
}

TEST_F(SongSearchTest, ASongThatCannotPlayGivesItsOwnMessage)
{
    SongSearch& search = Open();
    struct Case {
        const char* text;
        const char* removed; // a file taken away after the search, or none
    };
    const Case cases[] = {
        {"other", nullptr},         // no sound in it: the player refuses it
        {"blue", "Blue Night.mp3"}, // gone since the search
    };
    for (const Case& c : cases) {
        test::Form(search).Text1->SetText(QString::fromLatin1(c.text));
        ASSERT_EQ(test::Form(search).List1->ListCount(), 1) << c.text;
        // The results are not searched again after this, so the row of the missing file is still
        // there to be double-clicked.
        if (c.removed)
            QFile::remove(songs.File(QString::fromLatin1(c.removed)));
        // Puts the player in the state of a running song, with the slider at 5 of 10, so the
        // checks below show that the failure resets it and did not just find it at rest.
        PlayerForm().Timer1->SetEnabled(true);
        PlayerForm().HScroll1->SetMax(10); // as a song of ten seconds shows it
        PlayerForm().HScroll1->SetValue(5);
        boxes.boxes.clear();
        // The signal is emitted without a mouse click, so the row has to be selected by hand
        // first.
        test::Form(search).List1->SetListIndex(0);
        emit test::Form(search).List1->DblClick();

        ASSERT_EQ(boxes.boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Mp3 Play Error"));
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Song Not Found In Current Directory"));
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Information);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
        EXPECT_FALSE(PlayerForm().Timer1->Enabled());
        EXPECT_EQ(PlayerForm().HScroll1->Value(), PlayerForm().HScroll1->Min());
    }
}

TEST_F(SongSearchTest, SetPathClearsTheSearch)
{
    app->ClearSongSearch();
    EXPECT_FALSE(app->SongSearchWindow().Exists()); // nothing to clear: no window is made for it

    SongSearch& search = Open();
    test::Form(search).Text1->SetText(QStringLiteral("night"));
    // This call and the next one together fix the order inside: the list is emptied before the
    // text. Otherwise the search set off by the text's change would be wiped out here.
    app->ClearSongSearch(); // the text's change lists the whole folder
    EXPECT_EQ(test::Form(search).Text1->Text(), QString());
    EXPECT_EQ(Results(), (QStringList{"Blue Night.mp3", "night rain.wav", "Other.wma"}));
    app->ClearSongSearch(); // the text was empty already: the list stays empty
    EXPECT_TRUE(Results().isEmpty());
}

} // namespace
} // namespace zel
