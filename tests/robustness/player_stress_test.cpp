// The player under load and in hostile folders: auto-play through a folder that is mostly
// unplayable, a burst of button presses while songs load, a folder that another program
// changes while the lists show it, and file names that are hard to quote.

#include "app/application.h"
#include "base/datapaths.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/timer.h"
#include "desktop/shellops.h"
#include "metadata/editortag.h"
#include "metadata/mp3info.h"
#include "sound/mediaplayer.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/vkeys.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"
#include "ui/windows/songsearch.h"
#include "ui/windows/tagedit.h"

#include "support/faults.h"
#include "support/fixtures.h"
#include "support/playerfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel {
namespace {

using test::ReadBytes;
using test::ShortSong;
using test::TaggedSong;
using test::WaitFor;
using test::WriteBytes;

QStringList Entries(const FileListBox& list)
{
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i)
        names << list.List(i);
    return names;
}

// A press and release of the left button on a label, queued as the window system queues
// them while the player is busy.
void QueueClick(QWidget* label)
{
    const QPointF centre = QRectF(label->rect()).center();
    const QPointF global = label->mapToGlobal(centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt owns a posted event and deletes it once delivered.
        QCoreApplication::postEvent(
            label, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                   Qt::NoModifier));
    }
}

// ---- auto-play through a folder that is mostly unplayable -------------------------------

class UnplayableFolderTest : public test::PlayerFixture {
protected:
    static constexpr int Files = 500;

    void SetUp() override
    {
        const QByteArray song = ShortSong();
        for (int i = 0; i < Files - 1; ++i) {
            const QString number = QString::number(i).rightJustified(3, QLatin1Char('0'));
            if (i % 12 == 0) {
                const QString name = number + QStringLiteral(" good.mp3");
                WriteBytes(folder.File(name), TaggedSong(name));
                playable << name;
                continue;
            }
            switch (i % 6) {
            case 0:
                WriteBytes(folder.File(number + QStringLiteral(" empty.mp3")), QByteArray());
                break;
            case 1:
                WriteBytes(folder.File(number + QStringLiteral(" noise.mp3")),
                           test::SongBytes(3000 + i, i, false).mid(4));
                break;
            case 2:
                WriteBytes(folder.File(number + QStringLiteral(" cut off.mp3")), song.left(300));
                break;
            case 3:
                WriteBytes(folder.File(number + QStringLiteral(" broken.wav")),
                           QByteArray("RIFF\xff\xff\xff\x7fWAVEfmt ") + QByteArray(40, '\x7f'));
                break;
            case 4:
                // An ID3v2 header that claims far more than the file holds.
                WriteBytes(folder.File(number + QStringLiteral(" huge id3.mp3")),
                           QByteArray("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10) +
                               QByteArray(500, 'x'));
                break;
            default:
                WriteBytes(folder.File(number + QStringLiteral(" text.wma")),
                           QByteArray("not a song at all\n").repeated(20));
                break;
            }
        }
        // A large file of silence with no header at all.
        QFile big(folder.File(QStringLiteral("%1 big zeros.mp3").arg(Files - 1)));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(64 << 20));
        big.close();
        PlayerFixture::SetUp();
    }
    QString MusicFolder() const override { return folder.Path(); }

    test::TempFolder folder;
    QStringList playable;
};

TEST_F(UnplayableFolderTest, AutoPlayGoesRoundAndTheWindowStaysResponsive)
{
    Start();
    ASSERT_EQ(PlayerForm().File1->ListCount(), Files);
    const test::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    SongMenu().Click(Menus::AutoPlay);
    const auto allPlayed = [&] {
        const QSet<QString> done(ended.begin(), ended.end());
        return std::all_of(playable.begin(), playable.end(),
                           [&](const QString& name) { return done.contains(name); });
    };
    EXPECT_TRUE(WaitFor(allPlayed, 240000)) << ended.size() << " songs ended";
    SongMenu().Click(Menus::AutoPlay);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    std::cout << "[ stress   ] auto-play round through " << Files << " files (" << playable.size()
              << " playable) in " << clock.elapsed() << " ms; longest event-loop stall "
              << probe.LongestMs() << " ms; stalls over "
              << "100 ms: " << probe.StallsLongerThan(100) << "\n";
    RecordProperty("LongestStallMs", static_cast<int>(probe.LongestMs()));
    // No file keeps the engine busy for long: the large file of zeros, which once kept it
    // searching for a format past its open timeout and held up the song after it too, is
    // refused before the engine sees it.
    EXPECT_LT(probe.LongestMs(), 1000);
    EXPECT_EQ(probe.StallsLongerThan(1000), 0);
}

// ---- a burst of presses on previous and next while songs load ----------------------------

class SongFolderTest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 12; ++i) {
            const QString name = QStringLiteral("Song %1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            WriteBytes(folder.File(name), TaggedSong(name));
        }
        PlayerFixture::SetUp();
    }
    QString MusicFolder() const override { return folder.Path(); }
    test::TempFolder folder;
};

TEST_F(SongFolderTest, AThousandPressesOnPreviousAndNextEndOnTheRightSong)
{
    // Real time, so that no song plays to its end between two presses.
    const test::ScopedAudioSink realTime(test::RealTimeOutput());
    Start();
    FileListBox& list = *PlayerForm().File1;
    const int count = list.ListCount();
    list.SetListIndex(0);
    int presses = 0;
    for (FormLabel* label : {PlayerForm().Label3, PlayerForm().Label4})
        QObject::connect(label, &FormLabel::Click, label, [&] { ++presses; });

    QRandomGenerator random(15);
    int expected = 0;
    for (int i = 0; i < 1000; ++i) {
        const bool next = random.bounded(2) == 1;
        QueueClick(next ? PlayerForm().Label4 : PlayerForm().Label3);
        expected = next ? (expected < count - 1 ? expected + 1 : 0)
                        : (expected == 0 ? count - 1 : expected - 1);
    }
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return presses == 1000; }, 240000)) << presses << " presses";
    std::cout << "[ stress   ] 1000 presses in " << clock.elapsed() << " ms\n";

    EXPECT_EQ(list.ListIndex(), expected);
    EXPECT_EQ(Playing(), list.List(expected));
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());
    // Songs replaced before their end never report one; at most the last song has ended.
    for (const QString& name : ended)
        EXPECT_EQ(name, list.List(expected));
}

// ---- a folder that another program changes while the list shows it -----------------------

// Another program that keeps renaming, deleting and recreating some files of the folder,
// and now and then puts a pipe in a song's place, until it is ended.
class Churner {
public:
    Churner(const QString& folder, const QStringList& names, const QByteArray& bytes)
    {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        const QByteArray base = QFile::encodeName(folder) + '/';
        for (unsigned round = 0;; ++round) {
            for (const QString& name : names) {
                const QByteArray path = base + QFile::encodeName(name);
                const QByteArray moved = path + ".moved";
                ::rename(path.constData(), moved.constData());
                ::unlink(moved.constData());
                if (round % 5 == 0) {
                    ::mkfifo(path.constData(), 0644);
                    ::usleep(200);
                    ::unlink(path.constData());
                }
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    // Half a song now and then: a file caught while being written.
                    const qsizetype size = round % 3 == 0 ? bytes.size() / 2 : bytes.size();
                    if (::write(fd, bytes.constData(), static_cast<size_t>(size)) < 0)
                        ::_exit(1);
                    ::close(fd);
                }
            }
            ::usleep(500);
        }
    }
    ~Churner()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Churner(const Churner&) = delete;
    Churner& operator=(const Churner&) = delete;
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class ChangingFolderTest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 10; ++i) {
            const QString kept = QStringLiteral("Kept %1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            WriteBytes(folder.File(kept), TaggedSong(kept));
            keptNames << kept;
            const QString churn = QStringLiteral("Churn %1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            WriteBytes(folder.File(churn), TaggedSong(churn));
            churnNames << churn;
        }
        PlayerFixture::SetUp();
    }
    QString MusicFolder() const override { return folder.Path(); }

    test::TempFolder folder;
    QStringList keptNames;
    QStringList churnNames;
};

TEST_F(ChangingFolderTest, EveryCommandCopesAndNoOtherFileIsTouched)
{
    Start();
    test::Form(app->OptionsWindow()).Check2->SetValue(1); // "Tool Tip Data"
    boxes.defaultAnswer = MsgResult::Yes;                 // every delete is confirmed
    const QByteArray churnBytes = TaggedSong(QStringLiteral("churned"));
    const auto churner = std::make_unique<Churner>(folder.Path(), churnNames, churnBytes);
    ASSERT_TRUE(churner->Running());

    zel::Player& player = Controller();
    Mp3FrmForm& form = PlayerForm();
    FileListBox& list = *form.File1;
    QRandomGenerator random(7);
    QElapsedTimer clock;
    clock.start();
    int commands = 0;
    while (clock.elapsed() < 4000) {
        ++commands;
        switch (random.bounded(7)) {
        case 0:
            SongMenu().Click(Menus::Refresh);
            break;
        case 1: // the pointer moves over the list
            form.MenuOpen = false;
            emit list.MouseMove(0, 0, QPoint(10, random.bounded(std::max(1, list.height()))));
            break;
        case 2:
            if (list.ListCount() > 0) {
                list.SetListIndex(random.bounded(list.ListCount()));
                emit list.DblClick();
            }
            break;
        case 3:
            player.NextCommand();
            break;
        case 4: // a churned song is deleted from the menu
            form.PointedSong = churnNames[random.bounded(churnNames.size())];
            SongMenu().Click(Menus::DeleteSong);
            break;
        case 5:
            SongMenu().Click(Menus::AutoPlay);
            break;
        default:
            QTest::qWait(random.bounded(20));
            break;
        }
        QCoreApplication::processEvents();
    }
    if (SongMenu().Checked(Menus::AutoPlay))
        SongMenu().Click(Menus::AutoPlay);
    player.StopCommand();
    std::cout << "[ stress   ] " << commands << " commands on a changing folder, "
              << boxes.boxes.size() << " boxes\n";

    for (const MessageRequest& box : boxes.boxes) {
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_TRUE(box.title.startsWith(QStringLiteral("Error")) ||
                    box.title == QStringLiteral("Confirm File Delete"))
            << box.title.toStdString() << ": " << box.text.toStdString();
    }
    for (const QString& name : keptNames)
        EXPECT_EQ(ReadBytes(folder.File(name)), TaggedSong(name)) << name.toStdString();
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
    for (const QString& name : QDir(trash).entryList(QDir::Files | QDir::System))
        EXPECT_TRUE(name.startsWith(QStringLiteral("Churn"))) << name.toStdString();
}

// The name tools, the tag editor and the play-list on a folder that another program keeps
// changing: each command does its work or says why it could not, and only the changing
// songs are ever written, moved or deleted.
TEST_F(ChangingFolderTest, TheNameToolsAndThePlayListCopeAndTouchNoOtherFile)
{
    const test::TempFolder elsewhere;
    Start();
    boxes.defaultAnswer = MsgResult::Yes; // every move and delete is confirmed
    FormatMp3& tools = app->NameTools().Get();
    tools.show();
    test::Form(tools).File1->SetPath(folder.Path());
    Playlist& playlist = app->PlaylistWindow();
    SongMenu().Click(Menus::PlayList);
    // The play-list names kept and changing songs alike, loaded as the menu's "Load" does.
    QByteArray names;
    QByteArray times;
    for (const QString& name : keptNames + churnNames) {
        names += WithoutExtension(name).toUtf8() + "\r\n";
        times += "0:00\r\n";
    }
    WriteBytes(PlayListFile(), names);
    WriteBytes(PlayTimesFile(), times);
    playlist.LoadCommand();
    const QByteArray churnBytes = TaggedSong(QStringLiteral("churned"));
    const auto churner = std::make_unique<Churner>(folder.Path(), churnNames, churnBytes);
    ASSERT_TRUE(churner->Running());

    FileListBox& list = *test::Form(tools).File1;
    QRandomGenerator random(11);
    const auto churned = [&] { return churnNames[random.bounded(churnNames.size())]; };
    const auto selectChurned = [&] {
        const int index = static_cast<int>(Entries(list).indexOf(churned()));
        if (index >= 0)
            list.SetListIndex(index); // the tag editor follows
        return index >= 0;
    };
    QElapsedTimer clock;
    clock.start();
    int commands = 0;
    while (clock.elapsed() < 4000) {
        ++commands;
        switch (random.bounded(9)) {
        case 0:
            tools.RefreshCommand();
            break;
        case 1: // the pointer moves over the list
            test::Form(tools).ListMenuOpen = false;
            emit list.MouseMove(0, 0, QPoint(10, random.bounded(std::max(1, list.height()))));
            break;
        case 2:
            if (selectChurned()) {
                test::Form(tools).Text1->SetText(QStringLiteral("Renamed ") + list.FileName());
                tools.RenameCommand();
            }
            break;
        case 3: // moved away; the other program makes it again
            test::Form(tools).HoverName = churned();
            boxes.QueueFolder(elsewhere.Path());
            tools.MoveCommand();
            break;
        case 4:
            if (selectChurned()) {
                TagEdit& editor = app->TagEditor().Get();
                editor.cmdAddClick();
                test::Form(editor).Title->setText(QStringLiteral("Edited"));
                editor.cmdSaveClick();
                editor.cmdRemoveClick();
            }
            break;
        case 5:
            if (selectChurned())
                emit list.KeyDown(VKey::Delete, 0);
            break;
        case 6:
            if (list.ListCount() > 0) {
                list.SetListIndex(random.bounded(list.ListCount()));
                emit list.DblClick();
            }
            break;
        case 7:
            test::Form(playlist).List1->SetListIndex(
                random.bounded(test::Form(playlist).List1->ListCount()));
            playlist.PlaySelected();
            break;
        default:
            QTest::qWait(random.bounded(20));
            break;
        }
        QCoreApplication::processEvents();
    }
    Controller().StopCommand();
    std::cout << "[ stress   ] " << commands << " name tools and play-list commands on a "
              << "changing folder, " << boxes.boxes.size() << " boxes\n";

    const QSet<QString> titles{QStringLiteral("Mp3 Mover"),
                               QStringLiteral("Sorry,"),
                               QStringLiteral("Error Renaming File"),
                               QStringLiteral("Error Copying File"),
                               QStringLiteral("Confirm File Replace"),
                               QStringLiteral("Confirm File Delete"),
                               QStringLiteral("Error Deleting File"),
                               QStringLiteral("Tag Error"),
                               QStringLiteral("ReName Error"),
                               QStringLiteral("ZEL Mp3"),
                               QStringLiteral("Mp3 Play Error")};
    for (const MessageRequest& box : boxes.boxes) {
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_TRUE(titles.contains(box.title) || box.title.startsWith(QStringLiteral("Error - ")))
            << box.title.toStdString() << ": " << box.text.toStdString();
    }
    for (const QString& name : keptNames)
        EXPECT_EQ(ReadBytes(folder.File(name)), TaggedSong(name)) << name.toStdString();
    EXPECT_EQ(test::Form(playlist).List1->ListCount(),
              static_cast<int>(keptNames.size() + churnNames.size()));
    // Only changing songs went elsewhere or to the trash.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
    for (const QString& where : {trash, elsewhere.Path()}) {
        for (const QString& name : QDir(where).entryList(QDir::Files | QDir::System))
            EXPECT_TRUE(name.startsWith(QStringLiteral("Churn")) ||
                        name.startsWith(QStringLiteral("Renamed Churn")))
                << name.toStdString();
    }
}

// ---- names that are hard to quote -----------------------------------------------------------

// Runs zelmp3-tool with arguments given as the system's bytes, as a shell passes them.
int RunTool(const QList<QByteArray>& arguments, QByteArray* output)
{
    return test::RunProgramWithBytes(ZELMP3_TOOL_PATH, arguments, output);
}

// The names of the table, and those of test::NamesNotUtf8 as the program reads them. Two
// of them show alike as "a\uFFFD.mp3", one shows as the name spelled with real U+FFFD.
QStringList HostileNames()
{
    QStringList names{
        QStringLiteral("with  spaces .mp3"),
        QStringLiteral("it's \"quoted\".mp3"),
        QStringLiteral("#1 hash.mp3"),
        QStringLiteral("100% pure %41.mp3"),
        QStringLiteral("-leading dash.mp3"),
        QStringLiteral("--title.mp3"),
        QStringLiteral("Ünïcödé ♫ 日本語.mp3"),
        QStringLiteral("Кириллица ελληνικά.mp3"),
        QStringLiteral("back\\slash;semi,comma=eq.mp3"),
        QStringLiteral("file:not a url.mp3"),
        QStringLiteral("bad \uFFFD\uFFFD name.mp3"),
        FileNameText("bad \xFF\xFE name.mp3"),
    };
    for (const test::OddName& name : test::NamesNotUtf8())
        names << FileNameText(name.bytes);
    return names;
}

// Every song's tag holds its number in the table, so a song mixed up with another shows.
class HostileNamesTest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        for (qsizetype i = 0; i < names.size(); ++i)
            WriteBytes(folder.File(names[i]), TaggedSong(Title(names[i])));
        PlayerFixture::SetUp();
    }
    QString Title(const QString& name) const
    {
        return QStringLiteral("song %1").arg(names.indexOf(name));
    }
    QString MusicFolder() const override { return folder.Path(); }

    // The audio before the tag, where the song begins.
    bool AudioKept(const QString& path) const
    {
        return ReadBytes(path).left(ShortSong().size()) == ShortSong();
    }

    test::TempFolder folder;
    const QStringList names = HostileNames();
};

// Letter case aside, stray bytes and all: QString::toLower would turn every stray byte
// into U+FFFD and make the look-alikes one.
bool SameIgnoringCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && (StrayByteAt(a, i) >= 0 || a[i].toLower() != b[i].toLower()))
            return false;
    }
    return true;
}

TEST_F(HostileNamesTest, ListedPlayedTaggedAndRenamed)
{
    Start();
    FileListBox& list = *PlayerForm().File1;
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QStringList listed = Entries(list);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, sorted);

    for (int i = 0; i < list.ListCount(); ++i) {
        const QString name = list.List(i);
        SCOPED_TRACE(FileNameBytes(name).toStdString());
        list.SetListIndex(i);
        emit list.DblClick();
        EXPECT_EQ(Playing(), name);
        Controller().StopCommand();

        const QString path = Controller().SongPath(name);
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(info.Title(), Title(name));
        info.SetTitle(QStringLiteral("Mp3Info %1").arg(i));
        EXPECT_TRUE(info.WriteTag());
        info.SetFileName(path);
        EXPECT_EQ(info.Title(), QStringLiteral("Mp3Info %1").arg(i));

        QByteArray output;
        EXPECT_EQ(RunTool({"tag", "--title", "Tool", "--", FileNameBytes(path)}, &output), 0)
            << output.toStdString();
        info.SetFileName(path);
        EXPECT_EQ(info.Title(), QStringLiteral("Tool"));

        const QString renamed = folder.File(QStringLiteral("renamed ") + name);
        EXPECT_TRUE(ShellRenameFile(path, renamed));
        EXPECT_TRUE(test::Exists(renamed));
        EXPECT_TRUE(ShellRenameFile(renamed, path));
        EXPECT_TRUE(AudioKept(path));
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();

    // The tool names each file by its bytes: a look-alike is never the file written.
    const QString one = folder.File(FileNameText("a\xE9.mp3"));
    const QString two = folder.File(FileNameText("a\xE8.mp3"));
    const QString spelled = folder.File(QStringLiteral("bad \uFFFD\uFFFD name.mp3"));
    const QByteArray twoBytes = ReadBytes(two);
    const QByteArray spelledBytes = ReadBytes(spelled);
    QByteArray output;
    EXPECT_EQ(RunTool({"tag", "--title", "Only one", FileNameBytes(one)}, &output), 0);
    EXPECT_EQ(RunTool({"tag", "--title", "Stray", FileNameBytes(folder.File(names[11]))}, &output),
              0);
    EXPECT_EQ(ReadBytes(two), twoBytes);
    EXPECT_EQ(ReadBytes(spelled), spelledBytes);
    Mp3Info info;
    info.SetFileName(one);
    EXPECT_EQ(info.Title(), QStringLiteral("Only one"));
    // It prints such a name with the stray bytes escaped.
    output.clear();
    EXPECT_EQ(RunTool({"info", FileNameBytes(one), FileNameBytes(two)}, &output), 0);
    EXPECT_TRUE(output.contains("Path=" + FileNameBytes(folder.Path()) + "/a\\xE9.mp3\n"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("Path=" + FileNameBytes(folder.Path()) + "/a\\xE8.mp3\n"))
        << output.toStdString();

    // A song with a "%" in its name, and one whose name is not UTF-8, go to the trash,
    // which keeps each one's exact name.
    for (const QString& name : {names[3], names[11]}) {
        const QString path = Controller().SongPath(name);
        boxes.QueueAnswer(MsgResult::Yes);
        ASSERT_TRUE(ShellDeleteFile(path));
        EXPECT_FALSE(test::Exists(path));
        const QString info = qEnvironmentVariable("XDG_DATA_HOME") +
                             QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
        const QByteArray text = ReadBytes(info);
        const qsizetype at = text.indexOf("Path=");
        ASSERT_GE(at, 0) << text.toStdString();
        const QByteArray stored = text.mid(at + 5, text.indexOf('\n', at) - at - 5);
        EXPECT_EQ(QByteArray::fromPercentEncoding(stored), FileNameBytes(path));
    }
}

// Every window that takes a song's name: the tag editor tags it, the name tools rename
// and move it, the play-list adds and plays it, saves and loads it, the song search finds
// and plays it. A name that is not UTF-8 takes the name the name tools propose, which is
// valid UTF-8, with one Rename; a look-alike is never touched by what is done to another.
TEST_F(HostileNamesTest, TaggedRenamedMovedAddedAndFoundThroughTheWindows)
{
    const test::TempFolder elsewhere;
    // A name with a line break fits every window but the play-list, which keeps one name
    // a line: it refuses that one with a message.
    const QString lineBreak = QStringLiteral("line\nbreak.mp3");
    WriteBytes(folder.File(lineBreak), TaggedSong(lineBreak));
    Start();
    QStringList all = names;
    all << lineBreak;
    boxes.defaultAnswer = MsgResult::Yes; // every move is confirmed
    QMap<QString, QByteArray> contents;
    for (const QString& name : all)
        contents.insert(name, ReadBytes(folder.File(name)));
    // Every other song is as it was, before each step changes one.
    const auto othersKept = [&](const QString& changed) {
        for (const QString& other : all) {
            if (other != changed && ReadBytes(folder.File(other)) != contents.value(other))
                return false;
        }
        return true;
    };

    FormatMp3& tools = app->NameTools().Get();
    tools.show();
    Playlist& playlist = app->PlaylistWindow();
    SongSearch& search = app->SongSearchWindow().Get();
    FileListBox& songs = *PlayerForm().File1;
    for (const QString& name : all) {
        SCOPED_TRACE(FileNameBytes(name).toStdString());
        const QString path = folder.File(name);

        // The tag editor, opened on the song by a click in the name tools' list.
        test::Form(tools).File1->SetPath(folder.Path());
        const int entry = static_cast<int>(Entries(*test::Form(tools).File1).indexOf(name));
        ASSERT_GE(entry, 0);
        test::Form(tools).File1->SetListIndex(entry);
        TagEdit& editor = app->TagEditor().Get();
        ASSERT_EQ(editor.SongPath(), path);
        editor.cmdRemoveClick();
        editor.cmdAddClick();
        test::Form(editor).Title->setText(QStringLiteral("Tagged"));
        editor.cmdSaveClick();
        const std::optional<EditorTag> tag = ReadEditorTag(path);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->Title, QStringLiteral("Tagged"));
        EXPECT_TRUE(AudioKept(path));
        EXPECT_TRUE(othersKept(name));
        contents.insert(name, ReadBytes(path));

        if (HasStrayBytes(name)) {
            // One Rename gives the proposed name, all of it UTF-8; back by the shell.
            test::Form(tools).File1->SetListIndex(entry);
            const QString proposed = test::Form(tools).Text1->Text();
            EXPECT_FALSE(HasStrayBytes(proposed));
            EXPECT_FALSE(proposed.contains(QChar(0xFFFD))) << proposed.toStdString();
            tools.RenameCommand();
            EXPECT_FALSE(test::Exists(path));
            EXPECT_EQ(ReadBytes(folder.File(proposed)), contents.value(name));
            EXPECT_TRUE(ShellRenameFile(folder.File(proposed), path));
        } else {
            // Renamed there and back.
            test::Form(tools).Text1->SetText(QStringLiteral("renamed ") + name);
            tools.RenameCommand();
            EXPECT_TRUE(test::Exists(folder.File(QStringLiteral("renamed ") + name)));
            const int renamed = static_cast<int>(
                Entries(*test::Form(tools).File1).indexOf(QStringLiteral("renamed ") + name));
            ASSERT_GE(renamed, 0);
            test::Form(tools).File1->SetListIndex(renamed);
            test::Form(tools).Text1->SetText(name);
            tools.RenameCommand();
        }
        ASSERT_TRUE(test::Exists(path));
        EXPECT_TRUE(othersKept(name));

        // Moved to another folder and back.
        test::Form(tools).HoverName = name;
        boxes.QueueFolder(elsewhere.Path());
        tools.MoveCommand();
        EXPECT_FALSE(test::Exists(path));
        EXPECT_TRUE(test::Exists(elsewhere.File(name)));
        test::Form(tools).File1->SetPath(elsewhere.Path());
        test::Form(tools).HoverName = name;
        boxes.QueueFolder(folder.Path());
        tools.MoveCommand();
        ASSERT_TRUE(test::Exists(path));
        EXPECT_EQ(ReadBytes(path), contents.value(name));
        EXPECT_TRUE(othersKept(name));

        // Added to the play-list from the player's list, and played from there.
        songs.Refresh();
        const int listed = static_cast<int>(Entries(songs).indexOf(name));
        ASSERT_GE(listed, 0);
        songs.SetListIndex(listed);
        const int before = test::Form(playlist).List1->ListCount();
        const qsizetype boxesBefore = boxes.boxes.size();
        QTest::keyClick(&songs, Qt::Key_Space);
        if (name == lineBreak) {
            EXPECT_EQ(test::Form(playlist).List1->ListCount(), before);
            ASSERT_EQ(boxes.boxes.size(), boxesBefore + 1);
            EXPECT_TRUE(boxes.boxes.back().text.contains(QStringLiteral("line break")));
            boxes.boxes.pop_back();
        } else {
            ASSERT_EQ(test::Form(playlist).List1->ListCount(), before + 1);
            test::Form(playlist).List1->SetListIndex(before);
            playlist.PlaySelected();
            EXPECT_EQ(Playing(), name);
            Controller().StopCommand();
        }

        // Found by the song search, by the name (its last line) as it is shown, in other
        // letters, among the songs that show alike; each of those plays itself.
        const QString typed = DisplayName(name.section(QLatin1Char('\n'), -1)).toUpper();
        test::Form(search).Text1->SetText(typed);
        QStringList alike;
        for (const QString& other : all) {
            if (DisplayName(other).toLower().contains(typed.toLower()))
                alike << other;
        }
        ASSERT_EQ(test::Form(search).List1->ListCount(), alike.size());
        for (int r = 0; r < test::Form(search).List1->ListCount(); ++r) {
            const QString result = test::Form(search).List1->List(r);
            const auto found = std::find_if(alike.begin(), alike.end(), [&](const QString& a) {
                return SameIgnoringCase(a, result);
            });
            ASSERT_NE(found, alike.end()) << FileNameBytes(result).toStdString();
            test::Form(search).List1->SetListIndex(r);
            emit test::Form(search).List1->DblClick();
            EXPECT_TRUE(SameIgnoringCase(Playing(), *found))
                << FileNameBytes(Playing()).toStdString();
            Controller().StopCommand();
        }
    }
    // Nothing was refused but the line break: every other box was a move's question.
    for (const MessageRequest& box : boxes.boxes)
        EXPECT_EQ(box.title, QStringLiteral("Mp3 Mover")) << box.text.toStdString();

    // The play-list keeps every name by its bytes through a save and a load.
    QStringList added;
    for (int i = 0; i < test::Form(playlist).List1->ListCount(); ++i)
        added << test::Form(playlist).List1->List(i);
    playlist.SaveCommand();
    const QByteArray stored = ReadBytes(PlayListFile());
    for (const test::OddName& odd : test::NamesNotUtf8())
        EXPECT_TRUE(stored.contains("\r\n" + odd.bytes.chopped(4) + "\r\n")) << odd.kind;
    playlist.ClearCommand();
    playlist.LoadCommand();
    QStringList loaded;
    for (int i = 0; i < test::Form(playlist).List1->ListCount(); ++i)
        loaded << test::Form(playlist).List1->List(i);
    EXPECT_EQ(loaded, added);

    test::Form(tools).File1->SetPath(folder.Path());
    EXPECT_EQ(test::Form(tools).File1->ListCount(), static_cast<int>(all.size()));
    EXPECT_EQ(QDir(elsewhere.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList());
}

} // namespace
} // namespace zel
