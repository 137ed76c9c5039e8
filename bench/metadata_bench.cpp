// Reads the same few thousand songs with Mp3Info, with GetMp3Details, with TagLib (ID3v1
// and audio properties) and with bare loops that open, read the same bytes as our readers
// and close, then prints how they compare. The songs sit in the page cache, as the ones
// under the mouse pointer do, so the figures compare the work per file, not the disk.
//
// Usage: metadata_bench [--songs=N] [--rows] [benchmark options]. With --rows it ends
// with one line per comparison for bench/bench.sh (see lists_bench.cpp). Unless told
// otherwise each
// benchmark runs nine times, the runs of all benchmarks shuffled together, and the
// medians are compared, which keeps a busy machine's bursts out of the ratios.

#include "benchsupport.h"
#include "metadata/mp3details.h"
#include "metadata/mp3info.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Song {
    QString path;
    std::string native;
};

std::vector<Song> songs;

QByteArray ToneWav(double seconds, double frequency)
{
    const int rate = 44100;
    const auto frames = static_cast<quint32>(seconds * rate);
    const quint32 dataBytes = frames * 4;
    QByteArray out;
    auto le32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto le16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    le32(36 + dataBytes);
    out.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(2);
    le32(rate);
    le32(rate * 4);
    le16(4);
    le16(16);
    out.append("data");
    le32(dataBytes);
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample = static_cast<qint16>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
        le16(static_cast<quint16>(sample));
        le16(static_cast<quint16>(sample));
    }
    return out;
}

QByteArray Encode(const QString& folder, const QStringList& options)
{
    const QString wav = folder + QStringLiteral("/source.wav");
    const QString mp3 = folder + QStringLiteral("/source.mp3");
    QFile file(wav);
    if (!file.open(QIODevice::WriteOnly) || file.write(ToneWav(3.0, 440)) < 0)
        return QByteArray();
    file.close();
    QProcess lame;
    lame.start(QStringLiteral("lame"),
               QStringList{QStringLiteral("--quiet")} << options << wav << mp3);
    if (!lame.waitForFinished(60000) || lame.exitCode() != 0)
        return QByteArray();
    QFile encoded(mp3);
    if (!encoded.open(QIODevice::ReadOnly))
        return QByteArray();
    return encoded.readAll();
}

QByteArray Field(const QByteArray& text, int width)
{
    return text.left(width) + QByteArray(qMax(0, width - int(text.size())), ' ');
}

// Two encodings, copied with varied tags; every third copy has no tag at all.
bool MakeSongs(const QString& folder, int count)
{
    const QByteArray cbr = Encode(folder, {QStringLiteral("-b"), QStringLiteral("128")});
    const QByteArray vbr = Encode(folder, {QStringLiteral("-V"), QStringLiteral("2")});
    if (cbr.isEmpty() || vbr.isEmpty())
        return false;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes = i % 2 ? vbr : cbr;
        if (i % 3 != 2) {
            bytes += "TAG" + Field("Song " + QByteArray::number(i), 30) +
                     Field("Artist " + QByteArray::number(i % 97), 30) +
                     Field("Album " + QByteArray::number(i % 31), 30) +
                     Field(QByteArray::number(1960 + i % 60), 4) + Field("Made for timing", 30) +
                     char(i % 148);
        }
        const QString path = folder + QStringLiteral("/song%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        songs.push_back({path, QFile::encodeName(path).toStdString()});
    }
    return true;
}

const Song& Next(std::size_t& index)
{
    const Song& song = songs[index];
    index = (index + 1) % songs.size();
    return song;
}

void BM_Mp3Info(benchmark::State& state)
{
    zel::Mp3Info info;
    std::size_t index = 0;
    for (auto _ : state) {
        info.SetFileName(Next(index).path);
        benchmark::DoNotOptimize(info.kbits());
        benchmark::DoNotOptimize(info.Title());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetMp3Details(benchmark::State& state)
{
    const zel::ErrorSink silent = zel::SilentSink();
    std::size_t index = 0;
    for (auto _ : state) {
        zel::Mp3Details details;
        zel::GetMp3Details(Next(index).path, details, silent);
        benchmark::DoNotOptimize(details.LengthText);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TagLib(benchmark::State& state)
{
    std::size_t index = 0;
    for (auto _ : state) {
        TagLib::MPEG::File file(Next(index).native.c_str(), true, TagLib::AudioProperties::Fast);
        if (const TagLib::ID3v1::Tag* tag = file.ID3v1Tag())
            benchmark::DoNotOptimize(tag->title());
        if (const TagLib::MPEG::Properties* properties = file.audioProperties()) {
            benchmark::DoNotOptimize(properties->lengthInSeconds());
            benchmark::DoNotOptimize(properties->bitrate());
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The bytes a FileName assignment reads: the first 5001 and the last 128.
void BM_BareReadInfoBytes(benchmark::State& state)
{
    std::size_t index = 0;
    char front[5001];
    char tail[128];
    for (auto _ : state) {
        const int fd = ::open(Next(index).native.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        benchmark::DoNotOptimize(::pread(fd, front, sizeof front, 0));
        benchmark::DoNotOptimize(::pread(fd, tail, sizeof tail, st.st_size - 128));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
}

// The bytes GetMp3Details reads: the first 4096.
void BM_BareReadDetailsBytes(benchmark::State& state)
{
    std::size_t index = 0;
    char front[4096];
    for (auto _ : state) {
        const int fd = ::open(Next(index).native.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::pread(fd, front, sizeof front, 0));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareReadInfoBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mp3Info)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareReadDetailsBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMp3Details)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TagLib)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's time per song for the comparison.
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const zel::bench::Options options = zel::bench::Initialize(argc, argv, 3000, 9, true);
    const int count = options.count;
    const bool rows = options.rows;

    QTemporaryDir folder;
    if (!folder.isValid() || !MakeSongs(folder.path(), count)) {
        std::fprintf(stderr, "cannot make the songs (is lame installed?)\n");
        return 1;
    }
    std::printf("%d songs in %s\n", count, qPrintable(folder.path()));

    zel::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&reporter](const char* name) { return reporter.Time(name); };
    const double bareInfo = time("BM_BareReadInfoBytes");
    const double info = time("BM_Mp3Info");
    const double bareDetails = time("BM_BareReadDetailsBytes");
    const double details = time("BM_GetMp3Details");
    const double taglib = time("BM_TagLib");
    if (bareInfo > 0 && info > 0 && bareDetails > 0 && details > 0 && taglib > 0) {
        std::printf("\nTime per song, relative:\n");
        std::printf("  Mp3Info / bare read of its bytes        %.2f  (target at most 1.5)\n",
                    info / bareInfo);
        std::printf("  TagLib / Mp3Info                        %.2f  (target at least 2)\n",
                    taglib / info);
        std::printf("  GetMp3Details / bare read of its bytes  %.2f\n", details / bareDetails);
        std::printf("  TagLib / GetMp3Details                  %.2f\n", taglib / details);
        if (rows) {
            const auto row = [](const char* figure, double ours, const char* against, double theirs,
                                double ratio, const char* target, bool met) {
                std::printf("row\t%s\t%.2f\t%s\t%.2f\t%.2f\t%s\t%s\n", figure, ours, against,
                            theirs, ratio, target, met ? "yes" : "NO");
            };
            row("Mp3Info per song, in process (us)", info, "bare read of its bytes", bareInfo,
                info / bareInfo, "<= 1.5x", info / bareInfo <= 1.5);
            row("Mp3Info per song, in process (us)", info, "TagLib (ratio TagLib/ours)", taglib,
                taglib / info, ">= 2x", taglib / info >= 2);
        }
    }
    return 0;
}
