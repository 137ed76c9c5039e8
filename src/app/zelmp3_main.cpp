#include "core/application.h"
#include "core/mpvlibrary.h"
#include "platform/skins.h"

#include <QApplication>
#include <QFile>

#include <clocale>
#include <memory>

int main(int argc, char* argv[])
{
    // A song named on the command line starts to sound before Qt starts: loading the
    // sound engine takes longer than anything else, and it needs no window. (Qt's
    // start-up loads plug-ins, which would wait for the engine's load if both ran at
    // once.) Arguments that look like Qt's own options leave the start to Qt's order.
    std::unique_ptr<zel::Application> app;
    if (argc >= 2 && argv[1][0] != '-') {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QFile::decodeName(argv[i]);
        app = std::make_unique<zel::Application>(arguments);
        if (!app->StartCommandLineSong())
            return 0; // another instance runs
    }

    QApplication qapp(argc, argv);
    // libmpv needs the C number format, which QApplication has set from the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Without a song the engine loads while the rest starts.
    zel::PreloadSoundEngine();
    QApplication::setQuitOnLastWindowClosed(false); // the player's "X" ends the program
    QApplication::setApplicationName(QStringLiteral("ZEL Mp3"));
    zel::InstallFontSubstitutes();

    if (!app)
        app = std::make_unique<zel::Application>(QApplication::arguments());
    int status = 0;
    if (app->Start())
        status = QApplication::exec();
    app.reset(); // the windows go before the application object
    return status;
}
