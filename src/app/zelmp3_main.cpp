#include "core/application.h"
#include "core/mpvlibrary.h"
#include "platform/skins.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    // libmpv needs the C number format, which QApplication has set from the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Loading the engine takes longer than everything else before the first sound; it
    // runs while the rest starts. (Before QApplication it would hold up the loading of
    // Qt's own plug-ins.)
    zel::PreloadSoundEngine();
    QApplication::setQuitOnLastWindowClosed(false); // the player's "X" ends the program
    QApplication::setApplicationName(QStringLiteral("ZEL Mp3"));
    zel::InstallFontSubstitutes();

    zel::Application app(QApplication::arguments());
    if (!app.Start())
        return 0;
    return QApplication::exec();
}
