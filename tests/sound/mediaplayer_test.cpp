#include "sound/mediaplayer.h"

#include "support/fixtures.h"
#include "support/soundserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace zel {
namespace {

using test::Capture;
using test::ScopedAudioSink;

constexpr double ToneSeconds = 3.0;
constexpr double ToneHz = 440.0;
constexpr int EndWaitMs = 15000;

struct Song {
    const char* label;
    QString path;
};

// The same tone in every format the player lists, made once for all tests.
class Songs {
public:
    static const Songs& Get()
    {
        static const Songs songs;
        return songs;
    }

    QString wav, cbr, vbr, wma, withCover, shortWav, cover;
    std::vector<Song> all;

private:
    Songs()
    {
        wav = test::WriteBytes(folder_.File("tone.wav"), test::ToneWav(ToneSeconds, ToneHz));
        shortWav = test::WriteBytes(folder_.File("short.wav"), test::ToneWav(2.0, ToneHz));
        cbr = folder_.File("cbr.mp3");
        test::MakeMp3(cbr, ToneSeconds,
                      {QStringLiteral("--cbr"), QStringLiteral("-b"), QStringLiteral("128")});
        vbr = folder_.File("vbr.mp3");
        test::MakeMp3(vbr, ToneSeconds, {QStringLiteral("-V"), QStringLiteral("2")});
        wma = folder_.File("tone.wma");
        test::MakeWma(wma, ToneSeconds);
        cover = folder_.File("cover.png");
        withCover = folder_.File("cover.mp3");
        test::MakePicture(cover);
        test::AddCoverPicture(cbr, cover, withCover);
        all = {{"wav", wav},
               {"cbr mp3", cbr},
               {"vbr mp3", vbr},
               {"wma", wma},
               {"mp3 with cover picture", withCover}};
    }

    test::TempFolder folder_;
};

std::optional<Error> ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// Opens the song and waits for the opening to end, should it outlast the call (the
// first WMA loads its decoder's libraries; a loaded machine may take longer than the
// call waits). Returns the opening's error, thrown or raised later.
std::optional<Error> Open(MediaPlayer& player, const QString& path)
{
    QSignalSpy errors(&player, &MediaPlayer::PlayerError);
    if (std::optional<Error> error = ErrorOf([&] { player.SetFileName(path); }))
        return error;
    EXPECT_TRUE(test::WaitFor([&] { return !player.Opening(); }, EndWaitMs));
    if (!errors.isEmpty())
        return player.LastError();
    return std::nullopt;
}

// Plays the song and waits for its end, then a moment longer, so that an end told twice
// shows in the spy's count. False when no end came in time.
bool PlayToTheEnd(MediaPlayer& player, QSignalSpy& ends)
{
    player.Play();
    if (!ends.wait(EndWaitMs))
        return false;
    QTest::qWait(200);
    return true;
}

// Plays the song to its end with the decoded sound written to a WAV file, and reads it
// back once the player is gone (the file is complete only then).
Capture PlayCaptured(const QString& song, int volume = 0, double startAt = -1)
{
    test::TempFolder out;
    const QString wav = out.File(QStringLiteral("out.wav"));
    {
        ScopedAudioSink options(test::CaptureOutput(wav));
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
        player.SetVolume(volume);
        player.SetFileName(song);
        if (startAt >= 0)
            player.SetCurrentPosition(startAt);
        player.Play();
        EXPECT_TRUE(ends.wait(EndWaitMs)) << song.toStdString();
    }
    return test::ReadCapture(wav);
}

TEST(MediaPlayerTest, EverySongEndsOnceWithItsLength)
{
    for (const Song& song : Songs::Get().all) {
        SCOPED_TRACE(song.label);
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
        QSignalSpy errors(&player, &MediaPlayer::PlayerError);
        EXPECT_FALSE(Open(player, song.path));
        EXPECT_EQ(player.FileName(), song.path);
        EXPECT_NEAR(player.Duration(), ToneSeconds, 0.05);

        ASSERT_TRUE(PlayToTheEnd(player, ends));
        EXPECT_EQ(ends.count(), 1);
        EXPECT_EQ(player.FileName(), song.path);
        EXPECT_EQ(player.CurrentPosition(), 0);
        EXPECT_NEAR(player.Duration(), ToneSeconds, 0.05);

        // After the end, Play starts the song again from its beginning.
        ASSERT_TRUE(PlayToTheEnd(player, ends));
        EXPECT_EQ(ends.count(), 2);
        EXPECT_EQ(errors.count(), 0);
    }
}

TEST(MediaPlayerTest, CutOffAndDamagedSongsEndOnce)
{
    const QByteArray whole = test::ReadBytes(Songs::Get().cbr);
    ASSERT_GT(whole.size(), 30000);
    QByteArray damaged = whole;
    // Noise over a stretch in the middle, as a bad sector would leave it.
    quint32 seed = 12345;
    for (qsizetype i = whole.size() / 3; i < whole.size() / 3 + 4000; ++i) {
        seed = seed * 1103515245 + 12345;
        damaged[i] = static_cast<char>(seed >> 24);
    }
    test::TempFolder folder;
    const struct {
        const char* label;
        QString path;
    } cases[] = {
        {"cut off",
         test::WriteBytes(folder.File(QStringLiteral("cut.mp3")), whole.left(whole.size() / 2))},
        {"damaged", test::WriteBytes(folder.File(QStringLiteral("damaged.mp3")), damaged)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
        QSignalSpy errors(&player, &MediaPlayer::PlayerError);
        player.SetFileName(c.path);
        ASSERT_TRUE(PlayToTheEnd(player, ends));
        EXPECT_EQ(ends.count(), 1);
        EXPECT_EQ(errors.count(), 0);
    }
}

// Pictures and video beside the sound (a cover in the ID3v2 tag, a video track in an ASF
// file) are left alone: the sound plays whole, and nothing waits for a picture's output.
TEST(MediaPlayerTest, PicturesAndVideoBesideTheSoundAreLeftAlone)
{
    test::TempFolder folder;
    const QString withVideo = folder.File(QStringLiteral("video.wma"));
    ASSERT_TRUE(
        test::RunFfmpeg({QStringLiteral("-i"), Songs::Get().wav, QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=64x48:rate=10:duration=%1").arg(ToneSeconds),
                         QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-c:v"),
                         QStringLiteral("wmv2"), withVideo}));
    for (const Song& song : {Song{"mp3 with cover picture", Songs::Get().withCover},
                             Song{"asf with a video track", withVideo}}) {
        SCOPED_TRACE(song.label);
        const Capture sound = PlayCaptured(song.path);
        EXPECT_NEAR(sound.Seconds(), ToneSeconds, 0.1);
        EXPECT_NEAR(test::ToneFrequency(sound), ToneHz, ToneHz * 0.02);
    }
}

TEST(MediaPlayerTest, DecodedSoundIsTheTone)
{
    for (const Song& song : Songs::Get().all) {
        SCOPED_TRACE(song.label);
        const Capture sound = PlayCaptured(song.path);
        ASSERT_FALSE(sound.left.empty());
        EXPECT_NEAR(sound.Seconds(), ToneSeconds, 0.1);
        EXPECT_NEAR(test::ToneFrequency(sound), ToneHz, ToneHz * 0.02);
    }
}

TEST(MediaPlayerTest, VolumeAttenuatesByItsDecibels)
{
    const Songs& songs = Songs::Get();
    for (const Song& song : {Song{"wav", songs.wav}, Song{"cbr mp3", songs.cbr}}) {
        SCOPED_TRACE(song.label);
        const double full = test::LevelDb(PlayCaptured(song.path, 0));
        // The tone is written at half of full scale: −9.03 dB as RMS.
        EXPECT_NEAR(full, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.5);
        for (int volume : {-600, -2290}) {
            SCOPED_TRACE(volume);
            const double level = test::LevelDb(PlayCaptured(song.path, volume));
            EXPECT_NEAR(level - full, volume / 100.0, 0.5);
        }
    }
}

TEST(MediaPlayerTest, VolumeKeepsTheLastValueAndRefusesOthers)
{
    MediaPlayer player;
    EXPECT_EQ(player.Volume(), 0);
    struct Case {
        int value;
        bool accepted;
    };
    const Case cases[] = {{-2290, true}, {-10000, true}, {0, true},         {-10001, false},
                          {1, false},    {-600, true},   {INT32_MIN, false}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<Error> error = ErrorOf([&] { player.SetVolume(c.value); });
        if (c.accepted) {
            EXPECT_FALSE(error);
            expected = c.value;
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->Number(), ErrorNumber::InvalidArgument);
            EXPECT_EQ(error->Source(), QStringLiteral("MediaPlayer"));
        }
        EXPECT_EQ(player.Volume(), expected);
    }
}

TEST(MediaPlayerTest, StartingAfterASeekPlaysFromThere)
{
    const Songs& songs = Songs::Get();
    for (const Song& song : songs.all) {
        SCOPED_TRACE(song.label);
        const Capture sound = PlayCaptured(song.path, 0, 1.0);
        EXPECT_NEAR(sound.Seconds(), ToneSeconds - 1.0, 0.1);
    }
}

TEST(MediaPlayerTest, PauseHoldsThePositionAndPlayResumes)
{
    ScopedAudioSink timed(test::RealTimeOutput());
    MediaPlayer player;
    player.SetFileName(Songs::Get().wav);
    EXPECT_EQ(player.CurrentPosition(), 0);
    player.Play();
    QTest::qWait(400);
    player.Pause();
    QTest::qWait(50);
    const double held = player.CurrentPosition();
    EXPECT_GT(held, 0.2);
    QTest::qWait(400);
    EXPECT_NEAR(player.CurrentPosition(), held, 0.01);
    // A second Pause changes nothing.
    player.Pause();
    EXPECT_NEAR(player.CurrentPosition(), held, 0.01);
    player.Play();
    QTest::qWait(300);
    EXPECT_GT(player.CurrentPosition(), held + 0.15);
}

TEST(MediaPlayerTest, SeekingMovesThePosition)
{
    ScopedAudioSink timed(test::RealTimeOutput());
    MediaPlayer player;
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    player.SetFileName(Songs::Get().wav);
    player.Play();
    QTest::qWait(100);
    player.SetCurrentPosition(1.0);
    QTest::qWait(20);
    EXPECT_NEAR(player.CurrentPosition(), 1.0, 0.1) << "while playing";

    player.Pause();
    player.SetCurrentPosition(2.0);
    QTest::qWait(100);
    EXPECT_NEAR(player.CurrentPosition(), 2.0, 0.1) << "while paused";

    // The engine reads a negative target from the end; the player means the start.
    player.SetCurrentPosition(-1.0);
    QTest::qWait(100);
    EXPECT_NEAR(player.CurrentPosition(), 0.0, 0.1) << "before the start";

    const std::optional<Error> error =
        ErrorOf([&] { player.SetCurrentPosition(std::numeric_limits<double>::quiet_NaN()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Number(), ErrorNumber::InvalidArgument);

    player.SetCurrentPosition(ToneSeconds + 5);
    player.Play();
    EXPECT_TRUE(ends.wait(EndWaitMs)) << "a position past the end ends the song";
}

// A display sleeps between StateChanged signals, so each change of what it shows must
// raise one (from the event loop), and the clock alone must not.
TEST(MediaPlayerTest, DisplayChangesAreRaisedAndTheClockAloneRaisesNone)
{
    ScopedAudioSink timed(test::RealTimeOutput());
    MediaPlayer player;
    QSignalSpy changes(&player, &MediaPlayer::StateChanged);
    const auto wait = [](const std::function<bool()>& condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < 2000)
            QTest::qWait(5);
        return condition();
    };
    struct Step {
        const char* label;
        std::function<void()> call;
        bool advancing;
    };
    const Step steps[] = {
        {"open", [&] { player.SetFileName(Songs::Get().wav); }, false},
        {"play", [&] { player.Play(); }, true},
        {"volume", [&] { player.SetVolume(-600); }, true},
        {"pause", [&] { player.Pause(); }, false},
        {"move while paused", [&] { player.SetCurrentPosition(0.5); }, false},
        {"play again", [&] { player.Play(); }, true},
        {"stop", [&] { player.Stop(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        changes.clear();
        step.call();
        EXPECT_EQ(changes.count(), 0) << "raised inside the call";
        EXPECT_TRUE(wait([&] { return changes.count() > 0; }));
        EXPECT_TRUE(wait([&] { return player.Advancing() == step.advancing; }));
        if (step.advancing) {
            QTest::qWait(50); // the engine's own reports of the start have come
            changes.clear();
            QTest::qWait(400);
            EXPECT_EQ(changes.count(), 0) << "the position moved on by itself";
        }
    }

    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    player.SetCurrentPosition(ToneSeconds - 0.3);
    player.Play();
    ASSERT_TRUE(ends.wait(EndWaitMs));
    changes.clear();
    EXPECT_TRUE(wait([&] { return changes.count() > 0 || !player.Advancing(); }));
    EXPECT_FALSE(player.Advancing());
}

TEST(MediaPlayerTest, StopRewindsKeepsTheSongAndDoesNotEndIt)
{
    ScopedAudioSink timed(test::RealTimeOutput());
    MediaPlayer player;
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    const QString song = Songs::Get().wav;
    player.SetFileName(song);
    player.Play();
    QTest::qWait(300);
    player.Stop();
    EXPECT_EQ(player.FileName(), song);
    EXPECT_EQ(player.CurrentPosition(), 0);
    EXPECT_NEAR(player.Duration(), ToneSeconds, 0.05);
    player.Pause();
    player.Stop();
    QTest::qWait(300);
    EXPECT_EQ(ends.count(), 0);

    player.Play();
    QTest::qWait(100);
    EXPECT_LT(player.CurrentPosition(), 0.5);
    EXPECT_EQ(ends.count(), 0);
    // Played again after the stop, the song's place goes on with its sound.
    QTest::qWait(400);
    EXPECT_GT(player.CurrentPosition(), 0.2);
}

TEST(MediaPlayerTest, StateChangedTellsEachChangeOnce)
{
    using State = MediaPlayer::PlaybackState;
    ScopedAudioSink timed(test::RealTimeOutput());
    MediaPlayer player;
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    struct Seen {
        State state;
        QString path;
        std::uint64_t opened;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    QObject::connect(&player, &MediaPlayer::StateChanged, [&] {
        seen.push_back({player.State(), player.FileName(), player.OpenCount()});
    });
    const QString song = Songs::Get().wav;
    const struct {
        const char* what;
        std::function<void()> step;
        std::optional<Seen> told; // nothing when the step changed nothing
    } steps[] = {
        {"open and play: one command, one signal",
         [&] {
             player.SetFileName(song);
             player.Play();
         },
         Seen{State::Playing, song, 1}},
        {"pause", [&] { player.Pause(); }, Seen{State::Paused, song, 1}},
        {"pause again", [&] { player.Pause(); }, std::nullopt},
        {"play on", [&] { player.Play(); }, Seen{State::Playing, song, 1}},
        {"the end",
         [&] {
             player.SetCurrentPosition(ToneSeconds - 0.1);
             ASSERT_TRUE(ends.wait(EndWaitMs));
         },
         Seen{State::Stopped, song, 1}},
        {"play after the end opens it anew", [&] { player.Play(); }, Seen{State::Playing, song, 2}},
        {"stop", [&] { player.Stop(); }, Seen{State::Stopped, song, 2}},
        {"stop again", [&] { player.Stop(); }, std::nullopt},
        {"a song that cannot open", [&] { ErrorOf([&] { player.SetFileName("/nowhere/x.mp3"); }); },
         Seen{State::Stopped, QString(), 2}},
    };
    // The same signal also tells what only a display shows (the sound has started, a move
    // has landed), so a step may raise more than one; what they tell must still change
    // once, straight to the step's end state, with no state in between.
    Seen last{State::Stopped, QString(), 0};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const size_t before = seen.size();
        step.step();
        QTest::qWait(100);
        if (!step.told) {
            EXPECT_EQ(seen.size(), before);
            continue;
        }
        std::vector<Seen> changes;
        for (size_t i = before; i < seen.size(); ++i) {
            if (!(seen[i] == (changes.empty() ? last : changes.back())))
                changes.push_back(seen[i]);
        }
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_TRUE(changes.front() == *step.told);
        last = changes.front();
    }
}

TEST(MediaPlayerTest, ReplacedSongDoesNotReportItsEnd)
{
    const Songs& songs = Songs::Get();
    {
        SCOPED_TRACE("replaced while playing");
        ScopedAudioSink timed(test::RealTimeOutput());
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
        player.SetFileName(songs.wav);
        player.Play();
        QTest::qWait(200);
        player.SetFileName(songs.shortWav);
        EXPECT_EQ(player.FileName(), songs.shortWav);
        EXPECT_NEAR(player.Duration(), 2.0, 0.05);
        QTest::qWait(50);
        EXPECT_EQ(player.CurrentPosition(), 0) << "the new song waits for Play";
        QTest::qWait(300);
        EXPECT_EQ(ends.count(), 0);
    }
    {
        // The first song has ended but the event loop has not run yet when the next one
        // is opened: its end must not be taken for the end of the new song.
        SCOPED_TRACE("replaced after an unreported end");
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
        player.SetFileName(songs.wav);
        player.Play();
        QThread::msleep(500);
        player.SetFileName(songs.shortWav);
        QTest::qWait(300);
        EXPECT_EQ(ends.count(), 0);
        ASSERT_TRUE(PlayToTheEnd(player, ends));
        EXPECT_EQ(ends.count(), 1);
    }
}

TEST(MediaPlayerTest, NothingOpen)
{
    MediaPlayer player;
    EXPECT_EQ(player.FileName(), QString());
    EXPECT_EQ(player.CurrentPosition(), 0);
    EXPECT_EQ(player.Duration(), 0);
    for (const auto& [label, call] :
         std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"Play", [&] { player.Play(); }}, {"Pause", [&] { player.Pause(); }}}) {
        SCOPED_TRACE(label);
        const std::optional<Error> error = ErrorOf(call);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Number(), PlayerErrorNumber::NothingOpen);
        EXPECT_EQ(error->Source(), QStringLiteral("MediaPlayer"));
        EXPECT_FALSE(error->Description().isEmpty());
    }
    EXPECT_FALSE(ErrorOf([&] { player.Stop(); }));
    EXPECT_FALSE(ErrorOf([&] { player.SetCurrentPosition(5); }));
    EXPECT_EQ(player.LastError().Number(), 0);
}

TEST(MediaPlayerTest, SongsThatCannotOpenAreReported)
{
    const Songs& songs = Songs::Get();
    test::TempFolder folder;
    const QString text =
        test::WriteBytes(folder.File(QStringLiteral("notes.mp3")), "just some words\n");
    const QString empty = test::WriteBytes(folder.File(QStringLiteral("empty.mp3")), "");
    const QString list = test::WriteBytes(folder.File(QStringLiteral("list.m3u")),
                                          "#EXTM3U\n" + songs.wav.toUtf8() + "\n");
    const QString pipe = folder.File(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString locked =
        test::WriteBytes(folder.File(QStringLiteral("locked.mp3")), test::ReadBytes(songs.cbr));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    struct Case {
        const char* label;
        QString path;
        int number;
    };
    std::vector<Case> cases = {
        {"missing file", folder.File(QStringLiteral("missing.mp3")), ErrorNumber::FileNotFound},
        {"missing folder", folder.File(QStringLiteral("gone/a.mp3")), ErrorNumber::FileNotFound},
        {"empty path", QString(), ErrorNumber::FileNotFound},
        {"folder", folder.Path(), ErrorNumber::PathFileAccess},
        {"pipe", pipe, ErrorNumber::PathFileAccess},
        {"text", text, PlayerErrorNumber::NotPlayable},
        {"empty file", empty, PlayerErrorNumber::NotPlayable},
        {"picture", songs.cover, PlayerErrorNumber::NotPlayable},
        {"play-list", list, PlayerErrorNumber::NotPlayable},
    };
    // The superuser reads every file, so only others can see the refusal.
    if (::geteuid() != 0)
        cases.push_back({"unreadable", locked, ErrorNumber::PermissionDenied});

    MediaPlayer player;
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        player.SetFileName(songs.wav);
        const std::optional<Error> error = Open(player, c.path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Number(), c.number);
        EXPECT_EQ(error->Source(), QStringLiteral("MediaPlayer"));
        EXPECT_TRUE(error->Description().contains(c.path)) << error->what();
        EXPECT_EQ(player.FileName(), QString());
        EXPECT_EQ(player.Duration(), 0);
        const std::optional<Error> play = ErrorOf([&] { player.Play(); });
        ASSERT_TRUE(play);
        EXPECT_EQ(play->Number(), PlayerErrorNumber::NothingOpen);
    }
    // The player goes on working after all of them.
    player.SetFileName(songs.cbr);
    player.Play();
    EXPECT_TRUE(ends.wait(EndWaitMs));
}

// A file filled with one byte value (space kept for a download, a damaged copy) used to
// keep the engine searching it for a format for seconds, past the open timeout, and the
// song after it waited for that search to end as well.
TEST(MediaPlayerTest, LargeFilesOfOneRepeatedByteAreRefusedAtOnce)
{
    const Songs& songs = Songs::Get();
    test::TempFolder folder;
    const auto filled = [&](const char* name, qint64 size, char byte) {
        const QString path = folder.File(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, byte);
        for (qint64 done = 0; done < size; done += block.size())
            file.write(
                block.left(static_cast<qsizetype>(std::min<qint64>(block.size(), size - done))));
        return path;
    };
    const struct {
        const char* label;
        QString path;
    } cases[] = {
        {"64 MiB of zeros", filled("zeros.mp3", qint64(64) << 20, '\0')},
        {"12 MiB of 0xFF", filled("ones.wav", qint64(12) << 20, '\xFF')},
        {"a sparse file",
         [&] {
             const QString path = folder.File(QStringLiteral("sparse.wma"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(256) << 20));
             return path;
         }()},
    };
    MediaPlayer player;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QElapsedTimer clock;
        clock.start();
        const std::optional<Error> error = Open(player, c.path);
        EXPECT_LT(clock.elapsed(), 500);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Number(), PlayerErrorNumber::NotPlayable);
        EXPECT_TRUE(error->Description().contains(c.path)) << error->what();
        EXPECT_TRUE(error->Description().contains(QStringLiteral("unrecognized file format")));
        // The next song does not wait for anything the refused one left behind.
        clock.restart();
        EXPECT_FALSE(Open(player, songs.cbr));
        EXPECT_LT(clock.elapsed(), 1000);
    }
}

// Songs whose headers are followed by long runs of one byte still play: an ID3v2 tag with
// a megabyte of zero padding, and every song the player lists.
TEST(MediaPlayerTest, SongsWithPaddingAfterTheirHeaderPlay)
{
    const Songs& songs = Songs::Get();
    test::TempFolder folder;
    constexpr int Padding = 1 << 20;
    QByteArray id3 = QByteArray("ID3\x03\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0})
        id3 += static_cast<char>((Padding >> shift) & 0x7F);
    const QString padded =
        test::WriteBytes(folder.File(QStringLiteral("padded.mp3")),
                         id3 + QByteArray(Padding, '\0') + test::ReadBytes(songs.cbr));
    std::vector<Song> all = songs.all;
    all.push_back({"ID3v2 tag with a megabyte of padding", padded});
    MediaPlayer player;
    for (const Song& song : all) {
        SCOPED_TRACE(song.label);
        EXPECT_FALSE(Open(player, song.path));
        EXPECT_NEAR(player.Duration(), ToneSeconds, 0.1);
    }
}

TEST(MediaPlayerTest, NotAudioErrorCarriesTheEngineReason)
{
    test::TempFolder folder;
    const QString text = test::WriteBytes(folder.File(QStringLiteral("notes.wav")), "words\n");
    MediaPlayer player;
    const std::optional<Error> error = Open(player, text);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->Description().contains(QStringLiteral("unrecognized file format")))
        << error->what();
}

TEST(MediaPlayerTest, FailureWhilePlayingRaisesPlayerError)
{
    const QString song = Songs::Get().wav;
    // A sound output that fails a few buffers into the song: the song opens, then playing
    // it fails.
    ScopedAudioSink options(QStringLiteral("identity error-after=5 ! fakesink sync=false"));
    MediaPlayer player;
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    QSignalSpy errors(&player, &MediaPlayer::PlayerError);
    player.SetFileName(song);
    player.Play();
    ASSERT_TRUE(errors.wait(EndWaitMs));
    const Error error = player.LastError();
    EXPECT_EQ(error.Number(), PlayerErrorNumber::PlaybackFailed);
    EXPECT_EQ(error.Source(), QStringLiteral("MediaPlayer"));
    EXPECT_TRUE(error.Description().contains(song)) << error.what();
    EXPECT_TRUE(error.Description().contains(QStringLiteral("no sound output"))) << error.what();
    EXPECT_EQ(ends.count(), 0);
    EXPECT_EQ(player.FileName(), song);
    EXPECT_EQ(player.CurrentPosition(), 0);

    // Trying again fails the same way and nothing else breaks.
    const int before = errors.count();
    EXPECT_FALSE(ErrorOf([&] { player.Play(); }));
    EXPECT_TRUE(errors.count() > before || errors.wait(EndWaitMs));
    EXPECT_EQ(ends.count(), 0);
}

TEST(MediaPlayerTest, EngineThatCannotStartLeavesTheProgramRunning)
{
    ScopedAudioSink options(QStringLiteral("nosuchsink"));
    MediaPlayer player;
    for (const auto& [label, call] :
         std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"FileName", [&] { player.SetFileName(Songs::Get().wav); }},
             {"Play", [&] { player.Play(); }},
             {"Pause", [&] { player.Pause(); }}}) {
        SCOPED_TRACE(label);
        const std::optional<Error> error = ErrorOf(call);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Number(), PlayerErrorNumber::EngineUnavailable);
        EXPECT_EQ(error->Source(), QStringLiteral("MediaPlayer"));
        EXPECT_TRUE(error->Description().contains(QStringLiteral("nosuchsink"))) << error->what();
    }
    EXPECT_FALSE(ErrorOf([&] { player.Stop(); }));
    EXPECT_FALSE(ErrorOf([&] { player.SetCurrentPosition(1); }));
    player.SetVolume(-600);
    EXPECT_EQ(player.Volume(), -600);
    EXPECT_EQ(player.FileName(), QString());
    EXPECT_EQ(player.CurrentPosition(), 0);
    EXPECT_EQ(player.Duration(), 0);
}

// What the process holds in memory, in kB.
long ResidentKb()
{
    const QByteArray status = test::ReadBytes(QStringLiteral("/proc/self/status"));
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// gcc tells AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_ADDRESS_SANITIZER 1
#endif
#endif

// Every song takes a pipeline of its own; one that outlives its song (held by the messages
// it posted) keeps its elements, buffers and threads' memory for good: 140 kB a song once.
TEST(MediaPlayerTest, SongAfterSongHoldsNoMoreMemory)
{
#if defined(ZEL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine; the plain build measures";
#endif
    const Songs& songs = Songs::Get();
    MediaPlayer player;
    const auto play = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
            EXPECT_FALSE(Open(player, i % 2 ? songs.cbr : songs.wav));
            player.Play();
            ASSERT_TRUE(ends.wait(EndWaitMs));
        }
    };
    play(20);
    const long before = ResidentKb();
    play(200);
    EXPECT_LT(ResidentKb() - before, 8000) << "kB more after 200 songs";
}

// ---- calls that never wait long -------------------------------------------------------

// An ordinary song opens, and an ordinary refusal is told, within the call, so that the
// callers' boxes come where they always did. A loaded machine may hold up one opening
// past the wait; most of them must answer in the call.
TEST(MediaPlayerTest, OrdinarySongsAndRefusalsAnswerWithinTheCall)
{
    const Songs& songs = Songs::Get();
    test::TempFolder folder;
    const QString text =
        test::WriteBytes(folder.File(QStringLiteral("notes.mp3")), "just some words\n");
    MediaPlayer player;
    ASSERT_FALSE(Open(player, songs.wav)); // the engine has started
    for (const Song& song : {Song{"wav", songs.wav}, Song{"cbr mp3", songs.cbr},
                             Song{"vbr mp3", songs.vbr}, Song{"text", text}}) {
        SCOPED_TRACE(song.label);
        int answered = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            const std::optional<Error> error = ErrorOf([&] { player.SetFileName(song.path); });
            EXPECT_LT(clock.elapsed(), MediaPlayer::AnswerWaitMs + 30);
            if (!player.Opening())
                ++answered;
            EXPECT_TRUE(test::WaitFor([&] { return !player.Opening(); }, EndWaitMs));
            EXPECT_EQ(static_cast<bool>(error), song.path == text);
        }
        EXPECT_GE(answered, 3);
    }
}

// A song whose opening outlasts the call is left opening: the call returns, Play is
// taken, and the length and the start come later through StateChanged.
TEST(MediaPlayerTest, SlowOpeningEndsLaterThroughTheSignals)
{
    test::TempFolder folder;
    const QString song =
        test::WriteBytes(folder.File(QStringLiteral("short.wav")), test::ToneWav(0.3, ToneHz));
    // Every buffer waits a tenth of a second on its way to the output.
    ScopedAudioSink slow(QStringLiteral("identity sleep-time=100000 ! fakesink sync=false"));
    MediaPlayer player;
    QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
    QSignalSpy errors(&player, &MediaPlayer::PlayerError);
    double toldLength = 0;
    QObject::connect(&player, &MediaPlayer::StateChanged,
                     [&] { toldLength = std::max(toldLength, player.Duration()); });

    QElapsedTimer clock;
    clock.start();
    player.SetFileName(song);
    player.Play();
    EXPECT_LT(clock.elapsed(), MediaPlayer::AnswerWaitMs + 30);
    EXPECT_TRUE(player.Opening());
    EXPECT_EQ(player.FileName(), song);
    EXPECT_EQ(player.Duration(), 0);
    EXPECT_EQ(player.State(), MediaPlayer::PlaybackState::Playing);
    EXPECT_EQ(player.CurrentPosition(), 0);

    ASSERT_TRUE(ends.wait(EndWaitMs));
    EXPECT_NEAR(toldLength, 0.3, 0.01);
    EXPECT_EQ(player.OpenCount(), 1u);
    EXPECT_EQ(errors.count(), 0);
}

// An opening that fails after its call has returned raises PlayerError with the error the
// call would have thrown, and leaves nothing open, as the call would have.
TEST(MediaPlayerTest, LateFailuresOfAnOpeningComeAsPlayerError)
{
    const struct {
        const char* label;
        QString output;
        int number;
        const char* text;
    } cases[] = {
        {"an output that fails on its first sound", test::LateFailingOutput(),
         PlayerErrorNumber::NoSoundOutput, "no sound output: "},
        // Sound goes in and nothing comes back, as from a sound server that has stopped.
        {"an output that never answers", QStringLiteral("valve drop=true ! fakesink"),
         PlayerErrorNumber::NoSoundOutput, "no sound output: the sound server does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedAudioSink output(c.output);
        MediaPlayer player;
        QSignalSpy errors(&player, &MediaPlayer::PlayerError);
        QElapsedTimer clock;
        clock.start();
        player.SetFileName(Songs::Get().wav);
        player.Play();
        EXPECT_LT(clock.elapsed(), MediaPlayer::AnswerWaitMs + 30);
        ASSERT_TRUE(errors.wait(MediaPlayer::OpenTimeoutMs + EndWaitMs));
        EXPECT_EQ(errors.count(), 1);
        const Error error = player.LastError();
        EXPECT_EQ(error.Number(), c.number);
        EXPECT_EQ(error.Source(), QStringLiteral("MediaPlayer"));
        EXPECT_TRUE(error.Description().startsWith(
            QStringLiteral("Cannot play \"%1\": %2").arg(Songs::Get().wav, QLatin1String(c.text))))
            << error.what();
        EXPECT_FALSE(player.Opening());
        EXPECT_EQ(player.FileName(), QString());
        EXPECT_EQ(player.State(), MediaPlayer::PlaybackState::Stopped);
        const std::optional<Error> play = ErrorOf([&] { player.Play(); });
        ASSERT_TRUE(play);
        EXPECT_EQ(play->Number(), PlayerErrorNumber::NothingOpen);
    }
}

// ---- the user's sound output: a sound server -------------------------------------------

class SoundServerTest : public ::testing::Test {
protected:
    // Long enough to be playing still when the server is stopped.
    static const QString& LongSong()
    {
        static const test::TempFolder folder;
        static const QString song =
            test::WriteBytes(folder.File(QStringLiteral("long.wav")), test::ToneWav(30, ToneHz));
        return song;
    }

    test::SoundServer server;
    ScopedAudioSink userOutput{QString()}; // empty: the user's default output
};

TEST_F(SoundServerTest, PlaysPausesAndMovesOnTheServer)
{
    ASSERT_TRUE(server.IsRunning());
    MediaPlayer player;
    ASSERT_FALSE(Open(player, LongSong()));
    EXPECT_NEAR(player.Duration(), 30, 0.01);
    player.SetVolume(-600);
    player.Play();
    ASSERT_TRUE(test::WaitFor([&] { return player.Advancing(); }));
    QTest::qWait(300);
    EXPECT_GT(player.CurrentPosition(), 0.1);
    player.Pause();
    const double held = player.CurrentPosition();
    QTest::qWait(300);
    EXPECT_NEAR(player.CurrentPosition(), held, 0.01);
    player.SetCurrentPosition(20);
    player.Play();
    ASSERT_TRUE(test::WaitFor([&] { return player.Advancing(); }));
    EXPECT_NEAR(player.CurrentPosition(), 20, 0.3);
}

// Runs the event loop as the program's does, so that the player's signals are taken the moment
// they come (QTest::qWait sleeps between its passes), until `done` holds or `ms` have gone.
// Returns whether `done` holds.
bool RunEventsUntil(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Pause and play, or a move, at varied moments of a song on the server: after each the place
// moves on from where it was and never falls back, and the end comes. The place is read at
// every change and every millisecond, as a display does, so each resume is asked for its
// place as it starts to play.
TEST_F(SoundServerTest, ThePlaceMovesOnAfterEveryResumeAndTheEndComes)
{
    ASSERT_TRUE(server.IsRunning());
    static const test::TempFolder folder;
    static const QString song =
        test::WriteBytes(folder.File(QStringLiteral("eight.wav")), test::ToneWav(8, ToneHz));
    // Played for playMs, then paused for pauseMs, or moved a second on.
    struct Step {
        int playMs;
        int pauseMs;
    };
    constexpr int Move = -1;
    const std::vector<std::vector<Step>> plays = {
        {{300, 100}, {700, 500}, {400, 50}, {200, 300}},
        {{1000, 300}, {150, 700}, {600, Move}, {100, 200}},
        {{2000, 400}, {250, Move}, {500, 900}, {50, 100}},
    };
    const auto never = [] { return false; };
    for (std::size_t play = 0; play < plays.size(); ++play) {
        SCOPED_TRACE(play);
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::EndOfStream);
        QObject::connect(&player, &MediaPlayer::StateChanged, [&] { player.CurrentPosition(); });
        QTimer display;
        QObject::connect(&display, &QTimer::timeout, [&] { player.CurrentPosition(); });
        display.start(1);
        ASSERT_FALSE(Open(player, song));
        player.Play();
        ASSERT_TRUE(RunEventsUntil([&] { return player.Advancing(); }, 5000));
        for (const Step& step : plays[play]) {
            SCOPED_TRACE(testing::Message() << step.playMs << " ms, then " << step.pauseMs);
            RunEventsUntil(never, step.playMs);
            double from = 0;
            if (step.pauseMs == Move) {
                from = player.CurrentPosition() + 1;
                player.SetCurrentPosition(from);
            } else {
                player.Pause();
                from = player.CurrentPosition();
                RunEventsUntil(never, step.pauseMs);
                player.Play();
            }
            EXPECT_TRUE(RunEventsUntil([&] { return player.CurrentPosition() > from + 0.2; }, 3000))
                << "from " << from << " the place stood at " << player.CurrentPosition();
            EXPECT_GE(player.CurrentPosition(), from - 0.05);
        }
        EXPECT_TRUE(RunEventsUntil([&] { return !ends.isEmpty(); }, EndWaitMs))
            << "at " << player.CurrentPosition();
        RunEventsUntil(never, 100);
        EXPECT_EQ(ends.count(), 1);
    }
}

TEST_F(SoundServerTest, NoServerIsToldAsNoSoundOutputAndPlayWorksOnceItIsBack)
{
    server.End();
    MediaPlayer player;
    const std::optional<Error> error = Open(player, LongSong());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Number(), PlayerErrorNumber::NoSoundOutput);
    EXPECT_TRUE(error->Description().contains(QStringLiteral(": no sound output: ")))
        << error->what();
    EXPECT_TRUE(error->Description().contains(LongSong())) << error->what();

    server.Restart();
    ASSERT_TRUE(server.IsRunning());
    ASSERT_FALSE(Open(player, LongSong()));
    player.Play();
    EXPECT_TRUE(test::WaitFor([&] { return player.Advancing(); }));
}

// A sound server that stops answering (SIGSTOP) holds up no call; the song opened while it
// hangs fails as no sound output once the opening has taken too long, and once the server
// answers again the next song plays.
TEST_F(SoundServerTest, AHungServerHoldsUpNoCall)
{
    MediaPlayer player;
    QSignalSpy errors(&player, &MediaPlayer::PlayerError);
    ASSERT_FALSE(Open(player, LongSong()));
    player.Play();
    ASSERT_TRUE(test::WaitFor([&] { return player.Advancing(); }));
    const Songs& songs = Songs::Get(); // made before the clock runs: lame and ffmpeg take a while

    server.Hang();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"pause", [&] { player.Pause(); }},
        {"play", [&] { player.Play(); }},
        {"volume", [&] { player.SetVolume(-1200); }},
        {"move", [&] { player.SetCurrentPosition(5); }},
        {"position", [&] { player.CurrentPosition(); }},
        {"another song", [&] { player.SetFileName(songs.wav); }},
        {"play it", [&] { player.Play(); }},
        {"stop", [&] { player.Stop(); }},
        {"and again", [&] { player.SetFileName(songs.cbr); }},
    };
    for (const auto& [label, call] : calls) {
        SCOPED_TRACE(label);
        QElapsedTimer clock;
        clock.start();
        call();
        EXPECT_LT(clock.elapsed(), MediaPlayer::AnswerWaitMs + 30);
    }
    EXPECT_TRUE(player.Opening());
    ASSERT_TRUE(errors.wait(MediaPlayer::OpenTimeoutMs + EndWaitMs));
    const Error error = player.LastError();
    EXPECT_EQ(error.Number(), PlayerErrorNumber::NoSoundOutput);
    EXPECT_TRUE(error.Description().contains(QStringLiteral("no sound output")));
    EXPECT_TRUE(error.Description().contains(songs.cbr)) << error.what();
    EXPECT_EQ(player.FileName(), QString());

    server.Resume();
    ASSERT_FALSE(Open(player, LongSong()));
    player.Play();
    EXPECT_TRUE(test::WaitFor([&] { return player.Advancing(); }));
    EXPECT_EQ(errors.count(), 1);
}

} // namespace
} // namespace zel
