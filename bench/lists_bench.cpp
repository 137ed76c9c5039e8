// In-process figures of the program's lists against floors measured in the same run:
// the song list filled from folders of 1,000, 10,000 and 100,000 files (mixed-case names,
// some of other kinds) against a bare read and sort of the same folder, and scrolling,
// keys and a refresh at 100,000 entries.
//
// Usage: lists_bench [--rows] [--quick] [benchmark options]
//   --rows   after the benchmarks, one line per comparison for bench/bench.sh:
//            row<TAB>figure<TAB>ours<TAB>against<TAB>theirs<TAB>ratio<TAB>target<TAB>met
//   --quick  small folders and few repetitions, to see that everything still runs
//
// Each benchmark runs five times, the runs of all benchmarks shuffled together, and the
// medians are compared, which keeps a busy machine's bursts out of the ratios.
//
// A new list joins by adding its benchmarks below and a line to kComparisons: the
// play-list at 32,767 entries, the name tools list and the song search over 100,000.

#include "benchsupport.h"
#include "ui/controls/listcontrols.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// Folder sizes; --quick makes them small.
std::vector<int> folderSizes = {1000, 10000, 100000};
int largeSize = 100000;
std::map<int, std::unique_ptr<QTemporaryDir>> folders;

// Names as people keep them: mixed case, numbers, spaces, and one file in eight of
// another kind (pictures, play-lists, notes) that the list must leave out.
std::string EntryName(int i)
{
    static const char* const artists[] = {"Abba",   "beatles",       "CREAM",   "Doors",
                                          "eagles", "Fleetwood Mac", "genesis", "Hollies"};
    static const char* const kinds[] = {".mp3", ".MP3", ".Mp3", ".wav", ".WMA", ".mp3", ".mp3"};
    static const char* const others[] = {".jpg", ".m3u", ".txt", ".nfo"};
    char name[96];
    if (i % 8 == 7)
        std::snprintf(name, sizeof name, "%s - Cover %06d%s", artists[i % 8], i, others[i % 4]);
    else
        std::snprintf(name, sizeof name, "%s - Song %06d%s", artists[(i * 7) % 8],
                      (i * 7919) % 1000003, kinds[i % 7]);
    return name;
}

const QString& Folder(int size)
{
    auto& folder = folders[size];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        const std::string base = folder->path().toStdString() + '/';
        for (int i = 0; i < size; ++i) {
            const int fd =
                ::open((base + EntryName(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    static std::map<int, QString> paths;
    return paths[size] = folder->path();
}

bool IsSong(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length < 4)
        return false;
    const char* extension = name + length - 4;
    return strcasecmp(extension, ".mp3") == 0 || strcasecmp(extension, ".wav") == 0 ||
           strcasecmp(extension, ".wma") == 0;
}

// The floor: one pass over the folder keeping the song names, sorted without regard to
// letter case; no list, no text conversion.
void BM_FolderReadSort(benchmark::State& state)
{
    const std::string folder = Folder(int(state.range(0))).toStdString();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.' && entry->d_type == DT_REG && IsSong(entry->d_name))
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(names.data());
    }
}

// A song list as the player shows it, on screen (offscreen), with one pass of the event
// loop so that it lays out and paints what it shows.
class ShownList {
public:
    ShownList()
        : list_(QStringLiteral("*.mp3;*.wav;*.wma"))
    {
        list_.resize(421, 178);
        list_.show();
        QApplication::processEvents();
    }
    zel::FileListBox& operator*() { return list_; }
    zel::FileListBox* operator->() { return &list_; }
    void Settle() { QApplication::processEvents(); }

private:
    zel::FileListBox list_;
};

void BM_SongListFill(benchmark::State& state)
{
    const QString& folder = Folder(int(state.range(0)));
    ShownList list;
    for (auto _ : state) {
        list->SetPath(folder);
        list.Settle();
    }
    state.counters["entries"] = list->ListCount();
}

void BM_SongListRefresh(benchmark::State& state)
{
    ShownList list;
    list->SetPath(Folder(int(state.range(0))));
    list.Settle();
    for (auto _ : state) {
        list->Refresh();
        list.Settle();
    }
}

// From one end of the list to the other with the scroll bar, painted.
void BM_SongListScroll(benchmark::State& state)
{
    ShownList list;
    list->SetPath(Folder(int(state.range(0))));
    list.Settle();
    QScrollBar* bar = list->verticalScrollBar();
    bool down = true;
    for (auto _ : state) {
        bar->setValue(down ? bar->maximum() : bar->minimum());
        list->viewport()->repaint();
        down = !down;
    }
}

// End, Home, Page Down and Down in turn, each answered and painted.
void BM_SongListKeys(benchmark::State& state)
{
    ShownList list;
    list->SetPath(Folder(int(state.range(0))));
    list->SetListIndex(0);
    list.Settle();
    const Qt::Key keys[] = {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Down};
    std::size_t next = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, keys[next], Qt::NoModifier);
        QApplication::sendEvent(&*list, &press);
        list->viewport()->repaint();
        next = (next + 1) % std::size(keys);
    }
}

// One comparison of the table: our benchmark against a floor (or an absolute bound when
// `against` is null) with the largest ratio, or time in milliseconds, that meets it.
struct Comparison {
    const char* figure;
    const char* ours;
    const char* against;
    const char* againstName;
    double target;
};

// The rows bench/bench.sh prints; new lists add theirs here.
std::vector<Comparison> Comparisons()
{
    std::vector<Comparison> rows;
    static std::vector<std::string> texts;
    const auto text = [](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
    texts.reserve(32);
    for (int size : folderSizes) {
        const std::string n = std::to_string(size);
        rows.push_back({text("Song list fill, " + n + " files (ms)"), text("BM_SongListFill/" + n),
                        text("BM_FolderReadSort/" + n), "bare read + sort", 2.0});
    }
    const std::string n = std::to_string(largeSize);
    rows.push_back({text("Song list refresh, " + n + " files (ms)"),
                    text("BM_SongListRefresh/" + n), text("BM_FolderReadSort/" + n),
                    "bare read + sort", 2.0});
    // A step the eye sees as a pause takes 50 ms or more.
    rows.push_back({text("Song list scroll end to end, " + n + " (ms)"),
                    text("BM_SongListScroll/" + n), nullptr, "no visible pause", 50});
    rows.push_back({text("Song list key (End/Home/PgDn/Down), " + n + " (ms)"),
                    text("BM_SongListKeys/" + n), nullptr, "no visible pause", 50});
    return rows;
}

void Register()
{
    for (int size : folderSizes) {
        benchmark::RegisterBenchmark("BM_FolderReadSort", BM_FolderReadSort)->Arg(size);
        benchmark::RegisterBenchmark("BM_SongListFill", BM_SongListFill)->Arg(size);
    }
    benchmark::RegisterBenchmark("BM_SongListRefresh", BM_SongListRefresh)->Arg(largeSize);
    benchmark::RegisterBenchmark("BM_SongListScroll", BM_SongListScroll)->Arg(largeSize);
    benchmark::RegisterBenchmark("BM_SongListKeys", BM_SongListKeys)->Arg(largeSize);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool rows = false;
    bool quick = false;
    bool repetitionsGiven = false;
    std::vector<char*> args(argv, argv + argc);
    for (auto it = args.begin() + 1; it != args.end();) {
        const std::string arg(*it);
        repetitionsGiven = repetitionsGiven || arg.starts_with("--benchmark_repetitions");
        if (arg == "--rows" || arg == "--quick") {
            (arg == "--rows" ? rows : quick) = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    if (quick) {
        folderSizes = {100, 1000};
        largeSize = 1000;
    }
    char repetitions[] = "--benchmark_repetitions=5";
    char fewRepetitions[] = "--benchmark_repetitions=1";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    char minTime[] = "--benchmark_min_time=0.2";
    char quickTime[] = "--benchmark_min_time=0.01";
    if (!repetitionsGiven) {
        args.push_back(quick ? fewRepetitions : repetitions);
        args.push_back(interleaving);
        args.push_back(aggregatesOnly);
        args.push_back(quick ? quickTime : minTime);
    }
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    Register();
    for (int size : folderSizes)
        Folder(size);

    zel::bench::MedianReporter reporter(zel::bench::MedianReporter::Unit::Milliseconds);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool complete = true;
    std::printf("\n"); // the console report may end inside a line
    for (const Comparison& c : Comparisons()) {
        const double ours = reporter.Time(c.ours);
        const double theirs = c.against ? reporter.Time(c.against) : 0.0;
        if (ours == 0.0 || (c.against && theirs == 0.0)) {
            std::fprintf(stderr, "no figure for %s\n", c.figure);
            complete = false;
            continue;
        }
        if (!rows)
            continue;
        if (c.against) {
            const double ratio = ours / theirs;
            std::printf("row\t%s\t%.2f\t%s\t%.2f\t%.2f\t<= %.1fx\t%s\n", c.figure, ours,
                        c.againstName, theirs, ratio, c.target, ratio <= c.target ? "yes" : "NO");
        } else {
            std::printf("row\t%s\t%.2f\t%s\t\t\t< %.0f ms\t%s\n", c.figure, ours, c.againstName,
                        c.target, ours < c.target ? "yes" : "NO");
        }
    }
    return complete ? 0 : 1;
}
