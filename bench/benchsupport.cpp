/*
 * Shared groundwork for the bench programs: command-line handling, an isolated environment, test
 * audio, event-loop waits and a reporter that collects timings. The environment helpers change
 * process-wide variables, so they must run before whatever reads them, such as the QApplication.
 * Initialize must come before the benchmarks run; the reporter then fills its map as results
 * arrive, and Time looks figures up afterwards.
 */
#include "benchsupport.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace zel::bench {

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        // With several repetitions the individual iterations are passed over and the median
        // aggregate is kept; a lone run has no aggregates, so its iteration stands in.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        double time = run.GetAdjustedRealTime();
        // The multiplier is the number of units in a second, so 2500 us becomes 2500 / 1e6 * 1000
        // = 2.5 ms.
        if (unit_ == Unit::Milliseconds)
            time = time / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
        // Runs that differ only in arguments share this key and the last one reported wins; look
        // those up as "name/arguments".
        times_[run.run_name.function_name] = time;
        if (!run.run_name.args.empty())
            times_[run.run_name.function_name + "/" + run.run_name.args] = time;
    }
}

double MedianReporter::Time(const std::string& name) const
{
    const auto found = times_.find(name);
    return found == times_.end() ? 0.0 : found->second;
}

Options Initialize(int argc, char** argv, int defaultCount, int repetitions, bool interleave)
{
    Options options;
    options.count = defaultCount;
    bool repetitionsGiven = false;
    std::vector<char*> args(argv, argv + argc);
    for (auto it = args.begin() + 1; it != args.end();) {
        const QByteArray arg(*it);
        repetitionsGiven = repetitionsGiven || arg.startsWith("--benchmark_repetitions");
        if (arg.startsWith("--songs=")) {
            // Text that is no number converts to 0, which the lower bound turns into 1.
            options.count = qMax(1, arg.mid(8).toInt());
            it = args.erase(it);
        } else if (arg == "--rows") {
            options.rows = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    // Google Benchmark reads its flags during Initialize; the texts only need to live
    // until it returns.
    QByteArray repetitionsFlag = "--benchmark_repetitions=" + QByteArray::number(repetitions);
    QByteArray interleaving = "--benchmark_enable_random_interleaving=true";
    QByteArray aggregatesOnly = "--benchmark_report_aggregates_only=true";
    // A repetitions flag on the command line also drops the interleaving and aggregates-only
    // flags, not just the default count.
    if (!repetitionsGiven) {
        args.push_back(repetitionsFlag.data());
        if (interleave)
            args.push_back(interleaving.data());
        args.push_back(aggregatesOnly.data());
    }
    int benchArgc = static_cast<int>(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    return options;
}

bool UsePrivateHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    const QString root = home.path();
    qputenv("ZELMP3_HOME", QFile::encodeName(root + QStringLiteral("/ZEL Mp3")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    const QString runtime = root + QStringLiteral("/runtime");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    return QDir().mkpath(runtime) &&
           QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void UseOffscreenWithoutDisplay()
{
    // Qt picks its platform when the application object is constructed, so a later call has no
    // effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool MakeTone(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                  QStringLiteral("-b:a"), QStringLiteral("128k"), path});
    // waitForFinished is also false when ffmpeg cannot start or runs beyond 60 seconds.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
}

} // namespace zel::bench
