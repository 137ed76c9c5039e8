// Plays one song through MediaPlayer the way the player window does: Play, then a
// 15 ms timer reading the position and the length until the song ends. The CPU time of
// this process against a plain mpv playing the same file shows what the component adds.

#include "core/mediaplayer.h"
#include "platform/timer.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool poll = !arguments.contains(QStringLiteral("--no-poll"));
    QStringList files = arguments;
    files.removeAll(QStringLiteral("--no-poll"));
    if (files.size() != 1) {
        std::fprintf(stderr, "usage: zelmp3-play-bench [--no-poll] SONG\n");
        return 2;
    }

    zel::MediaPlayer player;
    zel::Timer display(nullptr, 1, false);
    long ticks = 0;
    double lastPosition = 0;
    double lastDuration = 0;
    QObject::connect(&display, &zel::Timer::Tick, [&] {
        lastPosition = player.CurrentPosition();
        lastDuration = player.Duration();
        ++ticks;
    });
    int status = 0;
    QObject::connect(&player, &zel::MediaPlayer::EndOfStream, &app, [&] { app.quit(); });
    QObject::connect(&player, &zel::MediaPlayer::PlayerError, &app, [&] {
        std::fprintf(stderr, "%s\n", player.LastError().what());
        status = 1;
        app.quit();
    });
    try {
        player.SetFileName(files.front());
        player.Play();
    } catch (const zel::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    display.SetEnabled(poll);
    app.exec();
    std::printf("%ld display ticks, last reading %.3f of %.3f s\n", ticks, lastPosition,
                lastDuration);
    return status;
}
