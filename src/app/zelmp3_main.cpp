#include "app/application.h"
#include "base/filenames.h"
#include "base/version.h"
#include "desktop/windowsystem.h"
#include "player/commandline.h"
#include "player/exitsignals.h"
#include "sound/soundengine.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skins.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The command line with each name's bytes kept, where Qt's own list would put U+FFFD for
// the bytes of a name that is not UTF-8.
QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << zel::FileNameText(argv[i]);
    return arguments;
}

// Prints the help or the version when the command line asks for one. Returns whether it
// did.
bool Answered(const zel::CommandLine& line, const QString& program)
{
    QString text;
    if (line.action == zel::CommandLine::Action::Help)
        text = zel::HelpText(program);
    else if (line.action == zel::CommandLine::Action::Version)
        text = zel::VersionOutput() + QLatin1Char('\n');
    else
        return false;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any window system is asked for: --help and --version work without a display.
    const QStringList raw = Arguments(argc, argv);
    const QString program = raw.isEmpty() ? QStringLiteral("zelmp3") : QFileInfo(raw[0]).fileName();
    const zel::CommandLine rawLine = zel::ParseCommandLine(raw);
    if (Answered(rawLine, program))
        return 0;

    // A song named on the command line starts to sound before Qt starts: the sound
    // engine's start and the song's opening take longer than anything else, need no
    // window, and run on the engine's threads while Qt starts. A command line with
    // options, Qt's own among them, leaves the start to Qt's order.
    std::unique_ptr<zel::Application> app;
    const bool plainSong =
        rawLine.action == zel::CommandLine::Action::Run && !rawLine.song.isEmpty() &&
        std::none_of(raw.begin() + 1, raw.end(),
                     [](const QString& argument) { return argument.startsWith(QLatin1Char('-')); });
    if (plainSong) {
        app = std::make_unique<zel::Application>(QStringList{raw[0], rawLine.song});
        app->StartCommandLineSong();
    }

    // Asked before Qt reads it: the skinned windows need X11 (Xwayland) on a Wayland session.
    if (const QByteArray platform = zel::PreferredPlatform(zel::CurrentSessionEnvironment());
        !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the player's "X" ends the program
    QApplication::setApplicationName(QStringLiteral("ZEL Mp3"));
    QGuiApplication::setDesktopFileName(zel::DesktopId());

    // Qt has taken its own options (-platform, -style, ...) out of argv by now.
    const QStringList arguments = Arguments(argc, argv);
    const zel::CommandLine line = zel::ParseCommandLine(arguments);
    if (Answered(line, program))
        return 0;
    if (line.action == zel::CommandLine::Action::Unknown) {
        std::fprintf(stderr, "%s: unknown option %s\nTry \"%s --help\".\n",
                     program.toLocal8Bit().constData(), line.option.toLocal8Bit().constData(),
                     program.toLocal8Bit().constData());
        return 2;
    }
    // Without a song the engine starts while the rest does.
    zel::PreloadSoundEngine();
    zel::InstallFontSubstitutes();
    zel::SkinToolTips();

    if (!app) {
        QStringList start{arguments.value(0)};
        if (!line.song.isEmpty())
            start << line.song;
        app = std::make_unique<zel::Application>(start);
    }
    int status = 0;
    if (app->Start()) {
        // The end of the desktop session, Ctrl+C and a closed terminal leave as "X" does.
        zel::ExitSignals exitSignals;
        QObject::connect(&exitSignals, &zel::ExitSignals::ExitRequested, app.get(),
                         &zel::Application::Exit);
        status = QApplication::exec();
    } else {
        status = app->EndStatus();
    }
    app.reset(); // the windows go before the application object
    return status;
}
