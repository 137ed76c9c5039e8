#pragma once

// A real player on a folder of the test's own, for tests that drive it as a user would.

#include "platform/messages.h"
#include "support/fixtures.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace zel {
class Application;
class MenuArray;
class Mp3Frm;
} // namespace zel

namespace zel::test {

// The player started the way the program starts, on a fresh data folder, in the music
// folder given by MusicFolder(), with every message box answered by `boxes`. `ended`
// collects the name of each song as it ends.
class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture();
    ~PlayerFixture() override;

    virtual QString MusicFolder() const = 0;

    void SetUp() override;
    void TearDown() override;
    void Start(const QStringList& arguments = {QStringLiteral("zelmp3")});

    Mp3Frm& Player();
    MenuArray& SongMenu();
    // The file name of the song the playback component has open.
    QString Playing();

    // Waits until the condition holds, letting events run.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

    TempFolder home;
    MessageRecorder boxes;
    std::unique_ptr<ScopedMessageService> scope;
    std::unique_ptr<Application> app;
    QStringList ended;

private:
    QString previousFolder_;
};

// The longest time the event loop went without running a 1 ms timer while the probe ran:
// how long the window could not react to the user.
class StallProbe : public QObject {
public:
    StallProbe();
    qint64 LongestMs() const { return longest_; }
    // How many times the loop went longer than `ms` without running it.
    int StallsLongerThan(qint64 ms) const;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    std::vector<qint64> gaps_;
};

// The bytes of a short real song (0.4 s, 128 kbit/s), made once for the test program.
const QByteArray& ShortSong();

// A song of its own: the short song with a tag that names it, so no two are alike.
QByteArray TaggedSong(const QString& title);

} // namespace zel::test
