// Starts a command and reports how long it takes until its first sound reaches a sound
// server's sink. It records the sink's monitor before the command starts, so the time
// runs from the start of the process to the first sample that is no longer silence, as
// a listener would hear it; the monitor's own delay is the same for every command.
//
// Usage: zelmp3-bench-firstsound [--source NAME] [--timeout-ms N] -- COMMAND [ARG...]
//
// Prints the milliseconds on one line and exits 0, or prints "none" and exits 1 when no
// sound came within the time-out. The command is ended (SIGTERM, then SIGKILL) either
// way; its output goes to /dev/null.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rate = 44100;
constexpr int Channels = 2;
// A sample above this is sound; below it the sink's silence and dither.
constexpr int Threshold = 300;
// Fragments of 5 ms keep the time between a sample and its arrival here short.
constexpr int FragmentFrames = Rate / 200;

void EndChild(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

pid_t Spawn(char** argv)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(argv[0], argv);
        std::_Exit(127);
    }
    return child;
}

} // namespace

int main(int argc, char** argv)
{
    std::string source;
    long timeoutMs = 10000;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--source" && first + 1 < argc)
            source = argv[++first];
        else if (arg == "--timeout-ms" && first + 1 < argc)
            timeoutMs = std::strtol(argv[++first], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--source NAME] [--timeout-ms N] -- COMMAND...\n",
                         argv[0]);
            return 2;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "no command given\n");
        return 2;
    }

    const pa_sample_spec spec{PA_SAMPLE_S16LE, Rate, Channels};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = FragmentFrames * Channels * 2;
    int error = 0;
    pa_simple* record = pa_simple_new(nullptr, "zelmp3-bench-firstsound", PA_STREAM_RECORD,
                                      source.empty() ? nullptr : source.c_str(), "first sound",
                                      &spec, nullptr, &attr, &error);
    if (!record) {
        std::fprintf(stderr, "cannot record %s: %s\n", source.c_str(), pa_strerror(error));
        return 2;
    }

    std::vector<int16_t> fragment(FragmentFrames * Channels);
    const auto read = [&] {
        return pa_simple_read(record, fragment.data(), fragment.size() * sizeof(int16_t), &error) ==
               0;
    };
    const auto loud = [&] {
        for (const int16_t sample : fragment)
            if (std::abs(sample) > Threshold)
                return true;
        return false;
    };
    // The start waits for 200 ms of silence: the sound of a command that ended just
    // before may still be on its way through the server.
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    for (auto quietSince = Clock::now();
         Clock::now() - quietSince < std::chrono::milliseconds(200);) {
        if (!read() || Clock::now() > giveUp) {
            std::fprintf(stderr, "the sink does not fall silent\n");
            return 2;
        }
        if (loud())
            quietSince = Clock::now();
    }

    const auto start = Clock::now();
    const pid_t child = Spawn(argv + first);
    if (child < 0) {
        pa_simple_free(record);
        return 2;
    }
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    double heardMs = -1;
    while (Clock::now() < deadline && read()) {
        const auto arrived = Clock::now();
        for (std::size_t i = 0; i < fragment.size(); ++i) {
            if (std::abs(fragment[i]) <= Threshold)
                continue;
            // The sample came that many frames before the end of the fragment just read.
            const double framesAfter = double(fragment.size() - i) / Channels;
            heardMs = std::chrono::duration<double, std::milli>(arrived - start).count() -
                      1000.0 * framesAfter / Rate;
            break;
        }
        if (heardMs >= 0)
            break;
    }
    EndChild(child);
    pa_simple_free(record);
    if (heardMs < 0) {
        std::printf("none\n");
        return 1;
    }
    std::printf("%.1f\n", heardMs);
    return 0;
}
