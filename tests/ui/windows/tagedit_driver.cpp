// Opens the tag editor on one song the way the name tools window does: the player
// starts as usual, the song is chosen for the editor and the editor is shown. For trying
// the window by hand:
//
//     build/bin/zelmp3-tagedit-driver "/path/to/a song.mp3"

#include "app/application.h"
#include "ui/skins/skins.h"
#include "ui/windows/tagedit.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("ZEL Mp3"));
    if (argc != 2) {
        std::fputs("usage: zelmp3-tagedit-driver SONG\n", stderr);
        return 2;
    }
    zel::InstallFontSubstitutes();

    zel::Application app(QStringList{QApplication::arguments().first()});
    if (!app.Start())
        return 0;
    app.ChooseSong(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    app.TagEditor().Get().show();
    return QApplication::exec();
}
