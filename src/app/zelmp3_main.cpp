#include "core/application.h"
#include "core/commandline.h"
#include "core/mpvlibrary.h"
#include "core/version.h"
#include "platform/skins.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <clocale>
#include <cstdio>

namespace {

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
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QFile::decodeName(argv[i]);
    const QString program = raw.isEmpty() ? QStringLiteral("zelmp3") : QFileInfo(raw[0]).fileName();
    if (Answered(zel::ParseCommandLine(raw), program))
        return 0;

    QApplication qapp(argc, argv);
    // libmpv needs the C number format, which QApplication has set from the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false); // the player's "X" ends the program
    QApplication::setApplicationName(QStringLiteral("ZEL Mp3"));
    QGuiApplication::setDesktopFileName(zel::DesktopId());

    // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
    const zel::CommandLine line = zel::ParseCommandLine(QApplication::arguments());
    if (Answered(line, program))
        return 0;
    if (line.action == zel::CommandLine::Action::Unknown) {
        std::fprintf(stderr, "%s: unknown option %s\nTry \"%s --help\".\n",
                     program.toLocal8Bit().constData(), line.option.toLocal8Bit().constData(),
                     program.toLocal8Bit().constData());
        return 2;
    }
    // Loading the engine takes longer than everything else before the first sound; it
    // runs while the rest starts. (Before QApplication it would hold up the loading of
    // Qt's own plug-ins.)
    zel::PreloadSoundEngine();
    zel::InstallFontSubstitutes();

    QStringList arguments{QApplication::arguments().value(0)};
    if (!line.song.isEmpty())
        arguments << line.song;
    zel::Application app(arguments);
    if (!app.Start())
        return app.EndStatus();
    return QApplication::exec();
}
