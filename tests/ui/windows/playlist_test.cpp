/*
 * Drives the play-list window inside a whole running program and checks what a user would meet:
 * the paired lists of names and times, the status line, the song that plays, the message boxes and
 * the saved files. A test that needs stored entries writes the two list files first and then calls
 * Start(), because the window loads them as the program starts. It then acts through keys, mouse
 * events, menu handlers or the window's own calls. Much of the window's work runs on timers, so
 * results are read after waiting for the timer concerned to stop. Tests that start the program
 * more than once drop the old one with app.reset() before the next Start().
 */
#include "ui/windows/playlist.h"

#include "app/application.h"
#include "base/datapaths.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/timer.h"
#include "playlist/playtimes.h"
#include "sound/mediaplayer.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/desktop/tray.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"

#include "support/fixtures.h"
#include "support/runningapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace zel {
namespace {

using test::WaitFor;

// Real songs of one, two and three seconds' play time, and a WAV, made once.
const test::SongFolder& Songs()
{
    // The static is built on the first call and shared by the later ones, so the encoding is paid
    // for once per run. Tests must therefore leave this folder as it is; those that need other
    // files make a TempFolder of their own.
    static const test::SongFolder songs([](const test::TempFolder& folder) {
        const QStringList bitrate{QStringLiteral("-b"), QStringLiteral("128")};
        // The lengths lie a little above whole seconds, and the fraction is dropped in the list:
        // 1.2 is shown as 0:01, 2.2 as 0:02 and 3.2 as 0:03.
        test::MakeMp3(folder.File(QStringLiteral("A tone.mp3")), 1.2, bitrate, 440);
        test::MakeMp3(folder.File(QStringLiteral("B tone.mp3")), 2.2, bitrate, 660);
        test::MakeMp3(folder.File(QStringLiteral("C tone.mp3")), 3.2, bitrate, 990);
        // There is no MP3 of this name. An entry "D tone" thus shows that the play-list looks for
        // an MP3 and does not fall back on a WAV.
        test::WriteBytes(folder.File(QStringLiteral("D tone.wav")), test::ToneWav(1.0, 880));
    });
    return songs;
}

// The program started on the songs folder.
class PlaylistTest : public test::RunningApp {
protected:
    // Songs are picked by bare file name in most tests, which works because the player's song list
    // opens on this folder.
    QString StartFolder() const override { return Songs().Path(); }

    // The play-list files as the window's load will find them.
    void WriteLists(const QByteArray& names, const QByteArray& times)
    {
        // The files are written before the program runs, so their folder may not exist yet. mkpath
        // also succeeds when it is already there.
        QDir().mkpath(SettingsFolder());
        test::WriteBytes(PlayListFile(), names);
        test::WriteBytes(PlayTimesFile(), times);
    }

    // This and the accessors below look the object up through app on every call, so they stay
    // right after a restart. A reference kept from them would dangle once app is reset.
    Playlist& Window() { return app->PlaylistWindow(); }
    ListBox& Names() { return *test::Form(Window()).List1; }
    ListBox& Times() { return *test::Form(Window()).List2; }
    MenuArray& PlayListMenu() { return *test::Form(app->MenusWindow().Get()).mnuPlayListItems; }
    // Calls the click handler directly with the item's index, so no menu has to be opened on the
    // screen.
    void Choose(int item) { app->MenusWindow().Get().mnuPlayListItemsClick(item); }

    // The status line once its timer has shown the latest change.
    QString Status()
    {
        // A change to the list reaches the label through Timer1, so a caption read straight after
        // the change could still be the old one. The timer stopping is the sign that the text is
        // current.
        EXPECT_TRUE(WaitFor([this] { return !test::Form(Window()).Timer1->Enabled(); }));
        return test::Form(Window()).Label1->Caption();
    }

    // Runs the next-entry timer once, as the end of a song starts it.
    void Advance()
    {
        app->PlaylistWindow().PlayNextEntry();
        // ASSERT returns from this helper alone. After a timeout the calling test is marked as
        // failed but still runs its next lines.
        ASSERT_TRUE(WaitFor([this] { return !test::Form(Window()).Timer3->Enabled(); }));
    }

    // Copies the rows out as plain strings, so that a whole list is compared at once and a failure
    // prints all of it.
    static QStringList Items(const ListBox& list)
    {
        QStringList items;
        for (int i = 0; i < list.ListCount(); ++i)
            items << list.List(i);
        return items;
    }

    // Space in the player's song list on the given entry.
    void AddWithSpace(const QString& song)
    {
        // The match is on the whole entry with its extension, and indexOf gives -1 for a name that
        // is not listed. The assertion stops that from becoming a cleared selection, with which
        // Space would add nothing and hide the real cause.
        const int index = static_cast<int>(Items(*PlayerForm().File1).indexOf(song));
        ASSERT_GE(index, 0) << song.toStdString();
        PlayerForm().File1->SetListIndex(index);
        QTest::keyClick(PlayerForm().File1, Qt::Key_Space);
    }
};

TEST_F(PlaylistTest, SpaceAddsTheSelectedSongUnderThePlayer)
{
    Start();
    ASSERT_FALSE(Window().isVisible());
    EXPECT_EQ(Status(), QStringLiteral("No Songs In Play List"));
    // Taken before the first song is added, because showing the play-list moves the player to the
    // top of the screen. Its x must survive that move.
    const int playerX = Player().x();

    AddWithSpace(QStringLiteral("A tone.mp3"));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Player().pos(), QPoint(playerX, 0));
    // The window's top edge lies 30 twips above the player's bottom edge, so the two overlap
    // slightly instead of leaving a gap.
    EXPECT_EQ(Window().pos(),
              QPoint(playerX, Player().y() + Player().height() - TwipsToPixelsY(30)));
    EXPECT_EQ(Window().size(), QSize(TwipsToPixelsX(7350), TwipsToPixelsY(2880)));
    EXPECT_EQ(Items(Names()), QStringList{QStringLiteral("A tone")});
    EXPECT_EQ(Items(Times()), QStringList{QStringLiteral("0:01")});
    EXPECT_EQ(Window().PlayListSeconds(), 1);
    EXPECT_EQ(Status(), QStringLiteral("[ 1 .::. Songs .::. 0:01 .::. Play Time ] "));

    // A second song goes below the first; the window stays where it is.
    const QPoint placed = Window().pos();
    AddWithSpace(QStringLiteral("C tone.mp3"));
    EXPECT_EQ(Items(Names()), (QStringList{"A tone", "C tone"}));
    EXPECT_EQ(Items(Times()), (QStringList{"0:01", "0:03"}));
    EXPECT_EQ(Window().pos(), placed);
    // The total is the sum of the listed whole seconds, here 1 + 3 = 4.
    EXPECT_EQ(Status(), QStringLiteral("[ 2 .::. Songs .::. 0:04 .::. Play Time ] "));

    // After "Clear" one new song's time is the whole total; the files are not touched.
    Choose(Menus::PlayListClear);
    EXPECT_EQ(Status(), QStringLiteral("No Songs In Play List"));
    AddWithSpace(QStringLiteral("B tone.mp3"));
    EXPECT_EQ(Status(), QStringLiteral("[ 1 .::. Songs .::. 0:02 .::. Play Time ] "));
    // Songs have been added and cleared by now, yet no bytes are on disk: changes stay in memory
    // until "Save" or the program's end writes them.
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray());
    EXPECT_TRUE(boxes.boxes.empty());

    // Space with nothing selected adds nothing.
    PlayerForm().File1->SetListIndex(-1);
    QTest::keyClick(PlayerForm().File1, Qt::Key_Space);
    EXPECT_EQ(Names().ListCount(), 1);
}

// The list file holds one name per line. A name with a line break would come back as two entries,
// and every later name would then be paired with the wrong time, so it is refused when it is
// added.
TEST_F(PlaylistTest, ANameWithALineBreakIsRefused)
{
    test::TempFolder folder;
    test::MakeMp3(folder.File(QStringLiteral("Two\nLines.mp3")), 1.2);
    Start();
    PlayerForm().File1->SetPath(folder.Path());
    AddWithSpace(QStringLiteral("Two\nLines.mp3"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("PlayList"));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("line break")));
    // The refusal comes before either list is changed. A name without its time, or the reverse,
    // would break the pairing by index.
    EXPECT_EQ(Names().ListCount(), 0);
    EXPECT_EQ(Times().ListCount(), 0);
    EXPECT_FALSE(Window().isVisible());
}

// Space adds the selected song and selects nothing itself, not even a song whose name
// begins with a space.
TEST_F(PlaylistTest, SpaceAgainAddsTheSameSongAgain)
{
    test::TempFolder folder;
    // Item views in Qt can jump to the entry that begins with a typed character. The name with a
    // leading space is there as the target such a search would find if Space were passed on to it.
    for (const char* name : {" leading space.mp3", "song.mp3"})
        QFile::copy(Songs().Path() + QStringLiteral("/A tone.mp3"),
                    folder.File(QString::fromLatin1(name)));
    Start();
    PlayerForm().File1->SetPath(folder.Path());
    PlayerForm().File1->setFocus();
    AddWithSpace(QStringLiteral("song.mp3"));
    // Sent without setting the selection again, unlike AddWithSpace, so the song added now is
    // whatever the first Space left selected.
    QTest::keyClick(PlayerForm().File1, Qt::Key_Space);
    EXPECT_EQ(Items(Names()), (QStringList{"song", "song"}));
    EXPECT_EQ(PlayerForm().File1->FileName(), QStringLiteral("song.mp3"));
}

TEST_F(PlaylistTest, LoadTotalsTheThreeTimeForms)
{
    struct Case {
        const char* name;
        QByteArray names;
        QByteArray times;
        std::int32_t seconds;
        QString status;
    };
    // The first case adds 187 + 765 + 3723 = 4675 seconds, which is 1:17:55. The third shows that
    // total and status follow different rules: both times count, 5 + 6 = 11, but an empty first
    // name makes the status line report an empty list.
    const Case cases[] = {
        {"three forms", "a\r\nb\r\nc\r\n", "3:07\r\n12:45\r\n1:02:03\r\n", 4675,
         QStringLiteral("[ 3 .::. Songs .::. 1:17:55 .::. Play Time ] ")},
        {"no entries", "", "", 0, QStringLiteral("No Songs In Play List")},
        {"first name empty", "\r\nb\r\n", "0:05\r\n0:06\r\n", 11,
         QStringLiteral("No Songs In Play List")},
        {"a time that is none adds nothing", "a\r\nb\r\n", "soon\r\n0:06\r\n", 6,
         QStringLiteral("[ 2 .::. Songs .::. 0:06 .::. Play Time ] ")},
    };
    for (const Case& c : cases) {
        WriteLists(c.names, c.times);
        Start();
        EXPECT_EQ(Window().PlayListSeconds(), c.seconds) << c.name;
        EXPECT_EQ(Status(), c.status) << c.name;
        // Ends this program before the next round rewrites the files, so the next Start() loads
        // the new case from the beginning.
        app.reset();
    }
}

TEST_F(PlaylistTest, SelectionInTheNamesSelectsTheTime)
{
    // Three names but two times, so index 2 is valid in the first list and out of range in the
    // second.
    WriteLists("a\r\nb\r\nc\r\n", "0:10\r\n0:20\r\n");
    Start();
    Names().SetListIndex(1);
    EXPECT_EQ(Times().ListIndex(), 1);
    // The link runs one way. Choosing a time leaves the selected name alone, so the two selections
    // may differ after this.
    Times().SetListIndex(0);
    EXPECT_EQ(Names().ListIndex(), 1);
    // The third name has no time: its selection leaves the times unselected.
    Names().SetListIndex(2);
    EXPECT_EQ(Times().ListIndex(), -1);
    // Selecting a name that has no time is quiet, whereas deleting it brings up an error box.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlaylistTest, DeleteRemovesTheEntryFromBothLists)
{
    WriteLists("A\r\nB\r\nC\r\n", "0:10\r\n0:20\r\n0:30\r\n");
    Start();

    // Nothing selected, or another key: nothing happens.
    QTest::keyClick(&Names(), Qt::Key_Delete);
    Names().SetListIndex(0);
    QTest::keyClick(&Names(), Qt::Key_X);
    EXPECT_EQ(Names().ListCount(), 3);

    // In the middle: the entry that followed is selected.
    Names().SetListIndex(1);
    QTest::keyClick(&Names(), Qt::Key_Delete);
    EXPECT_EQ(Items(Names()), (QStringList{"A", "C"}));
    EXPECT_EQ(Items(Times()), (QStringList{"0:10", "0:30"}));
    // Index 1 was B and is now C: the selection keeps its row while the entries below move up. The
    // Delete that follows therefore removes C without a new selection.
    EXPECT_EQ(Names().ListIndex(), 1);
    EXPECT_EQ(Times().ListIndex(), 1);
    // The total falls with the entry, 60 - 20 = 40. The next deletion takes off 30 more, which
    // leaves the 0:10 in the status line below.
    EXPECT_EQ(Window().PlayListSeconds(), 40);

    // At the end: nothing is left selected.
    QTest::keyClick(&Names(), Qt::Key_Delete);
    EXPECT_EQ(Items(Names()), QStringList{"A"});
    EXPECT_EQ(Items(Times()), QStringList{"0:10"});
    EXPECT_EQ(Names().ListIndex(), -1);
    EXPECT_EQ(Times().ListIndex(), -1);
    EXPECT_EQ(Status(), QStringLiteral("[ 1 .::. Songs .::. 0:10 .::. Play Time ] "));
    EXPECT_TRUE(boxes.boxes.empty());
}

// The selected row 2 exists among the names but not among the two times, so the time cannot be
// removed. The failure must leave everything as it was, with the name still listed and the total
// still 10 + 20 = 30.
TEST_F(PlaylistTest, DeleteWithATimeMissingShowsTheErrorBoxAndKeepsTheName)
{
    WriteLists("A\r\nB\r\nC\r\n", "0:10\r\n0:20\r\n");
    Start();
    Names().SetListIndex(2);
    QTest::keyClick(&Names(), Qt::Key_Delete);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error - 380"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ListBox - Invalid property value"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(Items(Names()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Items(Times()), (QStringList{"0:10", "0:20"}));
    EXPECT_EQ(Window().PlayListSeconds(), 30);
}

TEST_F(PlaylistTest, DoubleClickPlaysTheEntryAsAnMp3OfThePlayersFolder)
{
    const test::ScopedAudioSink realTime(test::RealTimeOutput());
    WriteLists("B tone\r\nGone\r\nD tone\r\n", "0:02\r\n0:01\r\n0:01\r\n");
    Start();
    Names().SetListIndex(0);
    // An item view receives its mouse events on the viewport, and the position decides which row
    // is hit, so the click goes to the centre of the first row's rectangle.
    QTest::mouseDClick(Names().viewport(), Qt::LeftButton, {},
                       Names().visualRect(Names().model()->index(0, 0)).center());
    // An entry holds a bare name. The path is put together when it is played, from the player's
    // current folder, the name and ".mp3".
    EXPECT_EQ(Sound().FileName(), Songs().Path() + "/B tone.mp3");
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("B tone    "));
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(PlayerForm().Timer4->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());

    // A song that is not there, and one that is there as a WAV only, are not found.
    for (int entry : {1, 2}) {
        boxes.boxes.clear();
        Names().SetListIndex(entry);
        // Emitting the signal skips the mouse, so the entry played is the one selected just above.
        emit Names().DblClick();
        ASSERT_EQ(boxes.boxes.size(), 1u) << entry;
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Song Not Found In Current Directory"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Mp3 Play Error"));
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Information);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::Ok);
        // The first failure happens with the timers still running from the song started above, so
        // these checks show that a failed start resets the player's time, timer and scroll bar
        // rather than finding them at rest.
        EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
        EXPECT_FALSE(PlayerForm().Timer1->Enabled());
        EXPECT_EQ(PlayerForm().HScroll1->Value(), PlayerForm().HScroll1->Min());
        EXPECT_EQ(Names().ListIndex(), entry); // the entry stays selected
    }
    EXPECT_EQ(Names().ListCount(), 3);

    // Another folder in the player is where every entry is looked for.
    test::TempFolder other;
    test::MakeMp3(other.File(QStringLiteral("Gone.mp3")), 1.2);
    PlayerForm().File1->SetPath(other.Path());
    boxes.boxes.clear();
    Names().SetListIndex(1);
    emit Names().DblClick();
    EXPECT_TRUE(boxes.boxes.empty());
    // The same entry failed a moment ago in the songs folder. It is found now because nothing
    // about the old folder was stored with it.
    EXPECT_EQ(Sound().FileName(), other.Path() + "/Gone.mp3");
}

// An entry whose song fails to open only after its start has returned gets the play-list's
// own box and clean-up, as one that is not found at once does.
TEST_F(PlaylistTest, LateOpeningFailureIsNotFoundToo)
{
    const test::ScopedAudioSink failing(test::LateFailingOutput());
    WriteLists("B tone\r\n", "0:02\r\n");
    Start();
    Names().SetListIndex(0);
    emit Names().DblClick();
    // No box may be there yet: the start has returned and the failure is still to come. The wait
    // below runs the event loop, which lets it arrive.
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Song Not Found In Current Directory"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Mp3 Play Error"));
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
}

TEST_F(PlaylistTest, NextEntryInListOrder)
{
    struct Case {
        const char* name;
        QByteArray names;
        int selected;
        int next;
    };
    // The next index is the selected one plus 1, and 0 when that runs past the end: 2 + 1 = 3 of
    // three entries gives 0, and -1 + 1 gives 0 by itself. An empty name ends the list early, so
    // from row 1 in the last case row 2 is empty, play returns to row 0 and "C tone" is not
    // reached.
    const Case cases[] = {
        {"the following entry", "A tone\r\nB tone\r\nC tone\r\n", 0, 1},
        {"after the last the first", "A tone\r\nB tone\r\nC tone\r\n", 2, 0},
        {"nothing selected plays the first", "A tone\r\nB tone\r\nC tone\r\n", -1, 0},
        {"one entry plays again", "B tone\r\n", 0, 0},
        {"an empty name ahead goes back to the first", "A tone\r\nB tone\r\n\r\nC tone\r\n", 1, 0},
    };
    for (const Case& c : cases) {
        // Four times serve all cases, and the shorter lists simply have some left over. Here the
        // names decide where the list ends.
        WriteLists(c.names, "0:01\r\n0:01\r\n0:01\r\n0:01\r\n");
        Start();
        Names().SetListIndex(c.selected);
        Advance();
        EXPECT_EQ(Names().ListIndex(), c.next) << c.name;
        EXPECT_EQ(Playing(), Names().List(c.next) + QStringLiteral(".mp3")) << c.name;
        EXPECT_TRUE(boxes.boxes.empty()) << c.name;
        app.reset();
    }
}

// An empty first name makes the whole list count as empty, as it does for the status line, even
// though "A tone" follows it.
TEST_F(PlaylistTest, NextEntryOfAnEmptyPlayListDoesNothing)
{
    WriteLists("\r\nA tone\r\n", "0:01\r\n0:01\r\n");
    Start();
    Advance();
    EXPECT_EQ(Playing(), QString());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlaylistTest, EndOfSongPlaysTheNextEntryWhileTheWindowIsShown)
{
    WriteLists("A tone\r\nB tone\r\n", "0:01\r\n0:02\r\n");
    Start();
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    ASSERT_TRUE(Window().isVisible());
    Names().SetListIndex(0);
    Window().PlaySelected();
    // Both conditions are needed, because the next song is started by a timer and does not yet
    // play at the moment the first one ends.
    ASSERT_TRUE(WaitFor([this] { return ended.size() >= 1 && Playing() == "B tone.mp3"; }));
    EXPECT_EQ(ended.first(), QStringLiteral("A tone.mp3"));
    EXPECT_EQ(Names().ListIndex(), 1);

    // Hidden, the play-list lets the song end without a follow-on.
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    ASSERT_FALSE(Window().isVisible());
    ASSERT_TRUE(WaitFor([this] { return ended.size() >= 2; }));
    // Leaves time for a follow-on to start by mistake. Without this pause the checks below could
    // pass simply by being too early.
    QTest::qWait(100);
    EXPECT_FALSE(test::Form(Window()).Timer3->Enabled());
    // Had play gone on, the selection would have wrapped from row 1 to row 0.
    EXPECT_EQ(ended.size(), 2);
    EXPECT_EQ(Names().ListIndex(), 1);
}

TEST_F(PlaylistTest, RandomOrderSkipsRememberedPicksAndAlwaysEnds)
{
    WriteLists("A tone\r\nB tone\r\nC tone\r\n", "0:01\r\n0:02\r\n0:03\r\n");
    Start();
    Choose(Menus::PlayListRandom); // plays a random entry at once
    EXPECT_TRUE(PlayListMenu().Checked(Menus::PlayListRandom));
    EXPECT_TRUE(test::Form(Window()).RandomPlay);
    // Choosing "Random" starts its pick through the same timer that Advance() waits for, so the
    // selection is read after that timer has stopped.
    ASSERT_TRUE(WaitFor([this] { return !test::Form(Window()).Timer3->Enabled(); }));

    // Right after start the first entry counts as chosen, so the first two picks are the
    // other two; then every entry is remembered and each pick still ends and plays one.
    QList<int> picks{Names().ListIndex()};
    EXPECT_EQ(Playing(), Names().List(picks.last()) + ".mp3");
    // Seven more picks make eight from three entries, far more than there are unplayed ones. A
    // search that insisted on an entry not yet remembered would never finish here.
    for (int i = 0; i < 7; ++i) {
        Advance();
        picks << Names().ListIndex();
        EXPECT_EQ(Playing(), Names().List(picks.last()) + ".mp3");
    }
    // With entry 0 counted as chosen, the first two picks must be 1 and 2 in either order.
    EXPECT_NE(picks[0], 0);
    EXPECT_NE(picks[1], 0);
    EXPECT_NE(picks[0], picks[1]);
    for (int i = 1; i < picks.size(); ++i)
        EXPECT_NE(picks[i], picks[i - 1]) << "pick " << i;
    EXPECT_TRUE(boxes.boxes.empty());

    // Off: the next entry follows in list order; on again keeps the memory.
    const auto memory = test::Form(Window()).Order.RecentPicks;
    Choose(Menus::PlayListRandom);
    EXPECT_FALSE(PlayListMenu().Checked(Menus::PlayListRandom));
    EXPECT_FALSE(test::Form(Window()).RandomPlay);
    EXPECT_FALSE(test::Form(Window()).Timer3->Enabled());
    const int selected = Names().ListIndex();
    Advance();
    // List order goes on from the entry the random play reached and wraps at the end: 2 is
    // followed by 0.
    EXPECT_EQ(Names().ListIndex(), (selected + 1) % 3);
    Choose(Menus::PlayListRandom);
    // Compared at once, with no wait in between. Switching "Random" on also starts a new pick on
    // the timer, which could add to the memory once events are handled.
    EXPECT_EQ(test::Form(Window()).Order.RecentPicks, memory);
}

TEST_F(PlaylistTest, RandomWithAnEmptyPlayListPlaysNothing)
{
    Start();
    Choose(Menus::PlayListRandom);
    EXPECT_TRUE(PlayListMenu().Checked(Menus::PlayListRandom));
    ASSERT_TRUE(WaitFor([this] { return !test::Form(Window()).Timer3->Enabled(); }));
    EXPECT_EQ(Playing(), QString());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlaylistTest, LoadReadsTheFilesAgainInPlaceOfTheLists)
{
    WriteLists("A tone\r\nB tone\r\n", "0:01\r\n0:02\r\n");
    Start();
    AddWithSpace(QStringLiteral("C tone.mp3")); // unsaved, so lost by "Load"
    // A row is selected so that the -1 checked below shows that loading clears the selection.
    Names().SetListIndex(1);
    // The second round catches a load that appends: it would give four entries and a total of 6
    // instead of two entries and 3.
    for (int round = 0; round < 2; ++round) {
        Choose(Menus::PlayListLoad);
        EXPECT_EQ(Items(Names()), (QStringList{"A tone", "B tone"})) << round;
        EXPECT_EQ(Items(Times()), (QStringList{"0:01", "0:02"})) << round;
        EXPECT_EQ(Names().ListIndex(), -1) << round;
        EXPECT_EQ(Window().PlayListSeconds(), 3) << round;
    }

    // Files deleted meanwhile: "Load" empties the lists and makes no new files.
    QFile::remove(PlayListFile());
    QFile::remove(PlayTimesFile());
    Choose(Menus::PlayListLoad);
    EXPECT_EQ(Names().ListCount(), 0);
    EXPECT_EQ(Times().ListCount(), 0);
    EXPECT_FALSE(QFile::exists(PlayListFile()));
    EXPECT_EQ(Status(), QStringLiteral("No Songs In Play List"));
}

TEST_F(PlaylistTest, SaveWritesBothLists)
{
    WriteLists("A tone\r\n", "0:01\r\n");
    Start();
    AddWithSpace(QStringLiteral("B tone.mp3"));
    Choose(Menus::PlayListSave);
    // Every entry ends in CR LF, the last one too, and the two files keep the same order, since
    // line numbers are all that pairs a name with its time.
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray("A tone\r\nB tone\r\n"));
    EXPECT_EQ(test::ReadBytes(PlayTimesFile()), QByteArray("0:01\r\n0:02\r\n"));

    Choose(Menus::PlayListClear);
    Choose(Menus::PlayListSave);
    // Saving an empty list truncates the files instead of removing them, so the entries saved
    // before do not come back at the next start.
    EXPECT_TRUE(QFile::exists(PlayListFile()));
    EXPECT_EQ(QFileInfo(PlayListFile()).size(), 0);
    EXPECT_EQ(QFileInfo(PlayTimesFile()).size(), 0);
}

// The window manager's close (its title bar's button, a session's end) leaves as "X" does.
TEST_F(PlaylistTest, TheWindowManagersCloseSavesThePlayListToo)
{
    Start();
    AddWithSpace(QStringLiteral("B tone.mp3"));
    // close() sends the widget the same kind of close event as the window manager's request does.
    Player().close();
    EXPECT_TRUE(app->Quitting());
    // Read while app still exists, so the saving is part of closing and does not depend on the
    // program object being destroyed.
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray("B tone\r\n"));
    EXPECT_EQ(test::ReadBytes(PlayTimesFile()), QByteArray("0:02\r\n"));
}

TEST_F(PlaylistTest, ExitSavesBothListsAndTheNextStartShowsThem)
{
    Start();
    AddWithSpace(QStringLiteral("A tone.mp3"));
    AddWithSpace(QStringLiteral("C tone.mp3"));
    Player().ExitCommand();
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray("A tone\r\nC tone\r\n"));
    EXPECT_EQ(test::ReadBytes(PlayTimesFile()), QByteArray("0:01\r\n0:03\r\n"));

    // The first program has to be gone before the second starts, so what is shown next can only
    // have come from the files.
    app.reset();
    Start();
    EXPECT_EQ(Items(Names()), (QStringList{"A tone", "C tone"}));
    EXPECT_EQ(Status(), QStringLiteral("[ 2 .::. Songs .::. 0:04 .::. Play Time ] "));
}

TEST_F(PlaylistTest, MenuItemsAndSortListLeavesTheOrder)
{
    // The names are out of alphabetical order on purpose, so a sort would show up as a changed
    // list.
    WriteLists("B\r\nA\r\n", "0:02\r\n0:01\r\n");
    Start();
    QStringList captions;
    for (int i = 0; i < PlayListMenu().Count(); ++i)
        captions << PlayListMenu().Caption(i);
    EXPECT_EQ(captions, (QStringList{"Clear", "Load", "Save", "-", "Random", "Sort List"}));
    EXPECT_EQ(PlayListMenu().Menu()->title(), QStringLiteral("PlayList"));

    // The item just switches its tick on and off; neither list is rearranged.
    Choose(Menus::PlayListSort);
    EXPECT_TRUE(PlayListMenu().Checked(Menus::PlayListSort));
    EXPECT_EQ(Items(Names()), (QStringList{"B", "A"}));
    EXPECT_EQ(Items(Times()), (QStringList{"0:02", "0:01"}));
    Choose(Menus::PlayListSort);
    EXPECT_FALSE(PlayListMenu().Checked(Menus::PlayListSort));

    // The right button on the names opens the menu; it selects nothing.
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    QTest::mousePress(Names().viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(WaitFor([this] { return PlayListMenu().Menu()->isVisible(); }));
    EXPECT_EQ(Names().ListIndex(), -1);
    // An open popup menu takes the mouse and keyboard input, so it is closed before the test ends.
    PlayListMenu().Menu()->close();
}

TEST_F(PlaylistTest, SongMenuShowsAndHidesTheWindow)
{
    Start();
    const int playerX = Player().x();
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Player().y(), 0);
    EXPECT_EQ(Window().pos(),
              QPoint(playerX, Player().y() + Player().height() - TwipsToPixelsY(30)));

    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    EXPECT_FALSE(Window().isVisible());
    // Hiding the play-list puts the player back in the middle of its screen. The centred position
    // can be fractional, hence the rounding to whole pixels.
    const QRect screen = Player().screen()->geometry();
    const QPointF centred =
        CentredPosition(screen.width(), screen.height(), Player().width(), Player().height());
    EXPECT_EQ(Player().pos(), QPoint(qRound(centred.x()), qRound(centred.y())));

    // The tray icon's way back hides the play-list.
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    TrayIconOf(&Player())->Restore();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Player().isVisible());

    // Also when it was minimised along with the player that "_" hid. While hidden it is
    // left minimised: on X11 taking a window out of that state maps it, and the hidden
    // play-list would lie unseen over the desktop catching clicks (a race with the window
    // manager that the desktop test meets under load). Shown again, it is in its normal
    // state.
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    MinimisePlayer(&Player(), true);
    // The play-list follows the player through a timer, so it is not yet minimised when the call
    // above returns. Restoring too early would miss the state this part is about.
    ASSERT_TRUE(WaitFor([this] { return Window().isMinimized(); }));
    TrayIconOf(&Player())->Restore();
    QTest::qWait(50); // its timer's next ticks
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Window().windowState().testFlag(Qt::WindowMinimized));
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
}

TEST_F(PlaylistTest, FollowsThePlayerAndRestsWhenNothingChanges)
{
    Start();
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    // Covers the timers for the status line and the next entry as well as Timer4. One left running
    // would keep waking the program with nothing to do.
    const auto idle = [this] {
        return !test::Form(Window()).Timer1->Enabled() && !test::Form(Window()).Timer3->Enabled() &&
               !test::Form(Window()).Timer4->Enabled();
    };
    // Nothing to show or follow: no timer of the window runs.
    EXPECT_TRUE(WaitFor(idle));

    Player().hide();
    EXPECT_TRUE(WaitFor([this] { return Window().isMinimized(); }));
    Player().show();
    EXPECT_TRUE(WaitFor([this] { return !Window().isMinimized(); }));
    EXPECT_TRUE(Window().isVisible());
    // Following the player restarts timer work, so the return to rest has to be checked again.
    EXPECT_TRUE(WaitFor(idle));
}

TEST_F(PlaylistTest, DraggingTheSkinMovesTheWindow)
{
    Start();
    app->MenusWindow().Get().mnuSongItemClick(Menus::PlayList);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    QWidget* skin = test::Form(Window()).PicMainSkin;
    const QPoint before = Window().pos();
    QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand so that it says exactly what a drag reports: no button caused the move, but
    // the left one is held. The global position is given as well as the local one, since the skin
    // itself moves during the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 15), skin->mapToGlobal(QPointF(30, 15)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(skin, &move);
    QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(30, 15));
    // The window moves by the pointer's travel, (30, 15) - (10, 10) = (20, 5).
    EXPECT_EQ(Window().pos(), before + QPoint(20, 5));

    const QPoint moved = Window().pos();
    QTest::mousePress(Names().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(Names().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Window().pos(), moved);
}

TEST_F(PlaylistTest, AFullPlayListLoadsAddsAndDeletes)
{
    constexpr int Entries = 32767;
    QByteArray names;
    QByteArray times;
    // One entry short of the full count, so the song added later brings the list to exactly
    // Entries.
    for (int i = 0; i < Entries - 1; ++i) {
        names += "Song " + QByteArray::number(i) + "\r\n";
        times += "1:02:03\r\n";
    }
    WriteLists(names, times);
    Start();
    ASSERT_EQ(Names().ListCount(), Entries - 1);
    // Each time is 3723 seconds, so the total is 32766 * 3723 = 121987818, which still fits a
    // 32-bit integer.
    EXPECT_EQ(Window().PlayListSeconds(), (Entries - 1) * 3723);

    AddWithSpace(QStringLiteral("C tone.mp3"));
    EXPECT_EQ(Names().ListCount(), Entries);
    EXPECT_EQ(Names().List(Entries - 1), QStringLiteral("C tone"));
    EXPECT_EQ(Window().PlayListSeconds(), (Entries - 1) * 3723 + 3);

    // Row 16383 is one of the generated entries, so the deletion takes 3723 off the total and
    // leaves the 3 seconds of "C tone" at the end.
    Names().SetListIndex(Entries / 2);
    QTest::keyClick(&Names(), Qt::Key_Delete);
    EXPECT_EQ(Names().ListCount(), Entries - 1);
    EXPECT_EQ(Times().ListCount(), Entries - 1);
    EXPECT_EQ(Window().PlayListSeconds(), (Entries - 2) * 3723 + 3);
    EXPECT_EQ(Status(), PlayListStatus(Entries - 1, (Entries - 2) * 3723 + 3));
}

} // namespace
} // namespace zel
