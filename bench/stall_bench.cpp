// The longest the player's event loop goes without running (so without answering the
// user or MPRIS) while a song plays and files that are no songs are opened (64 MB of
// random bytes, 64 MB of zeros, a sparse file of 3 GB), and while the sound server hangs
// (stopped with SIGSTOP) and pause and next are pressed. The floor is the same loop with
// nothing to do.
//
// Usage: stall_bench [--server-pid=PID] [--rows]. The program plays on the user's default
// sound output; bench/bench.sh gives it its private sound server and display and the
// server's process id, without which the hung-server figure is left out.

#include "app/application.h"
#include "base/messages.h"
#include "benchsupport.h"
#include "player/player.h"
#include "sound/mediaengine.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/mp3frm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// The longest gap between two runs of a 1 ms timer while it lives.
class StallProbe {
public:
    StallProbe()
    {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start();
    }
    qint64 LongestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Lets the event loop run until the condition holds or the time is up.
bool RunUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        zel::bench::Wait(5);
    return condition();
}

using zel::bench::Wait;

bool WriteFilled(const QString& path, qint64 size, bool random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    QRandomGenerator generator(18);
    for (qint64 done = 0; done < size; done += block.size()) {
        if (random)
            generator.fillRange(reinterpret_cast<quint32*>(block.data()),
                                block.size() / static_cast<int>(sizeof(quint32)));
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

void Row(const char* figure, qint64 ours, qint64 floor)
{
    std::printf("row\t%s\t%lld\tidle event loop\t%lld\t%.1f\t< 100 ms\t%s\n", figure,
                static_cast<long long>(ours), static_cast<long long>(floor),
                floor > 0 ? double(ours) / double(floor) : 0.0, ours < 100 ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv)
{
    zel::bench::UseOffscreenWithoutDisplay();
    QTemporaryDir home;
    if (!zel::bench::UsePrivateHome(home))
        return 1;
    qunsetenv("ZELMP3_AUDIO_SINK"); // the user's output: the sound server is what is measured
    pid_t server = 0;
    bool rows = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--server-pid="))
            server = arg.mid(13).toInt();
        else if (arg == "--rows")
            rows = true;
    }

    QApplication qapp(argc, argv);

    const QString songs = home.path() + QStringLiteral("/songs");
    QDir().mkpath(songs);
    if (!zel::bench::MakeTone(songs + QStringLiteral("/1 song a.mp3"), 60) ||
        !QFile::copy(songs + QStringLiteral("/1 song a.mp3"),
                     songs + QStringLiteral("/1 song b.mp3"))) {
        std::fprintf(stderr, "cannot make the songs (is ffmpeg installed?)\n");
        return 1;
    }
    QFile sparse(songs + QStringLiteral("/4 sparse.mp3"));
    if (!WriteFilled(songs + QStringLiteral("/2 random.mp3"), qint64(64) << 20, true) ||
        !WriteFilled(songs + QStringLiteral("/3 zeros.mp3"), qint64(64) << 20, false) ||
        !sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(3) << 30)) {
        std::fprintf(stderr, "cannot write the files that are no songs\n");
        return 1;
    }
    sparse.close();
    QDir::setCurrent(songs);

    zel::MessageRecorder boxes;
    zel::ScopedMessageService scope(boxes);
    zel::Application app(QStringList{QStringLiteral("zelmp3")});
    if (!app.Start())
        return 1;
    zel::Mp3FrmForm& form = app.PlayerWindow().FormForTesting(); // the list, as a click selects
    zel::Player& controller = app.Controller();
    const zel::MediaEngine& sound = app.Sound();
    const auto playFirst = [&] {
        form.File1->SetListIndex(0);
        controller.PlayCommand();
        return RunUntil([&] { return sound.Advancing(); }, 5000);
    };
    Wait(2000); // the start is over

    qint64 floor = 0;
    {
        const StallProbe probe;
        Wait(2000);
        floor = probe.LongestMs();
    }

    if (!playFirst()) {
        std::fprintf(stderr, "the song does not play\n");
        return 1;
    }
    qint64 badFiles = 0;
    {
        const StallProbe probe;
        for (int bad = 2; bad <= 4; ++bad) {
            const size_t before = boxes.boxes.size();
            form.File1->SetListIndex(bad);
            controller.PlayCommand();
            RunUntil([&] { return boxes.boxes.size() > before; }, 5000);
            playFirst();
        }
        Wait(300);
        badFiles = probe.LongestMs();
    }
    std::printf("files that are no songs opened while a song plays: longest stall %lld ms "
                "(an idle loop %lld ms), %zu boxes\n",
                static_cast<long long>(badFiles), static_cast<long long>(floor),
                boxes.boxes.size());
    if (rows)
        Row("Longest event-loop stall, bad files opening (ms)", badFiles, floor);

    if (server > 0) {
        playFirst();
        boxes.boxes.clear();
        qint64 hung = 0;
        QElapsedTimer toBox;
        {
            const StallProbe probe;
            ::kill(server, SIGSTOP);
            controller.PauseToggle();
            Wait(200);
            toBox.start();
            controller.NextCommand();
            const bool told = RunUntil([&] { return !boxes.boxes.empty(); }, 10000);
            Wait(300);
            hung = probe.LongestMs();
            ::kill(server, SIGCONT);
            std::printf("sound server hung: pause and next, the box after %lld ms%s; longest stall "
                        "%lld ms\n",
                        static_cast<long long>(toBox.elapsed()), told ? "" : " (no box)",
                        static_cast<long long>(hung));
        }
        if (rows)
            Row("Longest event-loop stall, sound server hung (ms)", hung, floor);
        if (!playFirst())
            std::fprintf(stderr, "the song does not play once the server is back\n");
    }
    return 0;
}
