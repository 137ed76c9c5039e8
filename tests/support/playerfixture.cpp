/*
 * Measures event loop stalls and makes song bytes for the player tests. The probe's timer notes
 * the time since its last run, and the stall count is taken from those gaps later.
 */
#include "support/playerfixture.h"

#include "app/application.h"
#include "ui/windows/menus.h"

#include <algorithm>

namespace zel::test {

MenuArray& PlayerFixture::SongMenu()
{
    return *Form(app->MenusWindow().Get()).mnuSongItem;
}

StallProbe::StallProbe()
{
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        // Only gaps above 20 ms are kept, so StallsLongerThan(5) counts the same as
        // StallsLongerThan(20).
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
    // An ID3v1 tag is 128 bytes: "TAG", 30 of title, 94 blanks for artist to comment, and one of
    // genre.
    QByteArray tag = "TAG" + title.toLatin1().left(30).leftJustified(30, ' ');
    tag += QByteArray(125 - 30 - 1, ' ');
    tag += char(12);
    return ShortSong() + tag;
}

} // namespace zel::test
