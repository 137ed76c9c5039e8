/*
 * Shows, hides, moves and raises the player and the windows around it. An event filter on the
 * player turns its show, hide and window state events into PlayerStateChanged, so a call here that
 * changes the player's visibility also emits that signal. Only a reference to the player is kept,
 * and the destructor still uses it, so the player must outlive this object.
 */
#include "ui/desktop/placement.h"

#include "ui/controls/centreform.h"
#include "ui/controls/twips.h"
#include "ui/desktop/windowdock.h"
#include "ui/skins/skinnedwindow.h"

#include <QEvent>
#include <QWidget>

namespace zel {

namespace {

// How far the window below the player reaches up under it.
constexpr double BelowOverlapTwips = 30;

} // namespace

Placement::Placement(QWidget& player)
    : player_(player)
{
    player_.installEventFilter(this);
}

Placement::~Placement()
{
    player_.removeEventFilter(this);
}

bool Placement::PlayerShown() const
{
    return player_.isVisible();
}

bool Placement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &player_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            emit PlayerStateChanged();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the player still gets the event.
    return QObject::eventFilter(watched, event);
}

void Placement::OpenBelowPlayer(QWidget& window)
{
    window.show();
    // The player moves first because the window's place is worked out from it: with a player 116
    // pixels high and 15 twips per pixel, the window lands at 0 + 116 - 2 = 114.
    player_.move(player_.x(), 0);
    window.move(player_.x(), player_.y() + player_.height() - TwipsToPixelsY(BelowOverlapTwips));
    BringPlayerForward();
}

void Placement::CloseBelowPlayer(QWidget& window)
{
    window.hide();
    CentreForm(&player_);
}

void Placement::DockBelowPlayer(QWidget& window)
{
    new WindowDock(player_, window, TwipsToPixelsY(BelowOverlapTwips)); // a child of the player
}

void Placement::BringPlayerForward()
{
    player_.raise();
    player_.activateWindow();
}

void Placement::HidePlayer()
{
    player_.hide();
}

void Placement::ShowPlayer()
{
    player_.show();
}

void Placement::MakeWayForNameTools(QWidget& below)
{
    player_.hide();
    below.hide();
}

void Placement::ShowInPlaceOfPlayer(QWidget& window)
{
    player_.hide();
    Present(window);
}

void Placement::ShowAbove(QWidget& editor, QWidget& tools)
{
    editor.show();
    tools.raise();
    tools.activateWindow();
    // The editor sits at the top left of the screen.
    const int below = editor.frameGeometry().height() + TwipsToPixelsY(200);
    // The tools only ever move down: under an editor 400 pixels high, at 15 twips per pixel, the
    // limit is 413, so tools at 300 go to 413 and tools at 500 stay.
    if (below > tools.y())
        tools.move(tools.x(), below);
}

void Placement::CentreAgain(QWidget& tools)
{
    CentreForm(&tools);
}

void Placement::ShowAtTopLeft(QWidget& window)
{
    window.move(TwipsToPixelsX(15), TwipsToPixelsY(15));
    Present(window);
}

} // namespace zel
