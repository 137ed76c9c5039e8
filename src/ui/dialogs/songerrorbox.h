#pragma once

#include "base/error.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace zel {

// The error box for songs that could not start or play, one box at a time. A box runs an
// event loop of its own while it waits for OK, and songs keep coming in that loop: those
// that later starts hand over (a file manager starts the program once for each file
// selected), those the desktop's media controls ask for, and the engine's late reports.
// Each used to open a box inside the last one's loop: a few hundred unplayable files
// stacked a few hundred boxes, and some thousands overflowed the stack. Now what fails
// while the box is open is gathered, and one box tells it once the open one closes: the
// last failure, and how many more there were.
class SongErrorBox {
public:
    // Shows the error box for the failure, or, while a box is open, gathers it for the
    // next one.
    void Show(const Error& failure, QWidget* owner);

    bool IsOpen() const { return open_; }
    // The failures gathered for the box that follows the open one.
    int Gathered() const { return gathered_; }

    // The error a box shows for `count` failures, the last of them `last`: that failure,
    // with the others counted under its description.
    static Error Summary(const Error& last, int count);

private:
    bool open_ = false;
    int gathered_ = 0;
    std::optional<Error> last_;
    QPointer<QWidget> lastOwner_;
};

} // namespace zel
