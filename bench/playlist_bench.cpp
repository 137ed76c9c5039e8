// The play-list window at its largest, 32,767 entries: loading both play-list files into
// its lists (hidden, as at start-up, and shown, as the menu's "Load"), adding a song with
// Space, deleting an entry with the Delete key and ReCalcPlayTime, each against floors
// measured in the same run:
//   - a bare read of the same two files, split into lines;
//   - that read with one pass of the event loop per line, which the load must make;
//   - 500 passes of the event loop, which the Delete key must make;
//   - the play times summed from a plain string list instead of the window's list.
//
// Saving both lists ("Save" of the play-list menu) runs beside the floor of writing the same
// bytes whole to the same two files, each replaced through a temporary file.
//
// Usage: playlist_bench [--rows] [benchmark options]. It runs offscreen with its own data
// folder. --rows adds one line per comparison for bench/bench.sh.

#include "app/application.h"
#include "base/datapaths.h"
#include "base/events.h"
#include "base/messages.h"
#include "base/replacefile.h"
#include "benchsupport.h"
#include "playlist/playtimes.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int Entries = 32767;

zel::Application* app = nullptr;

zel::Playlist& Window()
{
    return app->PlaylistWindow();
}

zel::PlaylistForm& Form()
{
    return Window().FormForTesting();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The floor of a load: the bytes of both files read and cut into lines.
QStringList SplitLines(const QByteArray& bytes, bool yieldPerLine)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        if (yieldPerLine)
            zel::DoEvents();
        lines.append(QString::fromUtf8(bytes.constData() + start, end - start));
        start = next;
    }
    return lines;
}

void BareRead(benchmark::State& state, bool yieldPerLine)
{
    for (auto _ : state) {
        QStringList names = SplitLines(ReadAll(zel::PlayListFile()), yieldPerLine);
        QStringList times = SplitLines(ReadAll(zel::PlayTimesFile()), yieldPerLine);
        benchmark::DoNotOptimize(names.size() + times.size());
    }
}

void BM_BareRead(benchmark::State& state)
{
    BareRead(state, false);
}

void BM_BareReadYieldingPerLine(benchmark::State& state)
{
    BareRead(state, true);
}

void Load(benchmark::State& state, bool shown)
{
    if (shown)
        Window().show();
    else
        Window().hide();
    for (int i = 0; i < 20; ++i)
        zel::DoEvents();
    for (auto _ : state) {
        Window().LoadCommand();
        // The lists are drawn once the load is done, inside the measured time.
        zel::DoEvents();
    }
    if (Form().List1->ListCount() != Entries)
        state.SkipWithError("the play-list did not load whole");
    Window().hide();
}

void BM_LoadHidden(benchmark::State& state)
{
    Load(state, false);
}

void BM_LoadShown(benchmark::State& state)
{
    Load(state, true);
}

// Space on a song in the player's list; the added entry goes again outside the timing.
void BM_AddSong(benchmark::State& state)
{
    Window().LoadCommand();
    Window().show();
    zel::Mp3Frm& player = app->PlayerWindow();
    player.FormForTesting().File1->SetListIndex(0);
    for (auto _ : state) {
        emit player.AddToPlayList(player.FormForTesting().File1->FileName());
        zel::DoEvents();
        state.PauseTiming();
        Form().List1->SetListIndex(Form().List1->ListCount() - 1);
        emit Form().List1->KeyDown(46, 0);
        state.ResumeTiming();
    }
    Window().hide();
}

// The Delete key in the middle of the list, with its 500 event passes and the new total;
// the entry comes back outside the timing.
void BM_DeleteEntry(benchmark::State& state)
{
    Window().LoadCommand();
    Window().show();
    const int middle = Entries / 2;
    for (auto _ : state) {
        Form().List1->SetListIndex(middle);
        emit Form().List1->KeyDown(46, 0);
        zel::DoEvents();
        state.PauseTiming();
        Window().AddSong(QStringLiteral("Added song.mp3"));
        state.ResumeTiming();
    }
    Window().hide();
}

void BM_FiveHundredEventPasses(benchmark::State& state)
{
    Window().show();
    for (auto _ : state)
        for (int i = 0; i < 500; ++i)
            zel::DoEvents();
    Window().hide();
}

void BM_ReCalcPlayTime(benchmark::State& state)
{
    Window().LoadCommand();
    for (auto _ : state) {
        Window().SetPlayListSeconds(0);
        Window().ReCalcPlayTime();
        benchmark::DoNotOptimize(Window().PlayListSeconds());
    }
}

void BM_SumPlainTimes(benchmark::State& state)
{
    const zel::StringListItems times(SplitLines(ReadAll(zel::PlayTimesFile()), false));
    for (auto _ : state)
        benchmark::DoNotOptimize(zel::AddPlayTimes(0, times));
}

// The play-list menu's "Save" of the full lists.
void BM_Save(benchmark::State& state)
{
    Window().LoadCommand();
    for (auto _ : state)
        Window().SaveCommand();
}

// The floor of a save: the lines joined as the files hold them, each file replaced whole.
void BM_BareWrite(benchmark::State& state)
{
    const QByteArray names = ReadAll(zel::PlayListFile());
    const QByteArray times = ReadAll(zel::PlayTimesFile());
    for (auto _ : state) {
        const auto join = [](const QStringList& lines) {
            QByteArray bytes;
            for (const QString& line : lines)
                bytes += line.toUtf8() + "\r\n";
            return bytes;
        };
        const QStringList nameLines = SplitLines(names, false);
        const QStringList timeLines = SplitLines(times, false);
        if (!zel::ReplaceFile(zel::PlayListFile() + QStringLiteral(".floor"), join(nameLines)) ||
            !zel::ReplaceFile(zel::PlayTimesFile() + QStringLiteral(".floor"), join(timeLines)))
            state.SkipWithError("cannot write");
    }
}

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadYieldingPerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiveHundredEventPasses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumPlainTimes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReCalcPlayTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's median (or single run) for the comparison.
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!zel::bench::UsePrivateHome(home))
        return 1;
    qputenv("ZELMP3_AUDIO_SINK", "fakesink sync=true");

    QApplication qapp(argc, argv);

    const bool rows = zel::bench::Initialize(argc, argv, 0, 5, false).rows;

    // The song the Space key adds, in the folder the player starts on.
    const QString songs = home.path() + QStringLiteral("/songs");
    QDir().mkpath(songs);
    if (!zel::bench::MakeTone(songs + QStringLiteral("/Added song.mp3"))) {
        std::fprintf(stderr, "cannot make the song (is ffmpeg installed?)\n");
        return 1;
    }
    QDir::setCurrent(songs);

    // A full play-list: 32,767 names and times of every form.
    QDir().mkpath(zel::SettingsFolder());
    QByteArray names;
    QByteArray times;
    for (int i = 0; i < Entries; ++i) {
        names += "Artist " + QByteArray::number(i % 97) + " - Title number " +
                 QByteArray::number(i) + "\r\n";
        times += (i % 3 == 0 ? "3:07" : i % 3 == 1 ? "12:45" : "1:02:03") + QByteArray("\r\n");
    }
    QFile::remove(zel::PlayListFile());
    QFile::remove(zel::PlayTimesFile());
    {
        QFile out(zel::PlayListFile());
        if (!out.open(QIODevice::WriteOnly) || out.write(names) != names.size())
            return 1;
    }
    {
        QFile out(zel::PlayTimesFile());
        if (!out.open(QIODevice::WriteOnly) || out.write(times) != times.size())
            return 1;
    }

    zel::MessageRecorder boxes;
    zel::ScopedMessageService scope(boxes);
    zel::Application application(QStringList{QStringLiteral("zelmp3")});
    if (!application.Start())
        return 1;
    app = &application;

    zel::bench::MedianReporter reporter(zel::bench::MedianReporter::Unit::Milliseconds);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&reporter](const char* name) { return reporter.Time(name); };
    const double bare = time("BM_BareRead");
    const double yielding = time("BM_BareReadYieldingPerLine");
    const double hidden = time("BM_LoadHidden");
    const double shown = time("BM_LoadShown");
    const double passes = time("BM_FiveHundredEventPasses");
    const double remove = time("BM_DeleteEntry");
    const double plain = time("BM_SumPlainTimes");
    const double recalc = time("BM_ReCalcPlayTime");
    const double add = time("BM_AddSong");
    const double write = time("BM_BareWrite");
    const double save = time("BM_Save");
    std::printf("\n%d entries (%lld + %lld bytes), medians in ms:\n", Entries,
                static_cast<long long>(names.size()), static_cast<long long>(times.size()));
    // Figure, ours, the floor's name, the floor, the largest ratio that meets the target.
    const struct {
        const char* figure;
        double ours;
        const char* against;
        double floor;
        double target;
        // The target is a time in ms instead of a ratio; the floor shows what it holds.
        bool absolute = false;
    } comparisons[] = {
        {"Play-list load hidden, 32,767 (ms)", hidden, "bare read yielding per line", yielding, 2},
        {"Play-list load shown, 32,767 (ms)", shown, "bare read yielding per line", yielding, 2},
        {"Play-list save, 32,767 (ms)", save, "bare write of the same lines", write, 2},
        {"Play-list add with Space, 32,767 (ms)", add, "no visible pause", 0, 50},
        // The Delete key's yields are the form's; what it does around them is a removal
        // from two lists of 32,767 and ReCalcPlayTime.
        {"Play-list delete, 32,767 (ms)", remove, "its 500 event passes", passes, 50, true},
        {"ReCalcPlayTime, 32,767 (ms)", recalc, "sum over a plain list", plain, 2},
    };
    for (const auto& c : comparisons) {
        if (c.ours <= 0) {
            std::fprintf(stderr, "no figure for %s\n", c.figure);
            continue;
        }
        if (c.floor > 0) {
            const double ratio = c.ours / c.floor;
            std::printf("  %-40s %9.3f  %-30s %9.3f  %6.2f\n", c.figure, c.ours, c.against, c.floor,
                        ratio);
            if (rows && c.absolute)
                std::printf("row\t%s\t%.3f\t%s\t%.3f\t%.2f\t< %.0f ms\t%s\n", c.figure, c.ours,
                            c.against, c.floor, ratio, c.target, c.ours < c.target ? "yes" : "NO");
            else if (rows)
                std::printf("row\t%s\t%.3f\t%s\t%.3f\t%.2f\t<= %.0fx\t%s\n", c.figure, c.ours,
                            c.against, c.floor, ratio, c.target, ratio <= c.target ? "yes" : "NO");
        } else {
            std::printf("  %-40s %9.3f  %s\n", c.figure, c.ours, c.against);
            if (rows)
                std::printf("row\t%s\t%.3f\t%s\t\t\t< %.0f ms\t%s\n", c.figure, c.ours, c.against,
                            c.target, c.ours < c.target ? "yes" : "NO");
        }
    }
    std::printf("  load hidden / bare read                  %.2f\n", bare > 0 ? hidden / bare : 0);
    app = nullptr;
    return boxes.boxes.empty() ? 0 : 1;
}
