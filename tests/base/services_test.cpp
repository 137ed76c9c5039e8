/*
 * Checks where the data paths come from, how errors and questions reach the message service, and
 * when a Timer ticks. The path test rewrites process-wide environment variables, so guards restore
 * them at its end. The message tests put a recorder in the service's place for one scope, then
 * compare what it noted. The timer tests connect a counting handler and run the event loop with
 * qWait, so the ticks can arrive while the test waits.
 */
#include "base/datapaths.h"
#include "base/events.h"
#include "base/messages.h"
#include "base/timer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace zel {
namespace {

// Puts one environment variable back as it was when the guard was made. The name is kept as a bare
// pointer, so it must outlive the guard; the string literals used here do.
class EnvGuard {
public:
    explicit EnvGuard(const char* name)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
    }
    ~EnvGuard()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so had_
        // decides between restoring an empty value and removing the variable.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(DataPathsTest, HomeOverrideThenXdgThenDefault)
{
    EnvGuard home("ZELMP3_HOME");
    EnvGuard config("XDG_CONFIG_HOME");
    EnvGuard userHome("HOME");

    qputenv("ZELMP3_HOME", "/data/zel/");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(DataFolder(), QStringLiteral("/data/zel"));
    EXPECT_EQ(SettingsFile(), QStringLiteral("/data/zel/Setting Files/Settings.Zel"));
    EXPECT_EQ(PlayListFile(), QStringLiteral("/data/zel/Setting Files/PlayList.zel"));
    EXPECT_EQ(PlayTimesFile(), QStringLiteral("/data/zel/Setting Files/PlayTimes.zel"));

    // The override was taken as the data folder itself; the XDG folder gets the program's own
    // folder added beneath it.
    qunsetenv("ZELMP3_HOME");
    EXPECT_EQ(DataFolder(), QStringLiteral("/cfg/ZEL Mp3"));

    qputenv("HOME", "/home/someone");
    // An empty or relative value counts as none, so both fall through to .config under HOME.
    for (const char* unusable : {"", "relative/cfg"}) {
        qputenv("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(DataFolder(), QStringLiteral("/home/someone/.config/ZEL Mp3")) << unusable;
    }
}

TEST(ErrorBoxTest, TitleAndTextFromTheError)
{
    MessageRecorder recorder;
    ScopedMessageService scope(recorder);
    ShowErrorBox(Error(53, QStringLiteral("MediaPlayer"), QStringLiteral("File not found")));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("Error - 53"));
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("MediaPlayer - File not found"));
    EXPECT_EQ(recorder.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(recorder.boxes[0].buttons, MsgButtons::Ok);
}

TEST(MessageRecorderTest, AnswersFromTheQueueThenTheDefault)
{
    MessageRecorder recorder;
    ScopedMessageService scope(recorder);
    // One answer is queued for two equal questions: the first takes Yes, the second finds the
    // queue empty and gets No.
    recorder.QueueAnswer(MsgResult::Yes);
    EXPECT_EQ(MsgBox(QStringLiteral("Delete?"), MsgButtons::YesNo, QString(), MsgIcon::Question),
              MsgResult::Yes);
    EXPECT_EQ(MsgBox(QStringLiteral("Delete?"), MsgButtons::YesNo, QString(), MsgIcon::Question),
              MsgResult::No);
    recorder.QueueFolder(QStringLiteral("/music"));
    EXPECT_EQ(Messages().ChooseFolder(nullptr, QStringLiteral("Pick"), QStringLiteral("/")),
              QStringLiteral("/music"));
    EXPECT_EQ(Messages().ChooseFolder(nullptr, QStringLiteral("Pick"), QStringLiteral("/")),
              QString());
    // The request that found no queued folder is recorded too.
    EXPECT_EQ(recorder.folderRequests.size(), 2u);
}

TEST(TimerTest, OneMillisecondRunsAtTheFloor)
{
    Timer timer(nullptr, 1, true);
    int ticks = 0;
    QObject::connect(&timer, &Timer::Tick, [&] { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QTest::qWait(5);
    // 300 ms at a 15 ms floor gives about 20 ticks, never hundreds.
    EXPECT_GE(ticks, 5);
    // One more than 300 / 15 = 20, for a tick at the edge of the span.
    EXPECT_LE(ticks, 21);
}

TEST(TimerTest, DisabledOrZeroIntervalNeverTicks)
{
    Timer disabled(nullptr, 1, false);
    Timer zero(nullptr, 0, true);
    int ticks = 0;
    QObject::connect(&disabled, &Timer::Tick, [&] { ++ticks; });
    QObject::connect(&zero, &Timer::Tick, [&] { ++ticks; });
    // Asking for a tick at once must not start a timer that is disabled or has no interval.
    disabled.SetNextTick(0);
    zero.SetNextTick(0);
    QTest::qWait(60);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(zero.Enabled());
}

TEST(TimerTest, HandlerThatNamesItsNextMomentSleepsUntilThen)
{
    Timer timer(nullptr, 1, true);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> at;
    // First tick: the next in 120 ms. Second: none until asked. Later: the interval.
    QObject::connect(&timer, &Timer::Tick, [&] {
        at.push_back(clock.elapsed());
        if (at.size() == 1)
            timer.SetNextTick(120);
        else if (at.size() == 2)
            timer.SetNextTick(-1);
    });
    // The second tick is due at about 135 ms, so some 300 ms remain in which a third would show.
    QTest::qWait(450);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[1] - at[0], 115);
    EXPECT_LT(at[1] - at[0], 250);

    timer.SetEnabled(true); // already enabled: still held
    QTest::qWait(60);
    EXPECT_EQ(at.size(), 2u);

    // Asking for a tick now ends the hold. The handler names no further moment from the third tick
    // on, so the fourth comes by the interval.
    const qint64 asked = clock.elapsed();
    timer.SetNextTick(0);
    QTest::qWait(150);
    ASSERT_GE(at.size(), 4u) << "one tick at once, then the interval again";
    EXPECT_LT(at[2] - asked, 40);
}

TEST(TimerTest, TickNeverRunsInsideItself)
{
    Timer timer(nullptr, 1, true);
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    QObject::connect(&timer, &Timer::Tick, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // The first two ticks wait 50 ms in a nested event loop, longer than three 15 ms periods;
        // a timer that re-entered would bring the depth to 2.
        if (++ticks < 3)
            QTest::qWait(50); // lets further timeouts arrive inside the handler
        --depth;
    });
    QTest::qWait(250);
    EXPECT_EQ(deepest, 1);
    EXPECT_GE(ticks, 3);
}

TEST(TimerTest, SelfDisablingOneShot)
{
    Timer timer(nullptr, 1, true);
    int ticks = 0;
    QObject::connect(&timer, &Timer::Tick, [&] {
        ++ticks;
        // Disabling from inside the handler must also stop the tick that would follow its return.
        timer.SetEnabled(false);
    });
    QTest::qWait(100);
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace zel
