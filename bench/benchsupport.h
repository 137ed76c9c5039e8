#pragma once

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zel::bench {

// Prints as the console does and keeps each benchmark's figure by its function name, and
// by "name/arguments" where it takes any: the median where it ran with repetitions, else
// its single run. Failed runs are left out, so their figure reads as 0.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    enum class Unit {
        Own,          // the unit the benchmark reports in
        Milliseconds, // every figure in milliseconds
    };
    explicit MedianReporter(Unit unit = Unit::Own)
        : unit_(unit)
    {}

    void ReportRuns(const std::vector<Run>& runs) override;

    // The figure of a benchmark; 0 when it did not run or failed.
    double Time(const std::string& name) const;

private:
    Unit unit_;
    std::map<std::string, double> times_;
};

// What the bench programs take from their command line besides Google Benchmark's own
// flags.
struct Options {
    int count = 0;     // --songs=N, at least 1
    bool rows = false; // --rows: also print the suite's table rows
};

// Takes --songs=N and --rows off the command line, asks for `repetitions` repetitions
// reporting their aggregates only (interleaved where asked) unless the command line sets
// its own, and initialises Google Benchmark with the rest.
Options Initialize(int argc, char** argv, int defaultCount, int repetitions, bool interleave);

// Points the program's data, settings and runtime folders into `home` (the runtime one
// made there, for its owner only), so a bench program never meets the user's settings
// or a running player. False when `home` could not be made.
bool UsePrivateHome(const QTemporaryDir& home);

// The windows go to the offscreen platform unless a display or a platform is given: the
// programs that measure the event loop run alike on a desktop and in CI.
void UseOffscreenWithoutDisplay();

// Lets the event loop run for `ms` milliseconds.
void Wait(int ms);

// Writes a 440 Hz tone of `seconds` at 128 kbit/s to `path` with ffmpeg; false when that
// failed.
bool MakeTone(const QString& path, int seconds = 2);

} // namespace zel::bench
