#pragma once

// The program started the way it starts, for the tests of its windows: a fresh data
// folder, the process's current folder on a song folder the test fills, and every message
// box answered by a recorder.

#include "base/messages.h"

#include "support/fixtures.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace zel {
class Application;
class MediaEngine;
class Mp3Frm;
struct Mp3FrmForm;
class Player;
struct PlayerState;
} // namespace zel

namespace zel::test {

// The program started once for a whole suite whose cases each act in a forked child: in an
// empty current folder, the boxes of its start answered. Fails the test when it does not
// start.
std::unique_ptr<Application> StartProgramInEmptyFolder();

class RunningApp : public ::testing::Test {
protected:
    RunningApp();
    ~RunningApp() override;

    void SetUp() override;
    void TearDown() override;

    // The process's current folder while the program runs; the song folder unless a test
    // starts elsewhere.
    virtual QString StartFolder() const { return songs.Path(); }

    void Start(const QStringList& arguments = {QStringLiteral("zelmp3")});
    // Ends the program as the close label does (the settings are saved) and starts it
    // again.
    void Restart();

    Mp3Frm& Player();
    Mp3FrmForm& PlayerForm();
    // The player behind the window, and its state and timers.
    zel::Player& Controller();
    PlayerState& ControllerState();
    MediaEngine& Sound();
    // The file name of the song the playback component has open.
    QString Playing();

    // A real, short MP3 in the song folder.
    QString Song(const QString& name, double seconds = 0.5);

    // Lets queued work run, deferred deletions included.
    static void LetEventsRun();

    // A value of the settings file, written before the program reads it or read after.
    static void Store(const QString& key, const QString& value);
    static QString Stored(const QString& key);

    TempFolder home;
    TempFolder songs; // the current folder: empty until the test adds songs
    MessageRecorder boxes;
    ScopedMessageService scope{boxes};
    std::unique_ptr<Application> app;
    // The name of each song as it ends; short songs decode in moments.
    QStringList ended;

private:
    QString previousFolder_;
};

} // namespace zel::test
