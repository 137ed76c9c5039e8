// The program's CPU time while it waits with every window open and nothing playing: the
// player, the play-list, the name tools with the tag editor beside them, the song search,
// the folder chooser, the options and the about window, each opened as its menu or button
// opens it. Waiting costs nothing when no timer polls and nothing redraws, so the floor is
// zero.
//
// Usage: idle_bench [--seconds=N] [--rows]. Without a display it runs offscreen; under X
// (bench/bench.sh gives it its private display) it runs on the real window system.

#include "app/application.h"
#include "base/events.h"
#include "base/messages.h"
#include "base/timer.h"
#include "benchsupport.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/about.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"
#include "ui/windows/songsearch.h"
#include "ui/windows/tagedit.h"
#include "ui/windows/toolbar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    zel::bench::UseOffscreenWithoutDisplay();
    QTemporaryDir home;
    if (!zel::bench::UsePrivateHome(home))
        return 1;
    qputenv("ZELMP3_AUDIO_SINK", "fakesink sync=true");

    int seconds = 10;
    bool rows = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--seconds="))
            seconds = qMax(1, arg.mid(10).toInt());
        else if (arg == "--rows")
            rows = true;
    }

    QApplication qapp(argc, argv);

    // A folder of songs for the player's list, the name tools and the tag editor.
    const QString songs = home.path() + QStringLiteral("/songs");
    QDir().mkpath(songs);
    const QString first = songs + QStringLiteral("/01 - Artist - Song.mp3");
    if (!zel::bench::MakeTone(first)) {
        std::fprintf(stderr, "cannot make the song (is ffmpeg installed?)\n");
        return 1;
    }
    for (int i = 2; i <= 40; ++i)
        QFile::copy(first,
                    songs +
                        QStringLiteral("/%1 - Artist - Song.mp3").arg(i, 2, 10, QLatin1Char('0')));
    QDir::setCurrent(songs);

    zel::MessageRecorder boxes;
    zel::ScopedMessageService scope(boxes);
    zel::Application app(QStringList{QStringLiteral("zelmp3")});
    if (!app.Start())
        return 1;

    zel::Menus& menus = app.MenusWindow().Get();
    menus.mnuSongItemClick(zel::Menus::NameTools);
    zel::FormatMp3& nameTools = app.NameTools().Get();
    nameTools.FormForTesting().File1->SetListIndex(0); // the tag editor opens beside it
    menus.mnuSongItemClick(zel::Menus::PlayList);
    menus.mnuSongItemClick(zel::Menus::SongSearch);
    menus.mnuSongItemClick(zel::Menus::Options);
    menus.mnuSongItemClick(zel::Menus::About);
    app.PlayerWindow().show(); // the name tools put it away

    // Each round opens what it names and measures; the folder chooser comes last, as its
    // animation is meant to run while it shows.
    bool allShown = true;
    const auto measure = [&](const char* figure, bool withChooser) {
        const struct {
            const char* name;
            const QWidget* window;
        } windows[] = {
            {"player", &app.PlayerWindow()},
            {"play-list", &app.PlaylistWindow()},
            {"name tools", &nameTools},
            {"tag editor", app.TagEditor().Exists() ? &app.TagEditor().Get() : nullptr},
            {"song search", &app.SongSearchWindow().Get()},
            {"options", &app.OptionsWindow()},
            {"about", &app.AboutWindow()},
            {"folder chooser", withChooser ? &app.FolderChooser().Get() : nullptr},
        };
        // Whatever the opening started (the splash's end, first paints, the engine's
        // start) is over before the measuring begins.
        zel::bench::Wait(3000);
        for (const auto& w : windows) {
            if ((withChooser || w.window) && (!w.window || !w.window->isVisible())) {
                std::fprintf(stderr, "the %s is not open\n", w.name);
                allShown = false;
            }
        }
        if (qEnvironmentVariableIsSet("ZELMP3_IDLE_TIMERS")) {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (const zel::Timer* t : top->findChildren<zel::Timer*>())
                    if (t->Enabled())
                        std::fprintf(stderr, "timer on: %s in %s, %d ms\n",
                                     qPrintable(t->objectName()), top->metaObject()->className(),
                                     t->Interval());
        }
        QElapsedTimer clock;
        clock.start();
        const double before = ProcessCpuSeconds();
        zel::bench::Wait(seconds * 1000);
        const double used = ProcessCpuSeconds() - before;
        const double percent = 100.0 * used / (double(clock.nsecsElapsed()) / 1e9);
        std::printf("%s, %d s: %.3f %% of a core (%.1f ms of CPU)\n", figure, seconds, percent,
                    used * 1000);
        if (rows)
            std::printf("row\t%s (%% of a core)\t%.3f\tnothing to do\t0.00\t\t0.0 (< 0.05)\t%s\n",
                        figure, percent, allShown && percent < 0.05 ? "yes" : "NO");
    };
    measure("Idle, every window open but the chooser", false);
    app.PlayerWindow().Mp3FolderCommand();
    measure("Idle, every window open, chooser animating", true);
    for (const zel::MessageRequest& box : boxes.boxes)
        std::fprintf(stderr, "message: %s\n", box.text.toLocal8Bit().constData());
    return allShown ? 0 : 1;
}
