// "cmake --install" into a fresh prefix, read back as a desktop reads it.

#include "base/version.h"

#include "support/fixtures.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zel {
namespace {

// The keys of a desktop entry's main group.
QMap<QString, QString> DesktopEntry(const QString& path)
{
    // Lines count only while the last header seen is exactly [Desktop Entry], so keys of other
    // groups, or ahead of the first header, stay out. The value is all that follows the first '=':
    // "Exec=a --b=c" gives "a --b=c". A repeated key keeps its last value.
    QMap<QString, QString> keys;
    bool inMain = false;
    for (const QString& line : QString::fromUtf8(test::ReadBytes(path)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QStringLiteral("[Desktop Entry]");
        else if (inMain && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// Lists in a desktop entry usually end in a ';': "Audio;Player;" gives two parts, as the empty one
// behind the last ';' is dropped.
QStringList List(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

TEST(InstallTest, ProgramsMenuEntryDescriptionAndIcons)
{
    test::TempFolder prefix;
    QByteArray output;
    // Everything below reads the prefix, so a failed install ends the test here, with cmake's
    // output as the message.
    ASSERT_EQ(test::RunProgram(QStringLiteral(ZELMP3_CMAKE),
                               {QStringLiteral("--install"), QStringLiteral(ZELMP3_BUILD_DIR),
                                QStringLiteral("--prefix"), prefix.Path()},
                               &output),
              0)
        << output.toStdString();

    for (const char* name : {"zelmp3", "zelmp3-tool"}) {
        const QFileInfo program(prefix.File(QStringLiteral("bin/") + QString::fromLatin1(name)));
        EXPECT_TRUE(program.isFile() && program.isExecutable()) << name;
    }
    // Started from the prefix, so the installed copy must run from there, not only exist.
    ASSERT_EQ(test::RunProgram(prefix.File(QStringLiteral("bin/zelmp3")),
                               {QStringLiteral("--version")}, &output),
              0);
    EXPECT_TRUE(output.startsWith("ZEL Mp3 ")) << output.toStdString();

    // The menu entry: valid, and it starts the installed player on the file it is given.
    const QString id = DesktopId(); // also the player's DesktopEntry on the bus
    // The id ties the installed files together: it names this file and the icons, and must come
    // back in the Icon key and the AppStream id.
    const QString desktop = prefix.File(QStringLiteral("share/applications/%1.desktop").arg(id));
    ASSERT_TRUE(QFileInfo(desktop).isFile());
    EXPECT_EQ(test::RunProgram(QStringLiteral("desktop-file-validate"), {desktop}, &output), 0)
        << "desktop-file-validate (package desktop-file-utils): " << output.toStdString();
    const QMap<QString, QString> entry = DesktopEntry(desktop);
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("ZEL Mp3"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    // "zelmp3 %f" splits into two parts. The count is asserted because exec[1] is read below; %f
    // stands for a single file.
    const QStringList exec = entry.value(QStringLiteral("Exec")).split(QLatin1Char(' '));
    ASSERT_EQ(exec.size(), 2);
    EXPECT_TRUE(QFileInfo(prefix.File(QStringLiteral("bin/") + exec[0])).isExecutable());
    EXPECT_EQ(exec[1], QStringLiteral("%f"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), id);
    for (const char* category : {"AudioVideo", "Audio", "Player"})
        EXPECT_TRUE(List(entry.value(QStringLiteral("Categories"))).contains(category)) << category;
    for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/x-ms-wma"})
        EXPECT_TRUE(List(entry.value(QStringLiteral("MimeType"))).contains(type)) << type;

    // The icon, at each size: square, clear around its rounded corners, solid inside.
    const QStringList sizes = QStringLiteral(ZELMP3_ICON_SIZES).split(QLatin1Char(','));
    EXPECT_GE(sizes.size(), 4);
    for (const QString& text : sizes) {
        const int size = text.toInt();
        // The size fills both %1 places: 48 gives 48x48/apps. A missing or unreadable file loads
        // as a null image of size 0x0, so the size check stops the test before a pixel is read.
        const QImage icon(
            prefix.File(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id)));
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
    }

    // The AppStream description names the same program.
    const QString metainfo = prefix.File(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id));
    // --no-net keeps the validator off the network, so the result does not depend on a connection.
    EXPECT_EQ(test::RunProgram(QStringLiteral("appstreamcli"),
                               {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo},
                               &output),
              0)
        << "appstreamcli (package appstream): " << output.toStdString();
    const QString xml = QString::fromUtf8(test::ReadBytes(metainfo));
    // A plain text search: the elements have to be written exactly so, without blanks or further
    // attributes.
    EXPECT_TRUE(xml.contains(QStringLiteral("<id>%1</id>").arg(id)));
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(id)));
}

} // namespace
} // namespace zel
