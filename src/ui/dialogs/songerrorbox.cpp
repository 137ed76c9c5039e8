#include "ui/dialogs/songerrorbox.h"

#include "base/messages.h"

#include <utility>

namespace zel {

Error SongErrorBox::Summary(const Error& last, int count)
{
    if (count <= 1)
        return last;
    const QString others =
        count == 2 ? QStringLiteral("1 more song could not be played either.")
                   : QStringLiteral("%1 more songs could not be played either.").arg(count - 1);
    return Error(last.Number(), last.Source(),
                 last.Description() + QStringLiteral("\n\n") + others);
}

void SongErrorBox::Show(const Error& failure, QWidget* owner)
{
    if (open_) {
        ++gathered_;
        last_ = failure;
        lastOwner_ = owner;
        return;
    }
    open_ = true;
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{open_};
    ShowErrorBox(failure, owner);
    // What failed while a box was open comes in the next box, and what fails while that
    // one is open in the box after it.
    while (gathered_ > 0) {
        const Error summary = Summary(*last_, std::exchange(gathered_, 0));
        last_.reset();
        ShowErrorBox(summary, lastOwner_.data());
    }
}

} // namespace zel
