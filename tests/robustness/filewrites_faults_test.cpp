// Every operation that writes a user's file, under every fault a desktop meets: a clear
// report (or the silence the operation keeps), the program still running, no byte of a
// song changed outside its tag, and a settings or play-list file either the old one or
// the new one. A new operation is one more row of the table below; the windows' rows act
// through the running program.

#include "app/application.h"
#include "app/toolcommand.h"
#include "base/datapaths.h"
#include "base/messages.h"
#include "base/settings.h"
#include "desktop/shellops.h"
#include "metadata/editortag.h"
#include "metadata/id3v2tag.h"
#include "metadata/mp3bytes.h"
#include "metadata/mp3info.h"
#include "playlist/liststore.h"
#include "playlist/playtimes.h"
#include "ui/controls/foldercontrols.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/formframe.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"
#include "ui/windows/tagedit.h"
#include "ui/windows/toolbar.h"

#include "support/faults.h"
#include "support/fixtures.h"
#include "support/runningapp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace zel {
namespace {

using test::ChildReport;
using test::Fault;
using test::FaultScene;
using test::Outcome;
using test::ReadBytes;

constexpr qsizetype TagSize = 128;
const QString Song = QStringLiteral("song.mp3");
const QByteArray NewTitle = "New Title";

// The program's answer to its question, given while another program may strike.
class AnsweringService : public MessageRecorder {
public:
    explicit AnsweringService(std::function<void()> whileAsked)
        : whileAsked_(std::move(whileAsked))
    {}
    MsgResult Show(const MessageRequest& request) override
    {
        const MsgResult answer = MessageRecorder::Show(request);
        if (request.buttons != MsgButtons::Ok && whileAsked_)
            std::exchange(whileAsked_, nullptr)();
        return answer;
    }

private:
    std::function<void()> whileAsked_;
};

struct WriteCase {
    const char* name; // a test name: letters and digits only
    // Puts the target into the scene, with what replaces it and the room on the disk.
    std::function<void(FaultScene&)> arrange;
    test::Operation act;
    test::Outcomes outcomes;
    // Checks what the operation left, for the fault and the outcome it must have had.
    std::function<void(const FaultScene&, Fault, Outcome, const ChildReport&)> check;
    // The name of the scene's folder: the settings files' own for their writes.
    QString folder = QStringLiteral("music");
};

QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

// The folder holds the neighbour and these names, and no stray file.
void ExpectNames(const FaultScene& scene, QStringList names)
{
    names << FaultScene::NeighbourName();
    EXPECT_EQ(scene.Names(), Sorted(names));
}

void ExpectResult(const ChildReport& report, Outcome outcome)
{
    EXPECT_EQ(report.Value(QStringLiteral("result")),
              outcome == Outcome::Done ? QStringLiteral("1") : QStringLiteral("0"));
}

// A refusal shows one error box, after the question where there is one, naming the song.
void ExpectErrorBox(const ChildReport& report, const QString& title, int questions = 0)
{
    const QStringList boxes = report.Values(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), questions + 1) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxes.last().startsWith(title + QLatin1Char('|'))) << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(QLatin1Char('"') + Song + QLatin1Char('"')))
        << boxes.last().toStdString();
}

// The song as it was, or gone where it went before the operation acted.
void ExpectSongKept(const FaultScene& scene, Fault fault)
{
    EXPECT_EQ(QFile::exists(scene.target), scene.TargetExistsBefore(fault));
    if (scene.TargetExistsBefore(fault)) {
        EXPECT_EQ(ReadBytes(scene.target), scene.TargetBefore(fault));
    }
}

// The faults that stop each kind of write; the others leave it to do its work.
// A tag written in place, and one that makes the song longer:
const test::Outcomes TagRefusals{{Fault::ReadOnlyFile, Outcome::Refused},
                                 {Fault::Deleted, Outcome::Refused}};
const test::Outcomes TagGrowthRefusals{{Fault::ReadOnlyFile, Outcome::Refused},
                                       {Fault::Deleted, Outcome::Refused},
                                       {Fault::DiskFull, Outcome::Refused}};
// A new name in the folder, and a copy there:
const test::Outcomes RenameRefusals{{Fault::ReadOnlyFolder, Outcome::Refused},
                                    {Fault::Deleted, Outcome::Refused}};
const test::Outcomes CopyRefusals{{Fault::ReadOnlyFolder, Outcome::Refused},
                                  {Fault::Deleted, Outcome::Refused},
                                  {Fault::DiskFull, Outcome::Refused}};
// A settings or play-list file written anew beside the old one:
const test::Outcomes SaveRefusals{{Fault::ReadOnlyFile, Outcome::Refused},
                                  {Fault::ReadOnlyFolder, Outcome::Refused},
                                  {Fault::DiskFull, Outcome::Refused}};

// The folder holds the target under its name where it was there before the operation
// acted, or where the operation `made` it; and no other file of the operation's.
void ExpectTargetName(const FaultScene& scene, Fault fault, const QString& name, bool made = false)
{
    ExpectNames(scene, scene.TargetExistsBefore(fault) || made ? QStringList{name} : QStringList{});
}

// After a refusal: the song and its folder as they were.
void ExpectFolderKept(const FaultScene& scene, Fault fault)
{
    ExpectSongKept(scene, fault);
    ExpectTargetName(scene, fault, Song);
}

// The song renamed to "renamed.mp3", or a refusal that names it and keeps it.
void CheckRenamed(const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report)
{
    if (outcome == Outcome::Refused) {
        ExpectErrorBox(report, QStringLiteral("Error Renaming File"));
        ExpectFolderKept(scene, fault);
        return;
    }
    EXPECT_FALSE(report.Contains(QStringLiteral("box")));
    ExpectNames(scene, {QStringLiteral("renamed.mp3")});
    EXPECT_EQ(ReadBytes(scene.File(QStringLiteral("renamed.mp3"))), scene.TargetBefore(fault));
}

void ArrangeSong(FaultScene& scene, bool tagged)
{
    const QByteArray bytes = test::SongBytes(20000, 1, tagged);
    scene.target = scene.Add(Song, bytes);
    scene.replacement = test::SongBytes(15000, 2, tagged);
    // A tag fits only where it is written in place.
    scene.room = bytes.size() + 60;
}

// An APEv2 tag (header-less: its items, then its footer) as other taggers put it before
// the ID3v1 tag.
QByteArray ApeBlock()
{
    const QByteArray item = QByteArray("\x05\0\0\0\0\0\0\0Title\0Words", 19);
    QByteArray footer = "APETAGEX";
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    footer +=
        le32(2000) + le32(quint32(item.size() + 32)) + le32(1) + le32(0) + QByteArray(8, '\0');
    return item + footer;
}

// The ID3v1 tag written with the new title, and whether the write said it was done.
ChildReport WriteTitleTag(FaultScene& scene, const test::Between& between)
{
    Mp3Info info;
    info.SetFileName(scene.target);
    info.SetTitle(QString::fromLatin1(NewTitle));
    between();
    ChildReport report;
    report.Add(QStringLiteral("result"), info.WriteTag());
    return report;
}

// The ID3v1 tag cleared, and whether the clear said it was done.
ChildReport ClearTheTag(FaultScene& scene, const test::Between& between)
{
    Mp3Info info;
    info.SetFileName(scene.target);
    between();
    ChildReport report;
    report.Add(QStringLiteral("result"), info.ClearTag());
    return report;
}

void ArrangeSongToRename(FaultScene& scene)
{
    ArrangeSong(scene, true);
    scene.room = 0; // a rename needs no room
}

// Room on the disk for half the song's copy.
void ArrangeSongToCopy(FaultScene& scene)
{
    ArrangeSong(scene, true);
    scene.room = 20000 / 2;
}

// A file operation of the desktop's, run once the faults have struck: its result and
// each box it showed.
ChildReport ShellOperation(const test::Between& between, const std::function<bool()>& operation)
{
    between();
    MessageRecorder boxes;
    ScopedMessageService scope(boxes);
    ChildReport report;
    report.Add(QStringLiteral("result"), operation());
    test::AddBoxes(report, boxes);
    return report;
}

// `zelmp3-tool tag SONG --title NewTitle`, with its status and what it told.
ChildReport ToolTagTitle(FaultScene& scene, const test::Between& between)
{
    between();
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int status = RunToolCommand({QStringLiteral("tag"), scene.target,
                                       QStringLiteral("--title"), QString::fromLatin1(NewTitle)},
                                      outStream, errStream);
    errStream.flush();
    ChildReport report;
    report.Add(QStringLiteral("status"), QString::number(status));
    report.Add(QStringLiteral("err"), err);
    return report;
}

// A song behind an ID3v2 tag with `padding` bytes of room, and an ID3v1 tag.
void ArrangeSongWithId3v2(FaultScene& scene, int padding)
{
    const QByteArray bytes = test::SongWithId3v2Bytes(20000, 1, padding);
    scene.target = scene.Add(Song, bytes);
    scene.replacement = test::SongBytes(15000, 2, true);
    scene.room = bytes.size() + 60;
}

// A tag write: every byte before the tag's place as it was, and the new tag there.
void CheckTagWrite(const FaultScene& scene, Fault fault, Outcome outcome, bool hadTag)
{
    if (outcome == Outcome::Refused) {
        ExpectSongKept(scene, fault);
        return;
    }
    const QByteArray before = scene.TargetBefore(fault);
    const QByteArray after = ReadBytes(scene.target);
    const qsizetype audio = hadTag ? before.size() - TagSize : before.size();
    ASSERT_EQ(after.size(), audio + TagSize);
    EXPECT_EQ(after.left(audio), before.left(audio));
    EXPECT_EQ(after.mid(audio, 3 + 30), "TAG" + NewTitle.leftJustified(30, ' '));
}

// ---- the windows' writes ----------------------------------------------------------------

// The program the windows' rows act through, started once for the test program: every
// child process inherits it running, as the user's program runs when they act.
std::unique_ptr<Application> program;

void StartProgram()
{
    program = test::StartProgramInEmptyFolder();
}

Application& Program()
{
    return *program;
}

// The tag editor open on the song, as the name tools window opens it.
TagEdit& OpenTagEditor(const QString& song)
{
    Program().ChooseSong(song);
    TagEdit& editor = Program().TagEditor().Get();
    editor.show();
    return editor;
}

// What the editor shows right after its command, and once it has read the song again
// (its "Cancel"): the program goes on working, and agrees with the file.
void AddEditorState(ChildReport& report, TagEdit& editor)
{
    report.Add(QStringLiteral("shows-tag"), test::Form(editor).frmID3->isVisible());
    report.Add(QStringLiteral("caption"), editor.windowTitle());
    editor.cmdCancelClick();
    report.Add(QStringLiteral("reread-shows-tag"), test::Form(editor).frmID3->isVisible());
}

void ExpectEditorAgreesWithTheFile(const FaultScene& scene, const ChildReport& report)
{
    EXPECT_EQ(report.Value(QStringLiteral("caption")), QString::fromLatin1(TagEdit::Caption));
    if (QFile::exists(scene.target)) {
        EXPECT_EQ(report.Value(QStringLiteral("reread-shows-tag")) == QStringLiteral("1"),
                  ReadEditorTag(scene.target).has_value());
    }
}

// A tag operation that failed: one box with the program's title, naming the cause and
// the song.
void ExpectEditorFailureBox(const FaultScene& scene, const ChildReport& report, Fault fault)
{
    const QStringList boxes = report.Values(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    const QString cause = fault == Fault::ReadOnlyFile || fault == Fault::ReadOnlyFolder
                              ? QStringLiteral("Permission denied")
                          : fault == Fault::Deleted ? QStringLiteral("File not found")
                                                    : QStringLiteral("Disk full");
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("ZEL Mp3|ZEL Mp3 - ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(
        boxes[0].endsWith(QStringLiteral(" - ") + cause + QStringLiteral(": ") + scene.target))
        << boxes[0].toStdString();
}

// The tag the editor shows for a song of test::SongBytes, with the title edited.
EditorTag EditedTag()
{
    EditorTag tag;
    tag.Title = QString::fromLatin1(NewTitle);
    tag.Artist = QStringLiteral("Artist");
    tag.Album = QStringLiteral("Album");
    tag.Year = QStringLiteral("1999");
    tag.Comment = QStringLiteral("Comment");
    tag.Genre = 17;
    return tag;
}

// The tag editor's "Save" of the song with the title edited.
ChildReport EditorSaveTitle(FaultScene& scene, const test::Between& between)
{
    MessageRecorder boxes;
    ScopedMessageService scope(boxes);
    TagEdit& editor = OpenTagEditor(scene.target);
    test::Form(editor).Title->setText(QString::fromLatin1(NewTitle));
    between();
    editor.cmdSaveClick();
    ChildReport report;
    test::AddBoxes(report, boxes);
    AddEditorState(report, editor);
    return report;
}

// The name tools window on the music folder.
FormatMp3& OpenNameTools(const FaultScene& scene)
{
    FormatMp3& tools = Program().NameTools().Get();
    tools.show();
    test::Form(tools).File1->SetPath(scene.Folder());
    return tools;
}

void AddListed(ChildReport& report, const FileListBox& list)
{
    for (int i = 0; i < list.ListCount(); ++i)
        report.Add(QStringLiteral("listed"), list.List(i));
}

// After its command the name tools list shows the folder as it is.
void ExpectListShowsTheFolder(const FaultScene& scene, const ChildReport& report)
{
    QStringList songs = scene.Names().filter(QRegularExpression(QStringLiteral("\\.mp3$")));
    QStringList listed = report.Values(QStringLiteral("listed"));
    songs.sort();
    listed.sort();
    EXPECT_EQ(listed, songs);
}

// The play-list as the window shows it before a save, and the pair of files it replaces.
const QStringList SavedNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
const QStringList SavedTimes{QStringLiteral("3:07"), QStringLiteral("12:45"),
                             QStringLiteral("1:02:03")};
const QByteArray OldNames = "Old One\r\nOld Two\r\n";
const QByteArray OldTimes = "4:00\r\n5:00\r\n";
const QString NamesFile = QStringLiteral("PlayList.zel");
const QString TimesFile = QStringLiteral("PlayTimes.zel");

QByteArray ListBytes(const QStringList& entries)
{
    QByteArray bytes;
    for (const QString& entry : entries)
        bytes += entry.toUtf8() + "\r\n";
    return bytes;
}

void ArrangePlayList(FaultScene& scene)
{
    scene.target = scene.Add(NamesFile, OldNames);
    scene.Add(TimesFile, OldTimes);
    scene.replacement = "Other\r\n";
    // Room for the new names but not for the new times.
    scene.room = ListBytes(SavedNames).size() + 6;
}

// The child acts on the files of the scene's folder, as the program's own.
void UseSceneAsDataFolder(const FaultScene& scene)
{
    qputenv("ZELMP3_HOME", QFile::encodeName(scene.Base()));
}

void FillPlayList()
{
    Playlist& window = Program().PlaylistWindow();
    window.ClearCommand();
    for (qsizetype i = 0; i < SavedNames.size(); ++i)
        test::Form(window).Entries.Add(SavedNames[i], *PlayTimeSeconds(SavedTimes[i]));
}

// Names and times stay paired: both files the new ones, or both the old ones.
void ExpectPlayListPair(const FaultScene& scene, Fault fault, Outcome outcome,
                        const QStringList& others = {})
{
    const QString times = scene.File(TimesFile);
    if (outcome == Outcome::Done) {
        EXPECT_EQ(ReadBytes(scene.target), ListBytes(SavedNames));
        EXPECT_EQ(ReadBytes(times), ListBytes(SavedTimes));
    } else {
        ExpectSongKept(scene, fault);
        EXPECT_EQ(ReadBytes(times), OldTimes);
    }
    QStringList names = others;
    names << TimesFile;
    if (scene.TargetExistsBefore(fault) || outcome == Outcome::Done)
        names << NamesFile;
    ExpectNames(scene, names);
}

// The scene of the settings files' writes is the data folder: Base() with its "Setting
// Files".
const QString SettingFiles = QStringLiteral("Setting Files");

const QByteArray OldSettings = "[VorbyMp3]\nMP3PATH=/music/old\nVOLUME=-100\n";
const QByteArray OtherSettings = "[VorbyMp3]\nMP3PATH=/music/other\nTOOLTIPDATA=1\n";

void ArrangeSettings(FaultScene& scene)
{
    scene.target = scene.Add(QStringLiteral("Settings.Zel"), OldSettings);
    scene.replacement = OtherSettings;
    scene.room = 8;
}

// A settings write: silent, and the file the old one or the one the write makes of the
// file it found.
void ExpectSettings(const FaultScene& scene, Fault fault, Outcome outcome,
                    const ChildReport& report, const std::function<QByteArray(QByteArray)>& write)
{
    EXPECT_FALSE(report.Contains(QStringLiteral("box")))
        << report.Values(QStringLiteral("box")).join(QLatin1Char('\n')).toStdString();
    ExpectTargetName(scene, fault, QStringLiteral("Settings.Zel"), outcome == Outcome::Done);
    if (outcome == Outcome::Refused) {
        ExpectSongKept(scene, fault);
        return;
    }
    const QByteArray found =
        fault == Fault::Deleted ? QByteArray("[VorbyMp3]\n") : scene.TargetBefore(fault);
    EXPECT_EQ(ReadBytes(scene.target), write(found));
}

// Sets a key of the settings text the way the settings writer does: in place, or at the
// end of the section.
QByteArray WithKey(QByteArray settings, const QByteArray& key, const QByteArray& value)
{
    const QByteArray line = key + '=';
    const qsizetype at = settings.indexOf('\n' + line);
    if (at < 0)
        return settings + line + value + '\n';
    const qsizetype end = settings.indexOf('\n', at + 1);
    return settings.replace(at + 1, end - at - 1, line + value);
}

std::vector<WriteCase> WindowCases()
{
    std::vector<WriteCase> cases;

    cases.push_back({
        "TagEditorSave",
        [](FaultScene& scene) { ArrangeSong(scene, true); },
        EditorSaveTitle,
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectEditorAgreesWithTheFile(scene, report);
            EXPECT_EQ(report.Value(QStringLiteral("shows-tag")), QStringLiteral("1"));
            if (outcome == Outcome::Refused) {
                ExpectEditorFailureBox(scene, report, fault);
                ExpectSongKept(scene, fault);
                return;
            }
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            const QByteArray before = scene.TargetBefore(fault);
            const qsizetype audio = before.size() - TagSize;
            EXPECT_EQ(ReadBytes(scene.target), before.left(audio) + EditorTagBytes(EditedTag()));
            ExpectNames(scene, {Song});
        },
    });

    // A title longer than the ID3v2 tag's room: the song is written anew beside itself.
    cases.push_back({
        "TagEditorSaveGrowingId3v2",
        [](FaultScene& scene) { ArrangeSongWithId3v2(scene, 0); },
        EditorSaveTitle,
        // A folder that takes no new file: the song is written anew in its own place.
        TagGrowthRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectEditorAgreesWithTheFile(scene, report);
            if (outcome == Outcome::Refused) {
                ExpectEditorFailureBox(scene, report, fault);
                ExpectFolderKept(scene, fault);
                return;
            }
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            ExpectNames(scene, {Song});
            const QByteArray before = scene.TargetBefore(fault);
            const QByteArray after = ReadBytes(scene.target);
            ASSERT_GE(after.size(), TagSize);
            EXPECT_EQ(after.right(TagSize), EditorTagBytes(EditedTag()));
            if (fault == Fault::Replaced) {
                EXPECT_EQ(after.left(after.size() - TagSize), before.left(before.size() - TagSize));
                return;
            }
            // The new tag, then the audio as it was.
            const std::optional<Id3v2Fields> fields = ReadId3v2Fields(scene.target);
            ASSERT_TRUE(fields);
            EXPECT_EQ(fields->Title, QString::fromLatin1(NewTitle));
            const QByteArray audio = test::SongBytes(20000, 1, false);
            EXPECT_EQ(after.mid(after.size() - TagSize - audio.size(), audio.size()), audio);
        },
    });

    cases.push_back({
        "TagEditorAdd",
        [](FaultScene& scene) { ArrangeSong(scene, false); },
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            TagEdit& editor = OpenTagEditor(scene.target);
            between();
            editor.cmdAddClick();
            ChildReport report;
            test::AddBoxes(report, boxes);
            report.Add(QStringLiteral("comment"), test::Form(editor).Comment->text());
            AddEditorState(report, editor);
            return report;
        },
        TagGrowthRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectEditorAgreesWithTheFile(scene, report);
            if (outcome == Outcome::Refused) {
                ExpectEditorFailureBox(scene, report, fault);
                EXPECT_EQ(report.Value(QStringLiteral("shows-tag")), QStringLiteral("0"));
                ExpectSongKept(scene, fault);
                return;
            }
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            EXPECT_EQ(report.Value(QStringLiteral("shows-tag")), QStringLiteral("1"));
            EXPECT_EQ(report.Value(QStringLiteral("comment")),
                      QStringLiteral("Tagged With ZEL Mp3"));
            EXPECT_EQ(ReadBytes(scene.target), scene.TargetBefore(fault) + EmptyTagBytes());
            ExpectNames(scene, {Song});
        },
    });

    cases.push_back({
        "TagEditorRemove",
        [](FaultScene& scene) { ArrangeSong(scene, true); },
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            TagEdit& editor = OpenTagEditor(scene.target);
            between();
            editor.cmdRemoveClick();
            ChildReport report;
            test::AddBoxes(report, boxes);
            AddEditorState(report, editor);
            return report;
        },
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectEditorAgreesWithTheFile(scene, report);
            if (outcome == Outcome::Refused) {
                ExpectEditorFailureBox(scene, report, fault);
                EXPECT_EQ(report.Value(QStringLiteral("shows-tag")), QStringLiteral("1"));
                ExpectSongKept(scene, fault);
                return;
            }
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            EXPECT_EQ(report.Value(QStringLiteral("shows-tag")), QStringLiteral("0"));
            const QByteArray before = scene.TargetBefore(fault);
            EXPECT_EQ(ReadBytes(scene.target), before.left(before.size() - TagSize));
            ExpectNames(scene, {Song});
        },
    });

    cases.push_back({
        "NameToolsRename",
        ArrangeSongToRename,
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            FormatMp3& tools = OpenNameTools(scene);
            for (int i = 0; i < test::Form(tools).File1->ListCount(); ++i) {
                if (test::Form(tools).File1->List(i) == Song)
                    test::Form(tools).File1->SetListIndex(i); // the tag editor opens on it too
            }
            test::Form(tools).Text1->SetText(QStringLiteral("renamed.mp3"));
            between();
            tools.RenameCommand();
            ChildReport report;
            test::AddBoxes(report, boxes);
            AddListed(report, *test::Form(tools).File1);
            return report;
        },
        RenameRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectListShowsTheFolder(scene, report);
            CheckRenamed(scene, fault, outcome, report);
        },
    });

    // Copy, then delete: a copy that fails keeps the song, a song that cannot be taken
    // away afterwards stays in both places, with a message that says so.
    cases.push_back({
        "NameToolsMove",
        [](FaultScene& scene) {
            ArrangeSongToCopy(scene);
            scene.AddFolder(QStringLiteral("elsewhere"));
        },
        [](FaultScene& scene, const test::Between& between) {
            // The faults strike while the question is open.
            AnsweringService boxes(between);
            boxes.QueueFolder(scene.Base() + QStringLiteral("/elsewhere"));
            boxes.QueueAnswer(MsgResult::Yes);
            ScopedMessageService scope(boxes);
            FormatMp3& tools = OpenNameTools(scene);
            test::Form(tools).HoverName = Song; // the song under the pointer as the menu opened
            tools.MoveCommand();
            ChildReport report;
            test::AddBoxes(report, boxes);
            AddListed(report, *test::Form(tools).File1);
            return report;
        },
        CopyRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            const QString elsewhere = scene.Base() + QStringLiteral("/elsewhere");
            ExpectListShowsTheFolder(scene, report);
            const QStringList boxes = report.Values(QStringLiteral("box"));
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_EQ(boxes.first(), QStringLiteral("Mp3 Mover|Move ") + Song +
                                         QStringLiteral(" To ") + elsewhere + QLatin1Char('?'));
            if (outcome == Outcome::Done) {
                EXPECT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
                ExpectNames(scene, {});
                EXPECT_EQ(FaultScene::Names(elsewhere), QStringList{Song});
                EXPECT_EQ(ReadBytes(elsewhere + QLatin1Char('/') + Song),
                          scene.TargetBefore(fault));
                return;
            }
            ExpectFolderKept(scene, fault);
            if (fault == Fault::ReadOnlyFolder) {
                // Copied, and the song could not be taken away: both stay, and the user
                // is told where.
                EXPECT_EQ(FaultScene::Names(elsewhere), QStringList{Song});
                EXPECT_EQ(ReadBytes(elsewhere + QLatin1Char('/') + Song),
                          scene.TargetBefore(fault));
                ASSERT_EQ(boxes.size(), 2) << boxes.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(boxes[1].startsWith(
                    QStringLiteral("Sorry,|") + Song +
                    QStringLiteral(": copied, but the original could not be removed")))
                    << boxes[1].toStdString();
                return;
            }
            EXPECT_EQ(FaultScene::Names(elsewhere), QStringList());
            EXPECT_EQ(boxes.last(), QStringLiteral("Sorry,|Error Moving"));
            // A copy that fails says why before the move says it failed.
            EXPECT_EQ(boxes.size(), fault == Fault::DiskFull ? 3 : 2)
                << boxes.join(QLatin1Char('\n')).toStdString();
            if (fault == Fault::DiskFull) {
                EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Error Copying File|")))
                    << boxes[1].toStdString();
            }
        },
    });

    cases.push_back({
        "PlayListWindowSave",
        ArrangePlayList,
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            UseSceneAsDataFolder(scene);
            FillPlayList();
            between();
            Program().PlaylistWindow().SaveCommand();
            ChildReport report;
            test::AddBoxes(report, boxes);
            return report;
        },
        SaveRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            ExpectPlayListPair(scene, fault, outcome);
        },
        SettingFiles,
    });

    cases.push_back({
        "ExitSave",
        [](FaultScene& scene) {
            ArrangePlayList(scene);
            scene.Add(QStringLiteral("Settings.Zel"), OldSettings);
        },
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            UseSceneAsDataFolder(scene);
            FillPlayList();
            Mp3Frm& player = Program().PlayerWindow();
            ChildReport report;
            report.Add(QStringLiteral("folder"), Program().Controller().Folder());
            report.Add(QStringLiteral("volume"), QString::number(Program().Controller().Volume()));
            between();
            player.ExitCommand();
            test::AddBoxes(report, boxes);
            report.Add(QStringLiteral("quitting"), Program().Quitting());
            return report;
        },
        SaveRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            EXPECT_EQ(report.Value(QStringLiteral("quitting")), QStringLiteral("1"));
            ExpectPlayListPair(scene, fault, outcome, {QStringLiteral("Settings.Zel")});
            // The settings, written first, are the old ones or the new ones.
            const QByteArray saved = WithKey(
                WithKey(OldSettings, "MP3PATH", report.Value(QStringLiteral("folder")).toUtf8()),
                "VOLUME", report.Value(QStringLiteral("volume")).toUtf8());
            const QByteArray settings = ReadBytes(scene.File(QStringLiteral("Settings.Zel")));
            EXPECT_TRUE(settings == OldSettings || settings == saved) << settings.toStdString();
            if (outcome == Outcome::Done) {
                EXPECT_EQ(settings, saved);
            }
        },
        SettingFiles,
    });

    cases.push_back({
        "FolderChooserSetPath",
        [](FaultScene& scene) {
            ArrangeSettings(scene);
            scene.AddFolder(QStringLiteral("new music"));
        },
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            UseSceneAsDataFolder(scene);
            ToolBar& chooser = Program().FolderChooser().Get();
            test::Form(chooser).Dir1->SetPath(scene.Base() + QStringLiteral("/new music"));
            between();
            chooser.SetPathCommand();
            ChildReport report;
            test::AddBoxes(report, boxes);
            report.Add(QStringLiteral("player-folder"), Program().Controller().Folder());
            return report;
        },
        SaveRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            const QString chosen = scene.Base() + QStringLiteral("/new music");
            // The player uses the folder for the rest of the run in any case.
            EXPECT_EQ(report.Value(QStringLiteral("player-folder")), chosen);
            ExpectSettings(scene, fault, outcome, report, [&](const QByteArray& found) {
                return WithKey(found, "MP3PATH", chosen.toUtf8());
            });
        },
        SettingFiles,
    });

    cases.push_back({
        "OptionsOk",
        ArrangeSettings,
        [](FaultScene& scene, const test::Between& between) {
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            UseSceneAsDataFolder(scene);
            frmOptions& options = Program().OptionsWindow();
            options.show();
            test::Form(options).Check2->SetValue(1);
            test::Form(options).Check3->SetValue(1);
            between();
            options.OkCommand();
            ChildReport report;
            test::AddBoxes(report, boxes);
            report.Add(QStringLiteral("hidden"), options.isHidden());
            return report;
        },
        SaveRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            EXPECT_EQ(report.Value(QStringLiteral("hidden")), QStringLiteral("1"));
            ExpectSettings(scene, fault, outcome, report, [](const QByteArray& found) {
                return WithKey(WithKey(found, "TOOLTIPDATA", "1"), "BROWSE4DIALOG", "1");
            });
        },
        SettingFiles,
    });
    return cases;
}

std::vector<WriteCase> Cases()
{
    const QString section = QString::fromLatin1(SettingsSection);
    std::vector<WriteCase> cases;

    for (const bool tagged : {true, false}) {
        cases.push_back({
            tagged ? "TagWriteOverATag" : "TagAppend",
            [tagged](FaultScene& scene) { ArrangeSong(scene, tagged); },
            WriteTitleTag,
            tagged ? TagRefusals : TagGrowthRefusals,
            [tagged](const FaultScene& scene, Fault fault, Outcome outcome,
                     const ChildReport& report) {
                ExpectResult(report, outcome);
                CheckTagWrite(scene, fault, outcome, tagged);
                ExpectTargetName(scene, fault, Song);
            },
        });
    }

    // Whole frames before the tag: its blanked place is found again, so the song keeps its
    // length.
    cases.push_back({
        "TagClear",
        [](FaultScene& scene) {
            scene.target = scene.Add(Song, test::Frames(40) + test::SongBytes(0, 1, true));
            scene.replacement = test::Frames(30) + test::SongBytes(0, 2, true);
            scene.room = 40 * 417 + 128 + 60;
        },
        ClearTheTag,
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            if (outcome == Outcome::Refused) {
                ExpectSongKept(scene, fault);
                return;
            }
            const QByteArray before = scene.TargetBefore(fault);
            QByteArray cleared = before;
            cleared.replace(before.size() - TagSize, TagSize - 1, QByteArray(TagSize - 1, '\0'));
            EXPECT_EQ(ReadBytes(scene.target), cleared);
        },
    });

    // An APEv2 block before the tag: blanked, the tag would hide it from every reader, so
    // it is cut off, and a tag written afterwards goes behind the block again.
    cases.push_back({
        "TagClearBeforeApe",
        [](FaultScene& scene) {
            scene.target =
                scene.Add(Song, test::Frames(40) + ApeBlock() + test::SongBytes(0, 1, true));
            scene.replacement = test::Frames(30) + ApeBlock() + test::SongBytes(0, 2, true);
            scene.room = 40 * 417 + 1000;
        },
        ClearTheTag,
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            if (outcome == Outcome::Refused) {
                ExpectSongKept(scene, fault);
                return;
            }
            const QByteArray before = scene.TargetBefore(fault);
            const QByteArray after = ReadBytes(scene.target);
            EXPECT_EQ(after, before.left(before.size() - TagSize));
            EXPECT_EQ(after.right(32).left(8), "APETAGEX");
            ExpectNames(scene, {Song});
        },
    });

    // An ID3v2 tag that cannot be read with certainty (its last frame runs past its end)
    // is left as it is, and the tool says so rather than end as if all was written.
    cases.push_back({
        "ToolTagUncertainId3v2",
        [](FaultScene& scene) {
            const QByteArray frames =
                test::TextFrame("TIT2", "Old") + test::TextFrame("TALB", "Kept");
            const QByteArray damaged =
                test::Id3v2(3, frames.left(frames.size() - 3)) + frames.right(3);
            scene.target = scene.Add(Song, damaged + test::SongBytes(20000, 1, true));
            scene.replacement = damaged + test::SongBytes(15000, 2, true);
            scene.room = 20000 + 1000;
        },
        ToolTagTitle,
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            EXPECT_EQ(report.Value(QStringLiteral("status")), QStringLiteral("1"));
            if (outcome == Outcome::Refused) {
                ExpectSongKept(scene, fault);
                return;
            }
            EXPECT_EQ(report.Value(QStringLiteral("err")),
                      QStringLiteral("zelmp3-tool: ") + scene.target +
                          QStringLiteral(": the ID3v2 tag could not be read safely; only ID3v1 "
                                         "was written\n"));
            const QByteArray before = scene.TargetBefore(fault);
            const QByteArray after = ReadBytes(scene.target);
            ASSERT_EQ(after.size(), before.size());
            EXPECT_EQ(after.left(after.size() - TagSize), before.left(before.size() - TagSize));
            EXPECT_EQ(after.mid(after.size() - TagSize, 3 + 30),
                      "TAG" + NewTitle.leftJustified(30, ' '));
            ExpectNames(scene, {Song});
        },
    });

    // The ID3v2 tag takes the new title in its padding, the ID3v1 tag in its place.
    cases.push_back({
        "ToolTagId3v2InItsRoom",
        [](FaultScene& scene) { ArrangeSongWithId3v2(scene, 200); },
        ToolTagTitle,
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            EXPECT_EQ(report.Value(QStringLiteral("status")),
                      outcome == Outcome::Done ? QStringLiteral("0") : QStringLiteral("1"));
            if (outcome == Outcome::Refused) {
                ExpectSongKept(scene, fault);
                return;
            }
            const QByteArray before = scene.TargetBefore(fault);
            const QByteArray after = ReadBytes(scene.target);
            ASSERT_EQ(after.size(), before.size());
            EXPECT_EQ(after.mid(after.size() - TagSize, 3 + 30),
                      "TAG" + NewTitle.leftJustified(30, ' '));
            if (fault != Fault::Replaced) {
                EXPECT_EQ(ReadId3v2Fields(scene.target)->Title, QString::fromLatin1(NewTitle));
                const qsizetype audio = 20000;
                EXPECT_EQ(after.mid(after.size() - TagSize - audio, audio),
                          before.mid(before.size() - TagSize - audio, audio));
            }
            ExpectNames(scene, {Song});
        },
    });

    // A blanked tag's place is used again: the song does not grow.
    cases.push_back({
        "TagWriteOverABlankedTag",
        [](FaultScene& scene) {
            const QByteArray bytes = test::Frames(40) + QByteArray(127, '\0') + char(17);
            scene.target = scene.Add(Song, bytes);
            scene.replacement = test::SongBytes(15000, 2, false);
            scene.room = bytes.size() + 60;
        },
        WriteTitleTag,
        TagRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            // The replacement has no blanked tag: it gets one behind its end.
            CheckTagWrite(scene, fault, outcome, fault != Fault::Replaced);
            ExpectTargetName(scene, fault, Song);
        },
    });

    cases.push_back({
        "ToolTagAppend",
        [](FaultScene& scene) { ArrangeSong(scene, false); },
        ToolTagTitle,
        TagGrowthRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            const QString err = report.Value(QStringLiteral("err"));
            if (outcome == Outcome::Done) {
                EXPECT_EQ(report.Value(QStringLiteral("status")), QStringLiteral("0"));
                EXPECT_EQ(err, QString());
            } else {
                EXPECT_EQ(report.Value(QStringLiteral("status")), QStringLiteral("1"));
                EXPECT_TRUE(err.startsWith(QStringLiteral("zelmp3-tool: ") + scene.target))
                    << err.toStdString();
            }
            CheckTagWrite(scene, fault, outcome, false);
        },
    });

    cases.push_back({
        "Rename",
        ArrangeSongToRename,
        [](FaultScene& scene, const test::Between& between) {
            return ShellOperation(between, [&] {
                return ShellRenameFile(scene.target, scene.File(QStringLiteral("renamed.mp3")));
            });
        },
        RenameRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            CheckRenamed(scene, fault, outcome, report);
        },
    });

    cases.push_back({
        "Copy",
        ArrangeSongToCopy,
        [](FaultScene& scene, const test::Between& between) {
            return ShellOperation(between, [&] {
                return ShellCopyFile(scene.target, scene.File(QStringLiteral("copy.mp3")));
            });
        },
        CopyRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            if (outcome == Outcome::Refused) {
                ExpectErrorBox(report, QStringLiteral("Error Copying File"));
                ExpectFolderKept(scene, fault);
                return;
            }
            ExpectSongKept(scene, fault);
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            ExpectNames(scene, {Song, QStringLiteral("copy.mp3")});
            EXPECT_EQ(ReadBytes(scene.File(QStringLiteral("copy.mp3"))), scene.TargetBefore(fault));
        },
    });

    cases.push_back({
        "DeleteToTheTrash",
        [](FaultScene& scene) {
            ArrangeSong(scene, true);
            scene.room = 0;
        },
        [](FaultScene& scene, const test::Between& between) {
            // The faults strike while the question is open.
            AnsweringService boxes(between);
            boxes.QueueAnswer(MsgResult::Yes);
            ScopedMessageService scope(boxes);
            ChildReport report;
            report.Add(QStringLiteral("result"), ShellDeleteFile(scene.target));
            test::AddBoxes(report, boxes);
            return report;
        },
        {{Fault::ReadOnlyFolder, Outcome::Refused},
         {Fault::Deleted, Outcome::Refused},
         {Fault::Replaced, Outcome::Refused},
         {Fault::DiskFull, Outcome::Refused}},
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            const QString trash = scene.DataHome() + QStringLiteral("/Trash");
            const QStringList trashed =
                QDir(trash + QStringLiteral("/files")).entryList(QDir::Files);
            const QStringList infos = QDir(trash + QStringLiteral("/info")).entryList(QDir::Files);
            if (outcome == Outcome::Refused) {
                ExpectErrorBox(report, QStringLiteral("Error Deleting File"), 1);
                ExpectFolderKept(scene, fault);
                EXPECT_EQ(trashed, QStringList());
                EXPECT_EQ(infos, QStringList());
                return;
            }
            EXPECT_EQ(report.Values(QStringLiteral("box")).size(), 1); // the question alone
            ExpectNames(scene, {});
            EXPECT_EQ(trashed, QStringList{Song});
            EXPECT_EQ(infos, QStringList{Song + QStringLiteral(".trashinfo")});
            EXPECT_EQ(ReadBytes(trash + QStringLiteral("/files/") + Song),
                      scene.TargetBefore(fault));
        },
    });

    cases.push_back({
        "SettingsSave",
        ArrangeSettings,
        [section](FaultScene& scene, const test::Between& between) {
            between();
            WriteSetting(section, QStringLiteral("Volume"), QStringLiteral("-500"), scene.target);
            return ChildReport();
        },
        SaveRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport&) {
            ExpectTargetName(scene, fault, QStringLiteral("Settings.Zel"),
                             outcome == Outcome::Done);
            if (outcome == Outcome::Refused) {
                ExpectSongKept(scene, fault);
                return;
            }
            QByteArray expected = "[VorbyMp3]\nVOLUME=-500\n";
            if (fault == Fault::Replaced)
                expected = OtherSettings + "VOLUME=-500\n";
            else if (fault != Fault::Deleted)
                expected = QByteArray(OldSettings).replace("VOLUME=-100", "VOLUME=-500");
            EXPECT_EQ(ReadBytes(scene.target), expected);
        },
    });

    cases.push_back({
        "PlayListSave",
        [](FaultScene& scene) {
            scene.target = scene.Add(QStringLiteral("PlayList.zel"), "Old One\r\nOld Two\r\n");
            scene.replacement = "Other\r\n";
            scene.room = 3;
        },
        [](FaultScene& scene, const test::Between& between) {
            between();
            SaveListFile(scene.target,
                         StringListItems({QStringLiteral("New One"), QStringLiteral("New Two"),
                                          QStringLiteral("New Three")}));
            return ChildReport();
        },
        SaveRefusals,
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport&) {
            ExpectTargetName(scene, fault, QStringLiteral("PlayList.zel"),
                             outcome == Outcome::Done);
            if (outcome == Outcome::Refused)
                ExpectSongKept(scene, fault);
            else
                EXPECT_EQ(ReadBytes(scene.target), "New One\r\nNew Two\r\nNew Three\r\n");
        },
    });
    for (WriteCase& row : WindowCases())
        cases.push_back(std::move(row));
    return cases;
}

// A failing case names its row.
void PrintTo(const WriteCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileWriteFaultsTest : public ::testing::TestWithParam<std::tuple<WriteCase, Fault>> {
protected:
    static void SetUpTestSuite() { StartProgram(); }
    static void TearDownTestSuite() { program.reset(); }
};

TEST_P(FileWriteFaultsTest, ReportsAndKeepsEveryByte)
{
    const auto& [operation, fault] = GetParam();
    FaultScene scene(operation.folder);
    operation.arrange(scene);
    const ChildReport report = test::RunUnderFault(scene, fault, operation.act);
    ASSERT_FALSE(report.Contains(QStringLiteral("failed"))) << "the operation did not end well";
    operation.check(scene, fault, operation.outcomes.For(fault), report);
    EXPECT_EQ(ReadBytes(scene.File(FaultScene::NeighbourName())), FaultScene::NeighbourBytes());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<WriteCase, Fault>>& info)
{
    std::string fault = test::FaultName(std::get<1>(info.param));
    std::string name = std::get<0>(info.param).name;
    bool upper = true;
    for (const char c : fault) {
        if (c == ' ' || c == '-') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, FileWriteFaultsTest,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::ValuesIn(test::AllFaults)),
                         CaseName);

} // namespace
} // namespace zel
