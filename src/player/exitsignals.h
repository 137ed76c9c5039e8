#pragma once

#include "base/posixfile.h"

#include <QObject>

#include <csignal>
#include <iterator>

class QSocketNotifier;

namespace zel {

// The signals with which a desktop session, a terminal or a service manager asks a program
// to end (SIGTERM at logout and shutdown, SIGINT for Ctrl+C, SIGHUP when the terminal
// goes) no longer end the process where it stands: the handler only writes to a pipe, and
// the event loop turns that into ExitRequested, so that the program leaves through its own
// exit and saves what that saves. Only the first signal counts: later ones, while that exit
// runs, are let go. A signal the process was started to ignore (nohup) stays ignored.
// One object at a time per process; the signals' former handling comes back when it goes.
class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

signals:
    void ExitRequested();

private:
    void Drain();

    static constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

    posix::UniqueFd readEnd_;
    posix::UniqueFd writeEnd_;
    QSocketNotifier* notifier_ = nullptr; // a child of this object
    struct sigaction previous_[std::size(Handled)]{};
    bool installed_[std::size(Handled)]{};
    bool requested_ = false;
};

} // namespace zel
