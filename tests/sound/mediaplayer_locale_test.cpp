// The player under a user locale that writes numbers with a decimal comma, which
// QApplication puts in place: lengths, positions and volumes must not be read or written
// in it. The test runs itself again as a child process with a German locale compiled
// into a temporary folder (the machine itself may have only "C").

#include "sound/mediaplayer.h"

#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace zel {
namespace {

constexpr char ChildVariable[] = "ZELMP3_LOCALE_CHILD";

bool IsChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

TEST(MediaPlayerLocaleTest, PlaysUnderADecimalCommaLocale)
{
    if (IsChild())
        GTEST_SKIP() << "the child runs only the player part";
    test::TempFolder folder;
    const QString locale = folder.File(QStringLiteral("de_DE.UTF-8"));
    QByteArray output;
    // -c: the German source definitions draw warnings that do not affect the result.
    test::RunProgram(QStringLiteral("localedef"),
                     {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("de_DE"),
                      QStringLiteral("-f"), QStringLiteral("UTF-8"), locale},
                     &output);
    ASSERT_TRUE(QDir(locale).exists()) << "localedef failed: " << output.toStdString();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), folder.Path());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MediaPlayerLocaleChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray log = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
}

TEST(MediaPlayerLocaleChild, OpensSetsVolumeAndPlays)
{
    if (!IsChild())
        GTEST_SKIP() << "runs as the child of MediaPlayerLocaleTest";
    // QApplication has taken the locale from the environment, numbers and all.
    ASSERT_NE(std::strstr(std::setlocale(LC_CTYPE, nullptr), "de_DE"), nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, ""), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    MediaPlayer player;

    test::TempFolder folder;
    const QString song =
        test::WriteBytes(folder.File(QStringLiteral("tone.wav")), test::ToneWav(1.5, 440));
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    player.SetVolume(-600);
    player.SetFileName(song);
    // The first song of a process may open after the call, with the engine's start.
    ASSERT_TRUE(test::WaitFor([&] { return !player.Opening(); }));
    EXPECT_NEAR(player.Duration(), 1.5, 0.01);
    player.SetCurrentPosition(0.5);
    player.Play();
    EXPECT_TRUE(ends.wait(15000));
}

} // namespace
} // namespace zel
