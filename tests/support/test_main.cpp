// The shared main of every test: a QApplication on the offscreen platform, with the
// data, config, trash and runtime folders pointed at a fresh temporary folder, the
// session bus at none and songs played on no sound output, so that no test can touch the
// user's own, however it is started: by ctest or straight from bin/.

#include "support/fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Silent, and as fast as the songs decode. A run that names an output keeps it; set
    // and empty, it is the user's own output.
    if (!qEnvironmentVariableIsSet("ZELMP3_AUDIO_SINK"))
        qputenv("ZELMP3_AUDIO_SINK", "fakesink sync=false");

    // Removed at the end with every name in it, also those that are not UTF-8.
    const zel::test::TempFolder home;
    if (home.Path().isEmpty())
        return 2;
    const QByteArray root = home.Path().toUtf8();
    qputenv("ZELMP3_HOME", root + "/ZEL Mp3");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(home.Path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.Path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No test reaches the desktop's own session bus; those that need a bus start one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/runtime/no-bus");

    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
