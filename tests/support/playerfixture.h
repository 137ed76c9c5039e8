#pragma once

// A real player on a folder of the test's own, for tests that drive it as a user would.

#include "support/fixtures.h"
#include "support/runningapp.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace zel {
class MenuArray;
} // namespace zel

namespace zel::test {

// The player started the way the program starts, on a fresh data folder, in the music
// folder given by MusicFolder(), with every message box answered by `boxes`. `ended`
// collects the name of each song as it ends.
class PlayerFixture : public RunningApp {
protected:
    virtual QString MusicFolder() const = 0;
    QString StartFolder() const override { return MusicFolder(); }

    MenuArray& SongMenu();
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
