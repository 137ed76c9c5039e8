// Every operation that writes a user's file, under every fault a desktop meets: a clear
// report (or the silence the operation keeps), the program still running, no byte of a
// song changed outside its tag, and a settings or play-list file either the old one or
// the new one. A new operation is one more row of the table below.

#include "desktop/shellops.h"
#include "metadata/mp3info.h"
#include "platform/datapaths.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "playlist/liststore.h"
#include "tools/toolcommand.h"

#include "support/faults.h"
#include "support/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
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

void ArrangeSong(FaultScene& scene, bool tagged)
{
    const QByteArray bytes = test::SongBytes(20000, 1, tagged);
    scene.target = scene.Add(Song, bytes);
    scene.replacement = test::SongBytes(15000, 2, tagged);
    // A tag fits only where it is written in place.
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

std::vector<WriteCase> Cases()
{
    const QString section = QString::fromLatin1(SettingsSection);
    std::vector<WriteCase> cases;

    for (const bool tagged : {true, false}) {
        cases.push_back({
            tagged ? "TagWriteOverATag" : "TagAppend",
            [tagged](FaultScene& scene) { ArrangeSong(scene, tagged); },
            [](FaultScene& scene, const test::Between& between) {
                Mp3Info info;
                info.SetFileName(scene.target);
                info.SetTitle(QString::fromLatin1(NewTitle));
                between();
                ChildReport report;
                report.Add(QStringLiteral("result"), info.WriteTag());
                return report;
            },
            tagged ? test::Outcomes{{Fault::ReadOnlyFile, Outcome::Refused},
                                    {Fault::Deleted, Outcome::Refused}}
                   : test::Outcomes{{Fault::ReadOnlyFile, Outcome::Refused},
                                    {Fault::Deleted, Outcome::Refused},
                                    {Fault::DiskFull, Outcome::Refused}},
            [tagged](const FaultScene& scene, Fault fault, Outcome outcome,
                     const ChildReport& report) {
                ExpectResult(report, outcome);
                CheckTagWrite(scene, fault, outcome, tagged);
                ExpectNames(scene,
                            scene.TargetExistsBefore(fault) ? QStringList{Song} : QStringList{});
            },
        });
    }

    cases.push_back({
        "TagClear",
        [](FaultScene& scene) { ArrangeSong(scene, true); },
        [](FaultScene& scene, const test::Between& between) {
            Mp3Info info;
            info.SetFileName(scene.target);
            between();
            ChildReport report;
            report.Add(QStringLiteral("result"), info.ClearTag());
            return report;
        },
        {{Fault::ReadOnlyFile, Outcome::Refused}, {Fault::Deleted, Outcome::Refused}},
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

    cases.push_back({
        "ToolTagAppend",
        [](FaultScene& scene) { ArrangeSong(scene, false); },
        [](FaultScene& scene, const test::Between& between) {
            between();
            QString out;
            QString err;
            QTextStream outStream(&out);
            QTextStream errStream(&err);
            const int status =
                RunToolCommand({QStringLiteral("tag"), scene.target, QStringLiteral("--title"),
                                QString::fromLatin1(NewTitle)},
                               outStream, errStream);
            errStream.flush();
            ChildReport report;
            report.Add(QStringLiteral("status"), QString::number(status));
            report.Add(QStringLiteral("err"), err);
            return report;
        },
        {{Fault::ReadOnlyFile, Outcome::Refused},
         {Fault::Deleted, Outcome::Refused},
         {Fault::DiskFull, Outcome::Refused}},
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
        [](FaultScene& scene) {
            ArrangeSong(scene, true);
            scene.room = 0; // a rename needs no room
        },
        [](FaultScene& scene, const test::Between& between) {
            between();
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            ChildReport report;
            report.Add(QStringLiteral("result"),
                       ShellRenameFile(scene.target, scene.File(QStringLiteral("renamed.mp3"))));
            test::AddBoxes(report, boxes);
            return report;
        },
        {{Fault::ReadOnlyFolder, Outcome::Refused}, {Fault::Deleted, Outcome::Refused}},
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            if (outcome == Outcome::Refused) {
                ExpectErrorBox(report, QStringLiteral("Error Renaming File"));
                ExpectSongKept(scene, fault);
                ExpectNames(scene,
                            scene.TargetExistsBefore(fault) ? QStringList{Song} : QStringList{});
                return;
            }
            EXPECT_FALSE(report.Contains(QStringLiteral("box")));
            ExpectNames(scene, {QStringLiteral("renamed.mp3")});
            EXPECT_EQ(ReadBytes(scene.File(QStringLiteral("renamed.mp3"))),
                      scene.TargetBefore(fault));
        },
    });

    cases.push_back({
        "Copy",
        [](FaultScene& scene) {
            ArrangeSong(scene, true);
            scene.room = 20000 / 2;
        },
        [](FaultScene& scene, const test::Between& between) {
            between();
            MessageRecorder boxes;
            ScopedMessageService scope(boxes);
            ChildReport report;
            report.Add(QStringLiteral("result"),
                       ShellCopyFile(scene.target, scene.File(QStringLiteral("copy.mp3"))));
            test::AddBoxes(report, boxes);
            return report;
        },
        {{Fault::ReadOnlyFolder, Outcome::Refused},
         {Fault::Deleted, Outcome::Refused},
         {Fault::DiskFull, Outcome::Refused}},
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport& report) {
            ExpectResult(report, outcome);
            ExpectSongKept(scene, fault);
            if (outcome == Outcome::Refused) {
                ExpectErrorBox(report, QStringLiteral("Error Copying File"));
                ExpectNames(scene,
                            scene.TargetExistsBefore(fault) ? QStringList{Song} : QStringList{});
                return;
            }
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
                ExpectSongKept(scene, fault);
                ExpectNames(scene,
                            scene.TargetExistsBefore(fault) ? QStringList{Song} : QStringList{});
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

    const QByteArray oldSettings = "[VorbyMp3]\nMP3PATH=/music/old\nVOLUME=-100\n";
    const QByteArray otherSettings = "[VorbyMp3]\nMP3PATH=/music/other\nTOOLTIPDATA=1\n";
    cases.push_back({
        "SettingsSave",
        [=](FaultScene& scene) {
            scene.target = scene.Add(QStringLiteral("Settings.Zel"), oldSettings);
            scene.replacement = otherSettings;
            scene.room = 8;
        },
        [section](FaultScene& scene, const test::Between& between) {
            between();
            WriteSetting(section, QStringLiteral("Volume"), QStringLiteral("-500"), scene.target);
            return ChildReport();
        },
        {{Fault::ReadOnlyFile, Outcome::Refused},
         {Fault::ReadOnlyFolder, Outcome::Refused},
         {Fault::DiskFull, Outcome::Refused}},
        [=](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport&) {
            ExpectNames(scene, scene.TargetExistsBefore(fault) || outcome == Outcome::Done
                                   ? QStringList{QStringLiteral("Settings.Zel")}
                                   : QStringList{});
            if (outcome == Outcome::Refused) {
                ExpectSongKept(scene, fault);
                return;
            }
            QByteArray expected = "[VorbyMp3]\nVOLUME=-500\n";
            if (fault == Fault::Replaced)
                expected = otherSettings + "VOLUME=-500\n";
            else if (fault != Fault::Deleted)
                expected = QByteArray(oldSettings).replace("VOLUME=-100", "VOLUME=-500");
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
        {{Fault::ReadOnlyFile, Outcome::Refused},
         {Fault::ReadOnlyFolder, Outcome::Refused},
         {Fault::DiskFull, Outcome::Refused}},
        [](const FaultScene& scene, Fault fault, Outcome outcome, const ChildReport&) {
            ExpectNames(scene, scene.TargetExistsBefore(fault) || outcome == Outcome::Done
                                   ? QStringList{QStringLiteral("PlayList.zel")}
                                   : QStringList{});
            if (outcome == Outcome::Refused)
                ExpectSongKept(scene, fault);
            else
                EXPECT_EQ(ReadBytes(scene.target), "New One\r\nNew Two\r\nNew Three\r\n");
        },
    });
    return cases;
}

class FileWriteFaultsTest : public ::testing::TestWithParam<std::tuple<WriteCase, Fault>> {};

TEST_P(FileWriteFaultsTest, ReportsAndKeepsEveryByte)
{
    const auto& [operation, fault] = GetParam();
    FaultScene scene;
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
