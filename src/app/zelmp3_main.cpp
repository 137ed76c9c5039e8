#include "core/application.h"
#include "platform/skins.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    // libmpv needs the C number format, which QApplication has set from the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false); // the player's "X" ends the program
    QApplication::setApplicationName(QStringLiteral("ZEL Mp3"));
    zel::InstallFontSubstitutes();

    zel::Application app(QApplication::arguments());
    if (!app.Start())
        return 0;
    return QApplication::exec();
}
