// Writes the program's icon into a hicolor icon theme tree, one picture a size:
// FOLDER/hicolor/NxN/apps/NAME.png.

#include "ui/skins/skins.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

// Sizes are handled in the order given and the first failure ends the run with 1, so pictures
// already written for earlier sizes stay on disk.
int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FOLDER NAME SIZE...\n", argv[0]);
        return 2;
    }
    // QPixmap needs a living QGuiApplication, so this comes before the icon is made.
    QGuiApplication app(argc, argv);
    const QString folder = QFile::decodeName(argv[1]);
    const QString name = QFile::decodeName(argv[2]);
    const QIcon icon = zel::ProgramIcon();
    for (int i = 3; i < argc; ++i) {
        bool number = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&number);
        const QPixmap picture = number ? icon.pixmap(QSize(size, size)) : QPixmap();
        // QIcon may return a smaller picture than asked for, which must not land in a folder named
        // for the full size.
        if (picture.size() != QSize(size, size)) {
            std::fprintf(stderr, "%s: no icon of size %s\n", argv[0], argv[i]);
            return 1;
        }
        // Both %2 marks take the size: 48 gives FOLDER/hicolor/48x48/apps.
        const QString apps = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(apps) ||
            !picture.save(apps + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "%s: cannot write the %d pixel icon into %s\n", argv[0], size,
                         qPrintable(apps));
            return 1;
        }
    }
    return 0;
}
