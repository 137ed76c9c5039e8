// Song writes killed at random moments, as a user ends a program that hangs or the system
// runs out of memory: a write in place, a song written anew behind a grown tag (through a
// new file, and in place where the song has a second name) and a copy of a move. Round
// after round, once the next start has finished what the kill left, the song is the old one
// or the new one, byte for byte, and no file of the write is left anywhere.

#include "app/toolcommand.h"
#include "base/pendingwrites.h"
#include "desktop/shellops.h"
#include "metadata/mp3bytes.h"
#include "metadata/tagwrite.h"

#include "support/childprocess.h"
#include "support/faults.h"
#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <map>

#include <poll.h>
#include <unistd.h>

namespace zel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr int Rounds = 1000;

// A cover of 5 MB, as scans of album art come, of bytes that a shift would show.
QByteArray Cover(int size)
{
    return test::Id3v2Frame("APIC",
                            QByteArray("\0image/jpeg\0\3\0", 14) + test::SongBytes(size, 7, false));
}

struct Scenario {
    const char* name;
    QByteArray song;
    bool linked = false;                       // the song has a second name
    std::function<void(const QString&)> write; // what the killed process does to it
    QString made;                              // a file the write makes, when it completes
};

class WriteKillTest : public ::testing::TestWithParam<int> {
protected:
    test::TempFolder base;
    QString folder = base.File(QStringLiteral("music"));
    QString song = folder + QStringLiteral("/song.mp3");
    QString other = folder + QStringLiteral("/also.mp3");

    void Arrange(const Scenario& scenario)
    {
        QDir(folder).removeRecursively();
        QDir(base.File(QStringLiteral("elsewhere"))).removeRecursively();
        QDir().mkpath(folder);
        QDir().mkpath(base.File(QStringLiteral("elsewhere")));
        WriteBytes(song, scenario.song);
        if (scenario.linked)
            ::link(QFile::encodeName(song).constData(), QFile::encodeName(other).constData());
    }
};

std::vector<Scenario> Scenarios(const QString& elsewhere)
{
    const QByteArray audio = test::SongBytes(400000, 3, true);
    const QByteArray frames =
        test::TextFrame("TIT2", "Old title") + Cover(5 << 20) + test::TextFrame("TALB", "Album");
    const auto retitle = [](const QString& path) {
        WriteSongTags(path, Id3v1Place::Anywhere, test::Tag({.title = "New", .genre = 8}),
                      {.Title = QStringLiteral("A new title, longer than the old one")});
    };
    return {
        {"InPlace", test::Id3v2(3, frames, 4096) + audio, false, retitle, {}},
        {"Rewrite", test::Id3v2(3, frames) + audio, false, retitle, {}},
        {"RewriteInPlace", test::Id3v2(3, frames) + audio, true, retitle, {}},
        {"MoveCopy", test::Id3v2(3, frames) + audio, false,
         [elsewhere](const QString& path) {
             ShellCopyFile(path, elsewhere + QStringLiteral("/song.mp3"));
         },
         elsewhere + QStringLiteral("/song.mp3")},
    };
}

TEST_P(WriteKillTest, AKilledWriteLeavesTheOldSongOrTheNew)
{
    const QString elsewhere = base.File(QStringLiteral("elsewhere"));
    const Scenario scenario = Scenarios(elsewhere)[std::size_t(GetParam())];

    // Starts the write in a child and returns it once the child is about to write.
    const auto start = [&]() -> pid_t {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t child = test::StartChild([&] {
            ::close(ready[0]);
            const char go = 'g';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &go, 1);
            scenario.write(song);
        });
        ::close(ready[1]);
        char go = 0;
        pollfd wait{ready[0], POLLIN, 0};
        const bool started = ::poll(&wait, 1, 10000) > 0 && ::read(ready[0], &go, 1) == 1;
        ::close(ready[0]);
        return started ? child : -1;
    };

    // The new song, and how long its write takes in a child, from a write not cut off.
    Arrange(scenario);
    QElapsedTimer clock;
    const pid_t timed = start();
    ASSERT_GT(timed, 0);
    clock.start();
    test::WaitForChild(timed);
    const qint64 writeUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 200);
    const QByteArray after = ReadBytes(song);
    const QByteArray made = scenario.made.isEmpty() ? QByteArray() : ReadBytes(scenario.made);
    ASSERT_TRUE(after != scenario.song || !made.isEmpty());

    std::map<std::string, int> seen;
    for (int round = 0; round < Rounds; ++round) {
        Arrange(scenario);
        const pid_t child = start();
        ASSERT_GT(child, 0);
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(int(writeUs * 3 / 2))));
        ::kill(child, SIGKILL);
        test::WaitForChild(child);

        // The next start: of the tool, or of the player, whose start finishes them the same
        // way.
        if (round % 2 == 0) {
            QString out;
            QString err;
            QTextStream outStream(&out);
            QTextStream errStream(&err);
            RunToolCommand({QStringLiteral("--version")}, outStream, errStream);
        } else {
            FinishPendingWrites();
        }
        const QByteArray now = ReadBytes(song);
        const bool isNew = now == after;
        ASSERT_TRUE(isNew || now == scenario.song)
            << scenario.name << " round " << round << ": a torn song of " << now.size() << " bytes";
        QStringList names{QStringLiteral("song.mp3")};
        if (scenario.linked) {
            names.prepend(QStringLiteral("also.mp3"));
            ASSERT_EQ(ReadBytes(other), now) << "round " << round;
        }
        ASSERT_EQ(test::EntryNames(folder), names) << "round " << round;
        ASSERT_EQ(UnfinishedWrites(), 0) << "round " << round;
        const QStringList copies = test::EntryNames(elsewhere);
        ASSERT_TRUE(copies.isEmpty() || (copies == QStringList{QStringLiteral("song.mp3")} &&
                                         ReadBytes(scenario.made) == made))
            << "round " << round << ": " << copies.join(' ').toStdString();
        ++seen[scenario.made.isEmpty() ? (isNew ? "new" : "old")
                                       : (copies.isEmpty() ? "not copied" : "copied")];
    }
    std::cout << scenario.name << ": " << Rounds << " kills within " << writeUs * 3 / 2
              << " us of the write's start:";
    for (const auto& [what, count] : seen)
        std::cout << " " << what << " " << count << ";";
    std::cout << std::endl;
    // Kills both before the write and after it: the rounds covered the write.
    EXPECT_EQ(seen.size(), 2u);
}

std::string ScenarioName(const ::testing::TestParamInfo<int>& info)
{
    return Scenarios(QString())[std::size_t(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, WriteKillTest, ::testing::Range(0, 4), ScenarioName);

} // namespace
} // namespace zel
