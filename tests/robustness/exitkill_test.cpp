// The player killed at random moments of its exit's save, as a session that runs out of
// patience at logout kills it: round after round, what the next start finds is the
// settings of one exit or the other (never the folder of one with the volume of the
// other), a play-list whose names and times belong together, and no stray file.

#include "app/application.h"
#include "base/datapaths.h"
#include "base/listitems.h"
#include "base/settings.h"
#include "playlist/liststore.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/runningapp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>
#include <memory>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr int Rounds = 300;
constexpr int Entries = 4000; // enough for the save to take a while

QByteArray ListBytes(const QString& prefix)
{
    QByteArray bytes;
    for (int i = 0; i < Entries; ++i)
        bytes += (prefix + QString::number(i)).toUtf8() + "\r\n";
    return bytes;
}

class ExitKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = test::StartProgramInEmptyFolder(); }
    static void TearDownTestSuite() { program.reset(); }

    static std::unique_ptr<Application> program;
};

std::unique_ptr<Application> ExitKillTest::program;

TEST_F(ExitKillTest, WhatAKillLeavesIsOneExitOrTheOther)
{
    const test::TempFolder base;
    const QString oldFolder = base.File(QStringLiteral("old music"));
    const QString newFolder = base.File(QStringLiteral("new music"));
    QDir().mkpath(oldFolder);
    QDir().mkpath(newFolder);
    WriteBytes(newFolder + QStringLiteral("/song.mp3"), "not played");
    const QString settingsFolder = base.File(QStringLiteral("Setting Files"));
    QDir().mkpath(settingsFolder);
    qputenv("ZELMP3_HOME", QFile::encodeName(base.Path()));

    const QByteArray oldSettings =
        "[VorbyMp3]\nMP3PATH=" + QFile::encodeName(oldFolder) + "\nVOLUME=-100\nSHORTCUT=1\n";
    const QByteArray oldNames = ListBytes(QStringLiteral("Old song "));
    const QByteArray oldTimes = ListBytes(QStringLiteral("1:"));
    const QByteArray newNames = ListBytes(QStringLiteral("New song "));
    const QByteArray newTimes = ListBytes(QStringLiteral("2:"));

    // The state the exit saves, the same in every round: the play-list as "Load" reads it.
    Mp3Frm& player = program->PlayerWindow();
    test::Form(player).File1->SetPath(newFolder);
    program->Controller().SetVolume(-700);
    Playlist& window = program->PlaylistWindow();
    WriteBytes(PlayListFile(), newNames);
    WriteBytes(PlayTimesFile(), newTimes);
    window.LoadCommand();

    const auto arrange = [&] {
        WriteBytes(SettingsFile(), oldSettings);
        WriteBytes(PlayListFile(), oldNames);
        WriteBytes(PlayTimesFile(), oldTimes);
    };
    // The kills fall anywhere in the save and a little beyond: the save's length, measured.
    arrange();
    QElapsedTimer clock;
    clock.start();
    WriteSettings(QStringLiteral("VorbyMp3"),
                  {{QStringLiteral("Mp3Path"), newFolder}, {QStringLiteral("Volume"), "-700"}},
                  SettingsFile());
    window.Save();
    const qint64 saveUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 200);

    std::map<std::string, int> seen;
    for (int round = 0; round < Rounds; ++round) {
        arrange();
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = test::StartChild([&] {
            ::close(ready[0]);
            const char go = 'g';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &go, 1);
            player.ExitCommand();
        });
        ASSERT_GT(child, 0);
        ::close(ready[1]);
        char go = 0;
        pollfd wait{ready[0], POLLIN, 0};
        ASSERT_GT(::poll(&wait, 1, 10000), 0);
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(
            QRandomGenerator::global()->bounded(static_cast<int>(saveUs * 3 / 2))));
        ::kill(child, SIGKILL);
        test::WaitForChild(child);

        // The next start: the play-list window's load puts the folder in order first.
        StringListItems names;
        StringListItems times;
        LoadPlayList(names, times);
        const QByteArray settings = ReadBytes(SettingsFile());
        const QString folder = ReadSetting(QStringLiteral("VorbyMp3"), "Mp3Path", SettingsFile());
        const QString volume = ReadSetting(QStringLiteral("VorbyMp3"), "Volume", SettingsFile());
        const bool settingsNew = folder == newFolder && volume == QStringLiteral("-700");
        const bool settingsOld = settings == oldSettings;
        const bool listNew =
            ReadBytes(PlayListFile()) == newNames && ReadBytes(PlayTimesFile()) == newTimes;
        const bool listOld =
            ReadBytes(PlayListFile()) == oldNames && ReadBytes(PlayTimesFile()) == oldTimes;
        ASSERT_TRUE(settingsNew || settingsOld)
            << "round " << round << ": " << settings.toStdString();
        ASSERT_TRUE(listNew || listOld) << "round " << round << ": names and times split";
        ASSERT_EQ(names.ListCount(), times.ListCount()) << "round " << round;
        ASSERT_EQ(QDir(settingsFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{QStringLiteral("PlayList.zel"), QStringLiteral("PlayTimes.zel"),
                               QStringLiteral("Settings.Zel")}))
            << "round " << round;
        ++seen[std::string(settingsNew ? "settings new" : "settings old") +
               (listNew ? ", play-list new" : ", play-list old")];
    }
    std::cout << Rounds << " kills within " << saveUs * 3 / 2 << " us of the exit's start:";
    for (const auto& [what, count] : seen)
        std::cout << " " << what << " " << count << ";";
    std::cout << std::endl;
    // Kills both before the save and after it: the rounds covered the save.
    EXPECT_GT(seen["settings old, play-list old"], 0);
    EXPECT_GT(seen["settings new, play-list new"], 0);
}

} // namespace
} // namespace zel
