#include "support/playerfixture.h"

#include "core/application.h"
#include "core/mediaplayer.h"
#include "core/soundengine.h"
#include "core/windows/menus.h"
#include "core/windows/mp3frm.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"

#include <QDir>
#include <QTest>

namespace zel::test {

PlayerFixture::PlayerFixture() = default;
PlayerFixture::~PlayerFixture() = default;

void PlayerFixture::SetUp()
{
    scope = std::make_unique<ScopedMessageService>(boxes);
    qputenv("ZELMP3_HOME", home.File(QStringLiteral("ZEL Mp3")).toUtf8());
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(MusicFolder());
}

void PlayerFixture::TearDown()
{
    app.reset();
    QDir::setCurrent(previousFolder_);
    scope.reset();
}

void PlayerFixture::Start(const QStringList& arguments)
{
    app = std::make_unique<Application>(arguments);
    ASSERT_TRUE(app->Start());
    // The program's start leaves time for the sound engine's before anyone can press play.
    SoundEngineError();
    ended.clear();
    QObject::connect(Player().MediaPlayer1, &MediaPlayer::EndOfStream, &Player(),
                     [this] { ended << Playing(); });
}

Mp3Frm& PlayerFixture::Player()
{
    return app->Player();
}

MenuArray& PlayerFixture::SongMenu()
{
    return *app->MenusWindow().mnuSongItem;
}

QString PlayerFixture::Playing()
{
    return FileNameOf(Player().MediaPlayer1->FileName());
}

bool PlayerFixture::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

StallProbe::StallProbe()
{
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        if (now - last_ > 20)
            gaps_.push_back(now - last_);
        last_ = now;
    });
    timer_.start();
}

int StallProbe::StallsLongerThan(qint64 ms) const
{
    return static_cast<int>(
        std::count_if(gaps_.begin(), gaps_.end(), [ms](qint64 gap) { return gap > ms; }));
}

const QByteArray& ShortSong()
{
    static const QByteArray bytes = [] {
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("short.mp3"));
        MakeMp3(path, 0.4, {QStringLiteral("-b"), QStringLiteral("128")});
        return ReadBytes(path);
    }();
    return bytes;
}

QByteArray TaggedSong(const QString& title)
{
    QByteArray tag = "TAG" + title.toLatin1().left(30).leftJustified(30, ' ');
    tag += QByteArray(125 - 30 - 1, ' ');
    tag += char(12);
    return ShortSong() + tag;
}

} // namespace zel::test
