#include "player/exitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace zel {

namespace {

// The pipe's write end for the handler, which may use nothing but async-signal-safe calls.
volatile std::sig_atomic_t pipeWriteEnd = -1;

void OnSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe holds enough signals already.
    [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep ending the process as before
    readEnd_.Reset(fds[0]);
    writeEnd_.Reset(fds[1]);
    pipeWriteEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd_.Get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ExitSignals::Drain);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A signal must not fail the system calls it interrupts: the program goes on until its
    // event loop sees the signal.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Handled); ++i) {
        struct sigaction current {};
        if (::sigaction(Handled[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        installed_[i] = ::sigaction(Handled[i], &action, &previous_[i]) == 0;
    }
}

ExitSignals::~ExitSignals()
{
    for (size_t i = 0; i < std::size(Handled); ++i) {
        if (installed_[i])
            ::sigaction(Handled[i], &previous_[i], nullptr);
    }
    pipeWriteEnd = -1;
}

void ExitSignals::Drain()
{
    char bytes[64];
    bool got = false;
    while (::read(readEnd_.Get(), bytes, sizeof bytes) > 0)
        got = true;
    if (!got || std::exchange(requested_, true))
        return;
    emit ExitRequested();
}

} // namespace zel
