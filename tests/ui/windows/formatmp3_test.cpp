/*
 * Runs the whole program against a folder of small song files and checks its song-naming window
 * from outside. A test writes its files, calls Start, opens the window through the player's Song
 * menu and then sends keys, clicks or menu commands. Results are read from the list, the text box,
 * the files on disk and the recorded message boxes. The songs folder, the running program and the
 * queue of box answers come from the base fixture and are shared by every step of a test. Answers
 * must be queued before the command that asks for them, because the command runs its dialogs
 * before it returns.
 */
#include "app/application.h"
#include "base/timer.h"
#include "sound/mediaplayer.h"
#include "ui/controls/foldercontrols.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/desktop/tray.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/tagedit.h"

#include "support/childprocess.h"
#include "support/runningapp.h"
#include "tools/nameproposals.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace zel {
namespace {

class NameToolsTest : public test::RunningApp {
protected:
    // Looked up at each call rather than kept: Done destroys the window and a later use creates
    // another, so a stored reference would dangle.
    FormatMp3& Tools() { return app->NameTools().Get(); }
    FormatMp3Form& ToolsForm() { return test::Form(Tools()); }
    Menus& MenusWindow() { return app->MenusWindow().Get(); }
    MenusForm& MenusWindowForm() { return test::Form(MenusWindow()); }

    // Copies the list in display order, so that one comparison checks the names, their number and
    // the sorting.
    QStringList Entries()
    {
        QStringList entries;
        for (int i = 0; i < ToolsForm().File1->ListCount(); ++i)
            entries << ToolsForm().File1->List(i);
        return entries;
    }

    // Opens the window from the Song menu with the player's selection carried over.
    void Open(int playerIndex = -1, const QString& pointed = QString())
    {
        // Songs written after Start are not in the player's list until it is read again, and
        // playerIndex counts in the refreshed list. A negative playerIndex leaves the player's
        // selection as it is.
        PlayerForm().File1->Refresh();
        if (playerIndex >= 0)
            PlayerForm().File1->SetListIndex(playerIndex);
        // Set on every call and before the menu command, so the empty default also clears a name
        // left by an earlier Open.
        PlayerForm().PointedSong = pointed;
        MenusWindow().mnuSongItemClick(Menus::NameTools);
    }

    // Finds the entry by its exact name, letter case included, and selects it by position, which
    // runs the list's click as a user's choice would. The assertion leaves only this helper when
    // the name is not listed; the calling test goes on with the selection it had.
    void Select(const QString& name)
    {
        const int index = static_cast<int>(Entries().indexOf(name));
        ASSERT_GE(index, 0) << name.toStdString();
        ToolsForm().File1->SetListIndex(index);
    }

    // Sends the key to the list itself, whichever control has the focus, so the list's command
    // keys are what is tested.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(ToolsForm().File1, static_cast<Qt::Key>(qtKey), modifiers);
    }

    // Gives the titles of the boxes shown so far, oldest first. Comparing the whole list also
    // catches a box too many or in the wrong order.
    QStringList Titles() const
    {
        QStringList titles;
        for (const MessageRequest& box : boxes.boxes)
            titles << box.title;
        return titles;
    }
};

// The ".wav" file sorts between the two ".mp3" files, which makes positions in the player's list
// differ from those in this window's list.
TEST_F(NameToolsTest, LoadsHiddenAtStartAndOpensOnThePlayersSelection)
{
    test::WriteBytes(songs.File(QStringLiteral("a-first.mp3")), "x");
    test::WriteBytes(songs.File(QStringLiteral("b-second.wav")), "x"); // not in this list
    test::WriteBytes(songs.File(QStringLiteral("c-third.mp3")), "x");
    Start();
    ASSERT_TRUE(app->NameTools().Exists());
    EXPECT_FALSE(Tools().isVisible());
    EXPECT_EQ(Tools().windowTitle(), QStringLiteral("Mp3Tools"));

    // Position 1 is "b-second.wav" for the player but "c-third.mp3" here, so a selection carried
    // over by name would give another result than one carried over by index.
    Open(1, QStringLiteral("b-second.wav"));
    EXPECT_FALSE(Player().isVisible());
    EXPECT_TRUE(Tools().isVisible());
    EXPECT_EQ(ToolsForm().File1->Path(), songs.Path());
    EXPECT_EQ(ToolsForm().Dir1->Path(), songs.Path());
    EXPECT_EQ(Entries(), (QStringList{"a-first.mp3", "c-third.mp3"}));
    // The index is carried over, not the name; the program's selection runs the click.
    EXPECT_EQ(ToolsForm().File1->ListIndex(), 1);
    EXPECT_EQ(app->ChosenSong(), songs.File(QStringLiteral("c-third.mp3")));
    EXPECT_EQ(ToolsForm().Text1->Text(), QStringLiteral("C - Third.mp3"));

    // Goes back to the player first, so that the second Open runs the whole opening again.
    Tools().DoneCommand();
    Open(2, QStringLiteral("c-third.mp3")); // a position this list does not have
    EXPECT_EQ(ToolsForm().File1->ListIndex(), -1);
    // The name stands as it is, not as "C - Third.mp3": with nothing selected no click ran, and so
    // no proposal was made.
    EXPECT_EQ(ToolsForm().Text1->Text(), QStringLiteral("c-third.mp3"));
}

TEST_F(NameToolsTest, AClickProposesATidyName)
{
    // Table rows with an empty name cannot become files, so only the named ones are tested.
    std::vector<test::NameProposal> cases;
    for (const test::NameProposal& c : test::NameProposals) {
        if (*c.name != '\0')
            cases.push_back(c);
    }
    // All files exist before the program starts, so one listing holds every case and Select can
    // find each of them.
    for (const test::NameProposal& c : cases)
        test::WriteBytes(songs.File(QString::fromUtf8(c.name)), "x");
    Start();
    Open();
    for (const test::NameProposal& c : cases) {
        Select(QString::fromUtf8(c.name));
        EXPECT_EQ(ToolsForm().Text1->Text(), QString::fromUtf8(c.proposal)) << c.name;
        // The proposal appears only in the text box; the chosen song keeps the name it has on
        // disk.
        EXPECT_EQ(app->ChosenSong(), songs.File(QString::fromUtf8(c.name)));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// Joining a folder and a name with a slash would give "//top.mp3" when the folder is "/" itself.
// This needs a song directly in the root, so a child process takes a prepared folder as its root.
TEST_F(NameToolsTest, AtTheRootTheSongPathHasASingleSlash)
{
    Start();
    const QString root = songs.File(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(root));
    test::WriteBytes(root + QStringLiteral("/top.mp3"), "x");
    // The editor is open already: in the child it only reads the song again.
    app->TagEditor().Get().show();
    // Changing the root affects the whole process and is not undone, so it happens in a child.
    // What the child finds out comes back as named values in the report and is checked out here.
    const auto report = test::RunInChild([&] {
        test::ChildReport out;
        // A root of the test's own: the song lies at the top of the file system.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWNS) != 0) {
            // Both attempts failed: the one with a user namespace, which can work without
            // privileges where the system allows it, and the one with a mount namespace alone, for
            // a process that already has the privilege. The reason given is that of the last
            // attempt.
            out.Add(QStringLiteral("skip"), QString::fromLocal8Bit(std::strerror(errno)));
            return out;
        }
        // chroot leaves the working directory where it was, outside the new root, so chdir has to
        // follow it.
        if (::chroot(QFile::encodeName(root).constData()) != 0 || ::chdir("/") != 0) {
            out.Add(QStringLiteral("skip"), QString::fromLocal8Bit(std::strerror(errno)));
            return out;
        }
        ToolsForm().File1->SetPath(QStringLiteral("/"));
        // "top.mp3" is the only song put into this root, so position 0 is that song, and selecting
        // it makes it the chosen one.
        ToolsForm().File1->SetListIndex(0);
        out.Add(QStringLiteral("path"), app->ChosenSong());
        return out;
    });
    // A system that forbids namespaces or chroot says nothing about the program, so the test is
    // skipped there instead of failing.
    if (report.Contains(QStringLiteral("skip")))
        GTEST_SKIP() << "no root of its own: "
                     << report.Value(QStringLiteral("skip")).toStdString();
    EXPECT_EQ(report.Value(QStringLiteral("path")), QStringLiteral("/top.mp3"));
}

TEST_F(NameToolsTest, SpaceMovesTheTrackNumberBehindTheArtist)
{
    test::WriteBytes(songs.File(QStringLiteral("song.mp3")), "x");
    Start();
    Open();
    Select(QStringLiteral("song.mp3"));
    // One text to start from, the text expected after the key, and the title of the box the key
    // should raise.
    struct Case {
        const char* text;
        const char* after;
        const char* box; // the error report's title, or none
    };
    // The key swaps the first two parts between " - " separators: "01", "Artist", "Title.mp3"
    // become "Artist - 01 - Title.mp3". Without a leading number the text stays and the report has
    // error 0. With a number but just one separator there is no artist to move it behind, which
    // ends in error 5.
    const Case cases[] = {
        {"01 - Artist - Title.mp3", "Artist - 01 - Title.mp3", nullptr},
        {"Artist - Title.mp3", "Artist - Title.mp3", "Error - 0"},
        {"01 - Title.mp3", "01 - Title.mp3", "Error - 5"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count and the first box below belong to this case
        // alone.
        boxes.boxes.clear();
        ToolsForm().Text1->SetText(QString::fromUtf8(c.text));
        Key(Qt::Key_Space);
        EXPECT_EQ(ToolsForm().Text1->Text(), QString::fromUtf8(c.after)) << c.text;
        if (c.box) {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes.boxes[0].title, QString::fromLatin1(c.box));
            EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Critical);
        } else {
            EXPECT_TRUE(boxes.boxes.empty()) << c.text;
        }
    }
    // The loop leaves the boxes of its last case, so this is the text that goes with "Error - 5".
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ZEL Mp3 - Invalid procedure call or argument"));
}

// The list's command keys act on the selected song and select nothing themselves, not
// even a song whose name begins with the key's text.
TEST_F(NameToolsTest, CommandKeysKeepTheSelectedSong)
{
    // The space, plus and dash names begin with the text of the keys pressed below. If such a key
    // reached the list's own keyboard search, the selection would jump to that entry.
    for (const char* name :
         {" leading space.mp3", "+plus.mp3", "-dash.mp3", "/slash.mp3", "01 - artist - title.mp3"})
        test::WriteBytes(songs.File(QString::fromLatin1(name)), "x");
    Start();
    Open();
    const QString selected = QStringLiteral("01 - artist - title.mp3");
    Select(selected);
    ToolsForm().File1->setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(ToolsForm().Text1->Text(), QStringLiteral("Artist - 01 - Title.mp3"));
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(ToolsForm().File1->FileName(), selected);
    // A second click would have put a fresh proposal here, so the moved number shows that the
    // volume keys did not run the click again.
    EXPECT_EQ(ToolsForm().Text1->Text(), QStringLiteral("Artist - 01 - Title.mp3"));
    EXPECT_EQ(app->ChosenSong(), songs.File(selected));
    EXPECT_TRUE(boxes.boxes.empty());
}

// A click on the song already selected runs the click again, so a closed tag editor
// opens on it anew; a click below the last entry keeps the song the proposal is for.
TEST_F(NameToolsTest, ClicksOnTheSelectedSongAndBelowTheLast)
{
    for (const char* name : {"a-song.mp3", "b-song.mp3"})
        test::WriteBytes(songs.File(QString::fromLatin1(name)), name);
    Start();
    Open();
    FileListBox* list = ToolsForm().File1;
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the list widget.
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    test::ClickAt(list->viewport(), second);
    ASSERT_TRUE(app->TagEditor().Exists());
    app->TagEditor().Get().close();
    // The closed editor is gone only after events have run, so they get a moment before the check.
    QTest::qWait(1);
    ASSERT_FALSE(app->TagEditor().Exists());
    test::ClickAt(list->viewport(), second);
    ASSERT_TRUE(app->TagEditor().Exists());
    EXPECT_TRUE(app->TagEditor().Get().isVisible());
    EXPECT_EQ(app->TagEditor().Get().SongPath(), songs.File(QStringLiteral("b-song.mp3")));

    // The list has two entries, so a point this far below the second one's centre lies on the
    // empty area.
    test::ClickAt(list->viewport(), second + QPoint(0, 60));
    EXPECT_EQ(list->FileName(), QStringLiteral("b-song.mp3"));
    EXPECT_EQ(ToolsForm().Text1->Text(), QStringLiteral("B - Song.mp3"));
    QTest::mouseClick(ToolsForm().Label1, Qt::LeftButton); // "Rename"
    // The rename shows that the proposal still belonged to "b-song.mp3" after the click on the
    // empty area.
    EXPECT_EQ(Entries(), (QStringList{"a-song.mp3", "B - Song.mp3"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Each file holds its own first name as content, so that after a rename the content tells which
// file now has the new name.
TEST_F(NameToolsTest, RenameTakesTheTextAndKeepsTheListPosition)
{
    for (const char* name : {"a song.mp3", "b song.mp3", "c song.mp3"})
        test::WriteBytes(songs.File(QString::fromLatin1(name)), name);
    Start();
    Open();

    // A change of letter case alone renames.
    Select(QStringLiteral("b song.mp3"));
    ToolsForm().Text1->SetText(QStringLiteral("B Song.mp3"));
    // Return in the text box renames, as do Return in the list and a click on "Rename" further
    // down.
    QTest::keyClick(ToolsForm().Text1, Qt::Key_Return);
    EXPECT_EQ(Entries(), (QStringList{"a song.mp3", "B Song.mp3", "c song.mp3"}));
    EXPECT_EQ(test::ReadBytes(songs.File(QStringLiteral("B Song.mp3"))), "b song.mp3");

    // After the new sorting the position holds another song, whose proposal shows.
    Select(QStringLiteral("a song.mp3"));
    ToolsForm().Text1->SetText(QStringLiteral("z song.mp3"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Entries(), (QStringList{"B Song.mp3", "c song.mp3", "z song.mp3"}));
    // "a song.mp3" was at position 0 and now sorts last, so position 0 holds "B Song.mp3". The
    // position is what the window keeps, and selecting it makes a new proposal and a new chosen
    // song.
    EXPECT_EQ(ToolsForm().File1->ListIndex(), 0);
    EXPECT_EQ(ToolsForm().Text1->Text(), QStringLiteral("B Song.mp3"));
    EXPECT_EQ(app->ChosenSong(), songs.File(QStringLiteral("B Song.mp3")));
    EXPECT_TRUE(boxes.boxes.empty());

    // The last position after the list shrank: nothing to select.
    Select(QStringLiteral("z song.mp3"));
    // The new extension takes the file out of this list. Three entries become two, and position 2,
    // where the song was, no longer exists.
    ToolsForm().Text1->SetText(QStringLiteral("z song.txt"));
    QTest::mouseClick(ToolsForm().Label1, Qt::LeftButton);
    EXPECT_EQ(Entries(), (QStringList{"B Song.mp3", "c song.mp3"}));
    EXPECT_EQ(ToolsForm().File1->ListIndex(), -1);
    QTest::mouseClick(ToolsForm().Label1, Qt::LeftButton); // nothing selected: nothing happens
    EXPECT_TRUE(QFile::exists(songs.File(QStringLiteral("z song.txt"))));
    EXPECT_TRUE(boxes.boxes.empty());
}

// A refused rename must raise exactly one box and leave both files alone. Their contents differ,
// so an overwritten or exchanged file would show up as well as a lost one.
TEST_F(NameToolsTest, RenamesThatAreRefusedLeaveTheFiles)
{
    test::WriteBytes(songs.File(QStringLiteral("one.mp3")), "one");
    test::WriteBytes(songs.File(QStringLiteral("two.mp3")), "two");
    Start();
    Open();
    struct Case {
        QString text;
        const char* box;
    };
    // The empty text, ".." and "../one.mp3" are not plain names within the folder and are turned
    // down as such. "two.mp3" is a proper name that is already taken, so it gets a title of its
    // own.
    const Case cases[] = {
        {QStringLiteral("one.mp3"), "Error - 0"}, // unchanged: the report without an error
        {QString(), "Rename Error"},
        {QStringLiteral(".."), "Rename Error"},
        {QStringLiteral("../one.mp3"), "Rename Error"},
        {QStringLiteral("two.mp3"), "Error Renaming File"}, // never replaced
    };
    for (const Case& c : cases) {
        Select(QStringLiteral("one.mp3"));
        boxes.boxes.clear();
        ToolsForm().Text1->SetText(c.text);
        Tools().RenameCommand();
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(boxes.boxes[0].title, QString::fromLatin1(c.box)) << c.text.toStdString();
        EXPECT_EQ(Entries(), (QStringList{"one.mp3", "two.mp3"})) << c.text.toStdString();
        EXPECT_EQ(test::ReadBytes(songs.File(QStringLiteral("one.mp3"))), "one");
        EXPECT_EQ(test::ReadBytes(songs.File(QStringLiteral("two.mp3"))), "two");
    }
    // Only the boxes of the last case are left after the loop, so this is the refusal for the name
    // already taken.
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("\"two.mp3\" already exists")))
        << boxes.boxes[0].text.toStdString();
}

// An unchanged name is the simplest way to the report, because it ends there without touching a
// file.
TEST_F(NameToolsTest, TheErrorReportLetsEventsRun)
{
    test::WriteBytes(songs.File(QStringLiteral("one.mp3")), "one");
    Start();
    Open();
    Select(QStringLiteral("one.mp3"));
    ToolsForm().Text1->SetText(QStringLiteral("one.mp3"));
    bool ran = false;
    // A timer of zero fires only when events are processed. If it has run by the time
    // RenameCommand returns, the command must have let events through. Tying it to the window
    // cancels it should the window go first.
    QTimer::singleShot(0, &Tools(), [&] { ran = true; });
    Tools().RenameCommand();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error - 0"));
    // The report joins a source and a description with " - "; without an error both are empty and
    // only the separator is left.
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral(" - "));
    EXPECT_TRUE(ran);
}

TEST_F(NameToolsTest, UseTagAndEscapeShowTheTagsTexts)
{
    Song(QStringLiteral("untagged.mp3"));
    // The tag is written in the ID3v1 form only, so the texts expected below must have been read
    // from that one.
    test::MakeMp3(songs.File(QStringLiteral("tagged.mp3")), 0.3,
                  {QStringLiteral("--tt"), QStringLiteral("A Title"), QStringLiteral("--ta"),
                   QStringLiteral("Some Artist"), QStringLiteral("--id3v1-only")});
    Start();
    Open();
    struct Case {
        const char* name;
        const char* text;
    };
    // The text is built as artist, " - ", title and ".mp3". A song without a tag gives empty
    // parts, which leaves " - .mp3".
    const Case cases[] = {{"untagged.mp3", " - .mp3"}, {"tagged.mp3", "Some Artist - A Title.mp3"}};
    for (const Case& c : cases) {
        Select(QString::fromLatin1(c.name));
        MenusWindow().mnuMp3NameItemClick(Menus::UseTag);
        EXPECT_EQ(ToolsForm().Text1->Text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_TRUE(QFile::exists(songs.File(QString::fromLatin1(c.name)))); // nothing renamed
    }
    // Acts on the last song selected, the tagged one. Its two boxes show the halves of the text
    // that "Use Tag" builds; their number also shows that "Use Tag" itself raised none.
    Key(Qt::Key_Escape);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Some Artist - "));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("A Title.mp3"));
    EXPECT_EQ(boxes.boxes[1].buttons, MsgButtons::Ok);
}

TEST_F(NameToolsTest, MiddlePressOnTheTextOpensTheUseTagMenu)
{
    Start();
    Open();
    // Only a press is sent and no release, so the menu has to open on the press.
    QTest::mousePress(ToolsForm().Text1, Qt::MiddleButton);
    EXPECT_TRUE(MenusWindowForm().mnuMp3NameItem->Menu()->isVisible());
    EXPECT_EQ(MenusWindowForm().mnuMp3NameItem->Caption(0), QStringLiteral("Use Tag"));
    // An open popup menu takes the mouse and the keys, so it is closed before the test ends.
    MenusWindowForm().mnuMp3NameItem->Menu()->hide();
}

TEST_F(NameToolsTest, VolumeKeysStepWithinTheBarsRange)
{
    test::WriteBytes(songs.File(QStringLiteral("one.mp3")), "one");
    Start();
    Open();
    struct Case {
        int last;
        Qt::Key key;
        int volume;
    };
    // Plus takes 10 off the last volume and minus adds 10, within -2290 to 0. From -2285 plus
    // would reach -2295 and stops at -2290; from -5 minus would reach 5 and stops at 0. At the end
    // of the range, as with plus at -2290, the key sets nothing and the -1 set beforehand remains.
    const Case cases[] = {
        {-500, Qt::Key_Plus, -510}, {-500, Qt::Key_Minus, -490},  {-2290, Qt::Key_Plus, -1},
        {0, Qt::Key_Minus, -1},     {-2285, Qt::Key_Plus, -2290}, {-5, Qt::Key_Minus, 0},
    };
    for (const Case& c : cases) {
        // No case steps to -1, so finding it afterwards means that the key left the sound alone.
        // The step counts from LastVolume and not from this value.
        Sound().SetVolume(-1);
        ControllerState().LastVolume = static_cast<std::int16_t>(c.last);
        Key(c.key, Qt::KeypadModifier);
        EXPECT_EQ(Sound().Volume(), c.volume) << c.last << " " << c.key;
        EXPECT_EQ(ControllerState().LastVolume, c.last); // the player's bar carries it over
    }
    Sound().SetVolume(-1);
    ControllerState().LastVolume = -500;
    Key(Qt::Key_Plus); // the "+" beside the letters is no volume key
    EXPECT_EQ(Sound().Volume(), -1);
}

// Follows the name under the pointer through moves, presses and the menu. The order matters, since
// each step starts from the hover the step before it left.
TEST_F(NameToolsTest, TheHoverFreezesFromARightPressUntilAnotherButton)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        test::WriteBytes(songs.File(QString::fromLatin1(name)), "x");
    // Without write permission this file gets the "Read Only" tool tip, while the others are
    // "Normal".
    QFile::setPermissions(songs.File(QStringLiteral("c.mp3")), QFile::ReadOwner | QFile::ReadUser);
    Start();
    Open();
    FileListBox& list = *ToolsForm().File1;
    const auto at = [&](int row) { return list.visualRect(list.model()->index(row, 0)).center(); };

    // The signal is emitted directly, so the position of the real pointer plays no part. The first
    // argument tells which button is held, 0 for none.
    emit list.MouseMove(0, 0, at(1));
    EXPECT_EQ(ToolsForm().HoverName, QStringLiteral("b.mp3"));
    EXPECT_EQ(list.ToolTipText(), QString());
    test::Form(app->OptionsWindow()).Check2->SetValue(1); // "Tool Tip Data"
    // Switching the option on does not change the tip by itself; the next move sets it, so the
    // same move is sent again.
    emit list.MouseMove(0, 0, at(1));
    EXPECT_EQ(list.ToolTipText(), QStringLiteral("b.mp3 is Normal"));
    // Below the last entry the last one counts as the one under the pointer, unlike a point
    // outside the list, which clears the name.
    emit list.MouseMove(0, 0, QPoint(5, list.viewport()->height() - 2)); // below the entries
    EXPECT_EQ(ToolsForm().HoverName, QStringLiteral("c.mp3"));
    EXPECT_EQ(list.ToolTipText(), QStringLiteral("Read Only"));
    emit list.MouseMove(0, 0, QPoint(-10, 5)); // outside the list
    EXPECT_EQ(ToolsForm().HoverName, QString());
    emit list.MouseMove(0, 0, at(0));
    emit list.MouseMove(1, 0, at(2)); // a button held: nothing changes
    EXPECT_EQ(ToolsForm().HoverName, QStringLiteral("a.mp3"));

    // A right press on another entry acts on that one and freezes the hover.
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, at(1));
    // The hover was still on "a.mp3", so "b.mp3" in the hover and in the menu caption must come
    // from the place of the press.
    EXPECT_TRUE(ToolsForm().ListMenuOpen);
    EXPECT_EQ(ToolsForm().HoverName, QStringLiteral("b.mp3"));
    EXPECT_EQ(MenusWindowForm().mnuTagEditItems->Caption(Menus::MoveSong),
              QStringLiteral("Move... b.mp3"));
    EXPECT_TRUE(MenusWindowForm().mnuTagEditItems->Menu()->isVisible());
    // Closing the menu does not end the freeze: the next move, over "a.mp3", leaves the hover and
    // its tip on "b.mp3".
    MenusWindowForm().mnuTagEditItems->Menu()->hide();
    emit list.MouseMove(0, 0, at(0));
    EXPECT_EQ(ToolsForm().HoverName, QStringLiteral("b.mp3"));
    EXPECT_EQ(list.ToolTipText(), QStringLiteral("b.mp3 is Normal"));

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at(2));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at(2));
    EXPECT_FALSE(ToolsForm().ListMenuOpen);
    // The caption is written when the menu opens, so the left press ends the freeze but leaves the
    // text of the last opening.
    EXPECT_EQ(MenusWindowForm().mnuTagEditItems->Caption(Menus::MoveSong),
              QStringLiteral("Move... b.mp3"));
    emit list.MouseMove(0, 0, at(0));
    EXPECT_EQ(ToolsForm().HoverName, QStringLiteral("a.mp3"));
}

// Starts each move test with the window open on two songs, an empty target folder and the pointer
// resting on "a song.mp3".
class NameToolsMoveTest : public NameToolsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the songs folder used on the next lines belongs to
        // it.
        NameToolsTest::SetUp();
        test::WriteBytes(songs.File(QStringLiteral("a song.mp3")), "a song");
        test::WriteBytes(songs.File(QStringLiteral("b song.mp3")), "b song");
        Start();
        Open();
        target = songs.File(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkpath(target));
        // Stands in for a mouse move. The move command acts on the song under the pointer, so no
        // entry has to be selected.
        ToolsForm().HoverName = QStringLiteral("a song.mp3");
    }
    // Queues the folder for the picker and one reply for the question that follows, then runs the
    // menu command, which uses them up as it goes. An empty folder means that the picker was
    // cancelled.
    void Move(const QString& folder, MsgResult answer)
    {
        boxes.QueueFolder(folder);
        boxes.QueueAnswer(answer);
        MenusWindow().mnuTagEditItemsClick(Menus::MoveSong);
    }
    QString target;
};

TEST_F(NameToolsMoveTest, MoveTakesTheSongUnderThePointerAway)
{
    Move(target, MsgResult::Yes);
    ASSERT_EQ(boxes.folderRequests.size(), 1u);
    // The picker starts in the folder the song is in.
    EXPECT_EQ(boxes.folderRequests[0].start, songs.Path());
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Mp3 Mover")});
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("b song.mp3")});
    EXPECT_EQ(test::ReadBytes(target + QStringLiteral("/a song.mp3")), "a song");
}

TEST_F(NameToolsMoveTest, MovesThatEndEarlyOrFailKeepTheSong)
{
    // A file of the same name already waits in the target, so the case that gets as far as moving
    // there meets the question about replacing it. Being empty, it cannot be taken for the song.
    test::WriteBytes(target + QStringLiteral("/a song.mp3"), "");
    struct Case {
        const char* name;
        QString folder;
        MsgResult answer;
        QStringList titles;
    };
    // The titles show how far each move came. A cancelled picker ends before any box, "No" ends
    // after the first question, and the two that fail later close with "Sorry,". The replace case
    // queues a reply for the first question only; the second is not answered with a yes.
    const Case cases[] = {
        {"declined", target, MsgResult::No, {"Mp3 Mover"}},
        {"same folder", songs.Path(), MsgResult::Yes, {"Mp3 Mover", "Sorry,"}},
        // The empty file there is kept when the user will not replace it.
        {"replace declined",
         target,
         MsgResult::Yes,
         {"Mp3 Mover", "Confirm File Replace", "Sorry,"}},
        {"picker cancelled", QString(), MsgResult::Yes, {}},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        // A reply that a case did not use would otherwise answer the first question of the next
        // one.
        boxes.answers.clear();
        Move(c.folder, c.answer);
        EXPECT_EQ(Titles(), c.titles) << c.name;
        EXPECT_EQ(Entries(), (QStringList{"a song.mp3", "b song.mp3"})) << c.name;
        EXPECT_EQ(test::ReadBytes(songs.File(QStringLiteral("a song.mp3"))), "a song") << c.name;
        // Holds in every case because the file was there from the start: no failed move may take
        // it away.
        EXPECT_TRUE(QFile::exists(target + QStringLiteral("/a song.mp3"))) << c.name;
    }
    // Nothing under the pointer: no picker at all.
    boxes.folderRequests.clear();
    ToolsForm().HoverName.clear();
    MenusWindow().mnuTagEditItemsClick(Menus::MoveSong);
    EXPECT_TRUE(boxes.folderRequests.empty());
}

TEST_F(NameToolsMoveTest, RefreshShowsTheFolderAsItIsNow)
{
    test::WriteBytes(songs.File(QStringLiteral("c song.mp3")), "c song");
    QFile::remove(songs.File(QStringLiteral("a song.mp3")));
    // Changes on disk do not reach the list by themselves; the old entries stay until "Refresh".
    EXPECT_EQ(Entries(), (QStringList{"a song.mp3", "b song.mp3"}));
    MenusWindow().mnuTagEditItemsClick(Menus::RefreshList);
    EXPECT_EQ(Entries(), (QStringList{"b song.mp3", "c song.mp3"}));
}

// "Refresh" on a folder that has gone since it was listed says so, in the name tools and
// in the player, rather than showing an empty list without a word.
TEST_F(NameToolsTest, RefreshOnAFolderThatHasGoneSaysSo)
{
    const QString gone = songs.File(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    test::WriteBytes(gone + QStringLiteral("/a.mp3"), "a");
    Start();
    // Opening takes over the player's folder, so showing it in the player first brings both lists
    // to the folder that is about to go.
    Controller().ShowFolder(gone);
    Open();
    ASSERT_EQ(Entries(), QStringList{QStringLiteral("a.mp3")});
    ASSERT_TRUE(QDir(gone).removeRecursively());
    // Both windows go through the same checks; only the command and the list that is counted
    // differ.
    struct Case {
        const char* where;
        std::function<void()> refresh;
        std::function<int()> entries;
    };
    const Case cases[] = {
        {"name tools", [&] { MenusWindow().mnuTagEditItemsClick(Menus::RefreshList); },
         [&] { return ToolsForm().File1->ListCount(); }},
        {"player", [&] { MenusWindow().mnuSongItemClick(Menus::Refresh); },
         [&] { return PlayerForm().File1->ListCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        boxes.boxes.clear();
        c.refresh();
        EXPECT_EQ(c.entries(), 0);
        // Exactly one box: the player and the name tools each report their own refresh and not the
        // other's.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error - 76"));
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("FileListBox - Path not found: ") + gone);
    }
}

TEST_F(NameToolsTest, DeleteSendsTheSelectedSongToTheTrash)
{
    test::WriteBytes(songs.File(QStringLiteral("a.mp3")), "a");
    test::WriteBytes(songs.File(QStringLiteral("b.mp3")), "b");
    Start();
    Open();
    Key(Qt::Key_Delete); // nothing selected: the folder itself is never offered
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(QDir(songs.Path()).exists());

    Select(QStringLiteral("a.mp3"));
    boxes.QueueAnswer(MsgResult::Yes);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Confirm File Delete")});
    // The list is read again by the command itself, without a "Refresh" from the test.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("b.mp3")});
}

// Both ways start the song in the player, but only the double-click writes its name into the
// player's label. Neither changes the player's current index.
TEST_F(NameToolsTest, DoubleClickAndSlashPlayInThePlayer)
{
    Song(QStringLiteral("a song.mp3"));
    Song(QStringLiteral("b song.mp3"));
    // These bytes hold no MPEG frame, so the file is listed by its name but cannot be played.
    test::WriteBytes(songs.File(QStringLiteral("c broken.mp3")), QByteArray(3000, 'x'));
    Start();
    Open();
    ControllerState().CurrentIndex = 0;

    Select(QStringLiteral("b song.mp3"));
    emit ToolsForm().File1->DblClick();
    EXPECT_EQ(Playing(), QStringLiteral("b song.mp3"));
    // The label takes the name without its extension, followed by four spaces.
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("b song    "));
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
    EXPECT_EQ(ControllerState().CurrentIndex, 0);

    // A marker text: if it is still there after the slash key, the key did not write the label.
    PlayerForm().Label7->SetCaption(QStringLiteral("kept"));
    Select(QStringLiteral("a song.mp3"));
    Key(Qt::Key_Slash);
    EXPECT_EQ(Playing(), QStringLiteral("a song.mp3"));
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("kept"));
    EXPECT_EQ(PlayerForm().File1->ListIndex(), 0);
    EXPECT_EQ(ControllerState().CurrentIndex, 0);
    EXPECT_TRUE(boxes.boxes.empty());

    Select(QStringLiteral("c broken.mp3"));
    emit ToolsForm().File1->DblClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].title.startsWith(QStringLiteral("Error - ")));
    // The song that played before is not taken up again: the time goes back to the start and the
    // timer that was running is stopped.
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    boxes.boxes.clear();
    Key(Qt::Key_Slash);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].title.startsWith(QStringLiteral("Error - ")));
}

// Done must leave the player with a fresh listing, since the rename happened while the player was
// hidden.
TEST_F(NameToolsTest, DoneBringsThePlayerBackWithTheFolderAsItIsNow)
{
    test::WriteBytes(songs.File(QStringLiteral("old name.mp3")), "x");
    Start();
    Open(0);
    Select(QStringLiteral("old name.mp3"));
    ToolsForm().Text1->SetText(QStringLiteral("new name.mp3"));
    Tools().RenameCommand();
    // Copied while the window still exists, to be compared once it is gone.
    const QString selected = app->ChosenSong();

    QTest::mouseClick(ToolsForm().Label2, Qt::LeftButton);
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(app->NameTools().Exists());
    EXPECT_EQ(PlayerForm().File1->List(0), QStringLiteral("new name.mp3"));
    // The player's second list shows the same songs without their extension.
    EXPECT_EQ(PlayerForm().List1->List(0), QStringLiteral("new name"));
    EXPECT_EQ(app->ChosenSong(), selected); // kept after the window went
    QTest::qWait(1);

    // The next use loads the window anew: nothing under the pointer.
    Open();
    EXPECT_TRUE(app->NameTools().Exists());
    EXPECT_EQ(ToolsForm().HoverName, QString());
    EXPECT_TRUE(Tools().isVisible());

    // Closed by the window system, the window brings the player back all the same.
    Tools().close();
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(app->NameTools().Exists());
}

TEST_F(NameToolsTest, TheTagEditorFollowsTheSelection)
{
    Song(QStringLiteral("a song.mp3"));
    Song(QStringLiteral("b song.mp3"));
    Start();
    Open();
    EXPECT_FALSE(app->TagEditor().Exists());
    // At the top of the screen the window is in the editor's way, so the first selection has to
    // move it down.
    Tools().move(Tools().x(), 0);

    Select(QStringLiteral("a song.mp3"));
    ASSERT_TRUE(app->TagEditor().Exists());
    TagEdit& editor = app->TagEditor().Get();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.SongPath(), songs.File(QStringLiteral("a song.mp3")));
    // Moved down below the editor at the top of the screen, its left edge kept.
    const int left = Tools().x();
    // The gap below the editor is 200 twips, at 1440 to the inch about 13 pixels on a screen of 96
    // dots per inch.
    EXPECT_EQ(Tools().y(), editor.frameGeometry().height() + TwipsToPixelsY(200));
    EXPECT_EQ(Tools().x(), left);

    Select(QStringLiteral("b song.mp3"));
    // Comparing addresses tells a refreshed editor from a new one that merely shows the right
    // song.
    EXPECT_EQ(&app->TagEditor().Get(), &editor); // refreshed, not made again
    EXPECT_EQ(editor.SongPath(), songs.File(QStringLiteral("b song.mp3")));

    // Once the editor is closed, the next click opens it anew.
    editor.close();
    // From here on the editor reference is no longer valid, so the lines below ask the program for
    // the editor again.
    QTest::qWait(1);
    EXPECT_FALSE(app->TagEditor().Exists());
    Select(QStringLiteral("a song.mp3"));
    ASSERT_TRUE(app->TagEditor().Exists());
    EXPECT_EQ(app->TagEditor().Get().SongPath(), songs.File(QStringLiteral("a song.mp3")));

    Tools().DoneCommand(); // the editor goes with the name tools
    QTest::qWait(1);
    EXPECT_FALSE(app->TagEditor().Exists());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Restoring from the tray has two starting points: the tools window still open, where it and the
// editor are hidden, and the window already gone.
TEST_F(NameToolsTest, TheTrayBringsThePlayerBackAndHidesTheTools)
{
    Song(QStringLiteral("a song.mp3"));
    Start();
    Open();
    Select(QStringLiteral("a song.mp3"));
    ASSERT_TRUE(TrayIconOf(&Player()));
    TrayIconOf(&Player())->Restore();
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(Tools().isVisible());
    EXPECT_FALSE(app->TagEditor().Get().isVisible());

    // After "Done" the window is gone: the restore makes it again, hidden, with its load.
    Open();
    Tools().DoneCommand();
    QTest::qWait(1);
    ASSERT_FALSE(app->NameTools().Exists());
    TrayIconOf(&Player())->Restore();
    ASSERT_TRUE(app->NameTools().Exists());
    EXPECT_FALSE(Tools().isVisible());
    // The folder is set although nothing opened the window, which shows that the load ran and not
    // just the construction.
    EXPECT_EQ(ToolsForm().File1->Path(), songs.Path());
}

TEST_F(NameToolsTest, TheFolderListChoosesTheFolder)
{
    const QString sub = songs.File(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    test::WriteBytes(sub + QStringLiteral("/inner.mp3"), "x");
    test::WriteBytes(songs.File(QStringLiteral("outer.mp3")), "x");
    Start();
    Open();
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("outer.mp3")});
    DirListBox& dir = *ToolsForm().Dir1;
    // Walks down the visible rows until there is no next one and keeps the last valid row. The
    // subfolder is listed below its parents, so that row should be "sub"; the assertion after the
    // loop makes sure of it.
    QModelIndex below = dir.model()->index(0, 0);
    for (QModelIndex at = below; at.isValid(); at = dir.indexBelow(at))
        below = at;
    ASSERT_EQ(dir.FolderAt(below), sub);
    // Making the row current only moves to it; the Return key is what chooses the folder and
    // passes it on to the song list.
    dir.setCurrentIndex(below);
    QTest::keyClick(&dir, Qt::Key_Return);
    EXPECT_EQ(ToolsForm().File1->Path(), sub);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("inner.mp3")});
    Select(QStringLiteral("inner.mp3"));
    EXPECT_EQ(app->ChosenSong(), sub + QStringLiteral("/inner.mp3"));
    EXPECT_EQ(PlayerForm().File1->Path(), songs.Path()); // the player's folder stays
}

} // namespace
} // namespace zel
