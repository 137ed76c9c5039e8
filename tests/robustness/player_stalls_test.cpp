// The window goes on answering while files that are no songs are opened and while the sound
// server hangs: the event loop, which also answers MPRIS, never goes 100 ms without
// running.

#include "sound/mediaplayer.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/mp3frm.h"

#include "support/playerfixture.h"
#include "support/soundserver.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

namespace zel {
namespace {

using test::WaitFor;

constexpr qint64 LongestStallMs = 100;

class StallTest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        test::WriteBytes(folder.File(QStringLiteral("1 song.wav")), test::ToneWav(30, 440));
        // Random bytes, as a damaged download leaves them.
        QFile random(folder.File(QStringLiteral("2 random.mp3")));
        ASSERT_TRUE(random.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        QRandomGenerator generator(18);
        for (int i = 0; i < 64; ++i) {
            generator.fillRange(reinterpret_cast<quint32*>(block.data()),
                                block.size() / static_cast<int>(sizeof(quint32)));
            ASSERT_EQ(random.write(block), block.size());
        }
        random.close();
        // Zeros written out, and a sparse file of 3 GB that holds none of its blocks.
        QFile zeros(folder.File(QStringLiteral("3 zeros.mp3")));
        ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
        block.fill('\0');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(zeros.write(block), block.size());
        zeros.close();
        QFile sparse(folder.File(QStringLiteral("4 sparse.mp3")));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(3) << 30));
        sparse.close();
        PlayerFixture::SetUp();
    }
    QString MusicFolder() const override { return folder.Path(); }

    void DoubleClick(int index)
    {
        PlayerForm().File1->SetListIndex(index);
        emit PlayerForm().File1->DblClick();
    }

    test::TempFolder folder;
};

TEST_F(StallTest, FilesThatAreNoSongsNeverHoldUpTheWindow)
{
    const test::ScopedAudioSink realTime(test::RealTimeOutput());
    Start();
    ASSERT_EQ(PlayerForm().File1->ListCount(), 4);
    const test::StallProbe probe;
    for (int bad : {1, 2, 3}) {
        SCOPED_TRACE(bad);
        DoubleClick(0);
        ASSERT_TRUE(WaitFor([&] { return Sound().Advancing(); }));
        boxes.boxes.clear();
        DoubleClick(bad);
        ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
        EXPECT_EQ(boxes.boxes[0].title,
                  QStringLiteral("Error - %1").arg(PlayerErrorNumber::NotPlayable));
    }
    QTest::qWait(200);
    EXPECT_LT(probe.LongestMs(), LongestStallMs);
    RecordProperty("LongestStallMs", static_cast<int>(probe.LongestMs()));
}

class HungServerTest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"1 song.wav", "2 song.wav"})
            test::WriteBytes(folder.File(QString::fromLatin1(name)), test::ToneWav(30, 440));
        PlayerFixture::SetUp();
    }
    QString MusicFolder() const override { return folder.Path(); }

    test::TempFolder folder;
};

// A sound server that stops answering while a song plays (SIGSTOP, as a hung server does):
// pause and next answer at once, the song that cannot reach the server fails as no sound
// output, and once the server answers again play works.
TEST_F(HungServerTest, TheWindowGoesOnAnswering)
{
    test::SoundServer server;
    const test::ScopedAudioSink userOutput{QString()};
    Start();
    PlayerForm().File1->SetListIndex(0);
    Controller().PlayCommand();
    ASSERT_TRUE(WaitFor([&] { return Sound().Advancing(); }));
    const test::StallProbe probe;
    server.Hang();
    Controller().PauseToggle();
    QTest::qWait(100);
    Controller().NextCommand();
    QTest::qWait(100);
    Controller().NextCommand();
    EXPECT_TRUE(Sound().Opening());
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }, MediaPlayer::OpenTimeoutMs + 5000));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title,
              QStringLiteral("Error - %1").arg(PlayerErrorNumber::NoSoundOutput));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("no sound output")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_LT(probe.LongestMs(), LongestStallMs);
    RecordProperty("LongestStallMs", static_cast<int>(probe.LongestMs()));

    server.Resume();
    boxes.boxes.clear();
    Controller().PlayCommand();
    EXPECT_TRUE(WaitFor([&] { return Sound().Advancing(); }));
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
} // namespace zel
