// Reads the same few thousand songs (MakeSongSet: half of them behind ID3v2 tags with cover
// art) with Mp3Info, with GetMp3Details, with TagLib (ID3v1 and audio properties) and with
// a bare loop that opens, reads the same bytes as our readers and closes, then prints how
// they compare; and 50 songs of 60 s of varying rate without a frame count, whose frames
// Mp3Info counts, beside a bare loop reading each frame header. The songs sit in the page cache, as
// the ones under the mouse pointer do, so the figures compare the work per file, not the disk.
//
// Usage: metadata_bench [--songs=N] [--rows] [benchmark options]. With --rows it ends
// with one line per comparison for bench/bench.sh (see lists_bench.cpp). Unless told
// otherwise each
// benchmark runs nine times, the runs of all benchmarks shuffled together, and the
// medians are compared, which keeps a busy machine's bursts out of the ratios.

#include "benchsupport.h"
#include "metadata/mp3details.h"
#include "metadata/mp3info.h"
#include "songset.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Song {
    QString path;
    std::string native;
};

std::vector<Song> songs;
// Songs of a varying rate that count no frames: the readers count them header by header.
std::vector<Song> uncounted;

bool MakeSongs(const QString& folder, int count)
{
    for (const std::string& path :
         zel::bench::MakeSongSet(QFile::encodeName(folder).toStdString(), count))
        songs.push_back({QFile::decodeName(path.c_str()), path});
    return !songs.empty();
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

// The bytes both readers read: the first 4096, 4096 behind an ID3v2 tag, the last 128.
void BM_BareReadSongBytes(benchmark::State& state)
{
    std::size_t index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(zel::bench::ReadFloorBytes(Next(index).native.c_str()));
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameWalk(benchmark::State& state)
{
    zel::Mp3Info info;
    std::size_t index = 0;
    for (auto _ : state) {
        info.SetFileName(uncounted[index].path);
        benchmark::DoNotOptimize(info.Seconds());
        index = (index + 1) % uncounted.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareReadFrameHeaders(benchmark::State& state)
{
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zel::bench::ReadFrameHeaders(uncounted[index].native.c_str()));
        index = (index + 1) % uncounted.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareReadSongBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareReadFrameHeaders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mp3Info)->Unit(benchmark::kMicrosecond);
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
    for (const std::string& path :
         zel::bench::MakeUncountedSongs(QFile::encodeName(folder.path()).toStdString(), 50))
        uncounted.push_back({QFile::decodeName(path.c_str()), path});
    if (uncounted.empty()) {
        std::fprintf(stderr, "cannot make the songs without a frame count\n");
        return 1;
    }
    std::printf("%d songs and %zu of 60 s without a frame count in %s\n", count, uncounted.size(),
                qPrintable(folder.path()));

    zel::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&reporter](const char* name) { return reporter.Time(name); };
    const double bareInfo = time("BM_BareReadSongBytes");
    const double info = time("BM_Mp3Info");
    const double details = time("BM_GetMp3Details");
    const double taglib = time("BM_TagLib");
    const double walk = time("BM_FrameWalk");
    const double bareWalk = time("BM_BareReadFrameHeaders");
    if (bareInfo > 0 && info > 0 && details > 0 && taglib > 0 && walk > 0 && bareWalk > 0) {
        std::printf("\nTime per song, relative:\n");
        std::printf("  Mp3Info / bare read of its bytes        %.2f  (target at most 1.5)\n",
                    info / bareInfo);
        std::printf("  TagLib / Mp3Info                        %.2f  (target at least 2)\n",
                    taglib / info);
        std::printf("  GetMp3Details / bare read of its bytes  %.2f\n", details / bareInfo);
        std::printf("  TagLib / GetMp3Details                  %.2f\n", taglib / details);
        std::printf("  frame walk: %.0f songs/s, bare reads of the headers %.0f songs/s, %.2f\n",
                    1e6 / walk, 1e6 / bareWalk, bareWalk / walk);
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
            // At most 1.5 times the floor's time: at least two thirds of its songs a second.
            row("Mp3Info frame walk, 60 s VBR songs without a count (songs/s)", 1e6 / walk,
                "bare reads of the headers (ratio ours/theirs)", 1e6 / bareWalk, bareWalk / walk,
                ">= 0.67x", bareWalk / walk >= 1 / 1.5);
        }
    }
    return 0;
}
