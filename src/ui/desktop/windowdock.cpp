#include "ui/desktop/windowdock.h"

#include <QEvent>
#include <QWidget>

namespace zel {

WindowDock::WindowDock(QWidget& host, QWidget& docked, int overlap)
    : QObject(&host)
    , host_(host)
    , docked_(docked)
    , hostSize_(host.size())
    , place_(0, host.height() - overlap)
{
    const bool shown = docked.isVisible();
    docked.setParent(&host, Qt::Widget);
    docked.move(place_);
    // The host's own area stays on top where the two overlap, as the player does beside
    // the play-list.
    docked.lower();
    // A child not hidden on purpose would show with the host.
    docked.setVisible(shown);
    docked.installEventFilter(this);
    Fit();
}

bool WindowDock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &docked_)
        return false;
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        Fit();
        break;
    case QEvent::Move:
        if (docked_.pos() != place_)
            docked_.move(place_);
        break;
    default:
        break;
    }
    return false;
}

void WindowDock::Fit()
{
    QSize size = hostSize_;
    if (!docked_.isHidden())
        size.setHeight(place_.y() + docked_.height());
    if (host_.size() != size)
        host_.setFixedSize(size);
}

} // namespace zel
