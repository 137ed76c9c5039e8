// Times the song search window's answer to a keystroke over a folder of 100,000 songs:
// the text box's change, the search of the player's song list and the result list's
// refill and repaint, as the running program does them. The floor beside it is a bare
// loop that only asks every name whether it holds the text (letter case ignored), the
// least any search must do.
//
// The name tools' ".mp3" list of the same folder, read again as its Refresh does and
// painted, runs beside a bare read of the folder's names, kept by their ending and sorted.
//
// Usage: songsearch_bench [--songs=N] [--rows] [benchmark options]. Each benchmark runs
// nine times, the runs shuffled together, and the medians are compared. --rows adds one
// line per comparison for bench/bench.sh.

#include "app/application.h"
#include "benchsupport.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/songsearch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

zel::Application* program = nullptr;

// What a user types, a key at a time, and takes back again: every step is a change.
const QStringList Typing = {"n",       "ni",     "nig",   "nigh", "night", "night ", "night 4",
                            "night 4", "night ", "night", "nigh", "nig",   "ni"};

// Names of the usual shape: track, artist, title, spread over the whole alphabet.
bool MakeFolder(const QString& folder, int count)
{
    static const char* words[] = {"night", "rain", "blue", "river", "home", "fire", "gold",
                                  "stone", "wind", "road", "sun",   "moon", "sea",  "song"};
    constexpr int wordCount = sizeof(words) / sizeof(words[0]);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 - %2 Band %3 - %4 %5 %6.mp3")
                                 .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(words[i % wordCount]))
                                 .arg(i % 997)
                                 .arg(QString::fromLatin1(words[(i / 7) % wordCount]))
                                 .arg(QString::fromLatin1(words[(i / 3) % wordCount]))
                                 .arg(i);
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

zel::SongSearchForm& Search()
{
    return program->SongSearchWindow().Get().FormForTesting();
}

// One keystroke as the window takes it, with the repaint it causes.
void Type(const QString& text)
{
    Search().Text1->SetText(text);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(Search().List1->ListCount());
}

void BM_KeystrokeWhileTyping(benchmark::State& state)
{
    qsizetype step = 0;
    for (auto _ : state) {
        Type(Typing[step]);
        step = (step + 1) % Typing.size();
    }
}

// Every name holds a "." and every name shows: the most the result list can be given.
void BM_KeystrokeListingEverySong(benchmark::State& state)
{
    bool dot = false;
    for (auto _ : state) {
        dot = !dot;
        Type(dot ? QStringLiteral(".") : QStringLiteral(".mp3"));
    }
}

void BM_BareScanWhileTyping(benchmark::State& state)
{
    const zel::ListItems& songs = program->PlayerWindow().Songs();
    qsizetype step = 0;
    for (auto _ : state) {
        const QString& text = Typing[step];
        int found = 0;
        for (int i = 0; i < songs.ListCount(); ++i)
            found += songs.List(i).contains(text, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(found);
        step = (step + 1) % Typing.size();
    }
}

// The name tools' list read again and painted.
void BM_NameToolsRefresh(benchmark::State& state)
{
    zel::FormatMp3Form& tools = program->NameTools().Get().FormForTesting();
    for (auto _ : state) {
        tools.File1->Refresh();
        tools.File1->viewport()->repaint();
        benchmark::DoNotOptimize(tools.File1->ListCount());
    }
}

// The least any list of the folder's songs must do: read the names, keep the ".mp3" ones
// and sort them, letter case ignored.
void BM_BareFolderReadSort(benchmark::State& state)
{
    const QByteArray path =
        QFile::encodeName(program->NameTools().Get().FormForTesting().File1->Path());
    for (auto _ : state) {
        QStringList names;
        if (DIR* dir = ::opendir(path.constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                const QString name = QFile::decodeName(entry->d_name);
                if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
                    names.append(name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        benchmark::DoNotOptimize(names.size());
    }
}

BENCHMARK(BM_NameToolsRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFolderReadSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeWhileTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeListingEverySong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScanWhileTyping)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZELMP3_AUDIO_SINK"))
        qputenv("ZELMP3_AUDIO_SINK", "fakesink sync=true");
    // The program's own data goes to a folder of its own: no settings of the user's.
    QTemporaryDir home;
    QTemporaryDir folder;
    if (!folder.isValid() || !zel::bench::UsePrivateHome(home))
        return 1;

    QApplication qapp(argc, argv);

    const zel::bench::Options options = zel::bench::Initialize(argc, argv, 100000, 9, true);
    const int count = options.count;
    const bool rows = options.rows;

    if (!MakeFolder(folder.path(), count)) {
        std::fprintf(stderr, "cannot make the song folder\n");
        return 1;
    }
    QDir::setCurrent(folder.path()); // the song list starts on it
    zel::Application app(QStringList{QStringLiteral("zelmp3")});
    if (!app.Start())
        return 1;
    program = &app;
    app.MenusWindow().Get().mnuSongItemClick(zel::Menus::NameTools);
    app.MenusWindow().Get().mnuSongItemClick(zel::Menus::SongSearch);
    std::printf("%d songs in the player's list\n", app.PlayerWindow().Songs().ListCount());

    zel::bench::MedianReporter reporter(zel::bench::MedianReporter::Unit::Milliseconds);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double typing = reporter.Time("BM_KeystrokeWhileTyping");
    const double every = reporter.Time("BM_KeystrokeListingEverySong");
    const double bare = reporter.Time("BM_BareScanWhileTyping");
    if (typing > 0 && every > 0 && bare > 0) {
        std::printf("\nOne keystroke, median (target under 50 ms):\n");
        std::printf("  while typing                 %6.2f ms  (%.2f x the bare scan)\n", typing,
                    typing / bare);
        std::printf("  listing every song           %6.2f ms\n", every);
        std::printf("  bare case-insensitive scan   %6.2f ms\n", bare);
    }
    const double tools = reporter.Time("BM_NameToolsRefresh");
    const double floor = reporter.Time("BM_BareFolderReadSort");
    if (tools > 0 && floor > 0)
        std::printf("Name tools list, read again: %.2f ms (%.2f x a bare read and sort)\n", tools,
                    tools / floor);
    if (rows) {
        const QString n = QLocale(QLocale::English).toString(count);
        const QByteArray songs = n.toLatin1();
        if (typing > 0 && bare > 0)
            std::printf("row\tSong search keystroke, %s songs (ms)\t%.2f\tbare scan\t%.2f\t%.2f\t"
                        "< 50 ms\t%s\n",
                        songs.constData(), typing, bare, typing / bare, typing < 50 ? "yes" : "NO");
        if (every > 0)
            std::printf("row\tSong search keystroke listing all, %s (ms)\t%.2f\tno visible "
                        "pause\t\t\t< 50 ms\t%s\n",
                        songs.constData(), every, every < 50 ? "yes" : "NO");
        if (tools > 0 && floor > 0)
            std::printf("row\tName tools list refresh, %s songs (ms)\t%.2f\tbare read + "
                        "sort\t%.2f\t%.2f\t<= 2.0x\t%s\n",
                        songs.constData(), tools, floor, tools / floor,
                        tools <= 2 * floor ? "yes" : "NO");
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
