#include "ui/desktop/tray.h"

#include "base/filenames.h"
#include "desktop/windowsystem.h"
#include "ui/skins/skinlook.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QWidget>

#include <exception>

namespace zel {

namespace {

Qt::WindowStates WithoutMinimised(Qt::WindowStates states)
{
    return states & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Runs one hook; a window that fails to load must not keep the player from coming back.
void RunHook(const std::function<void()>& hook)
{
    if (!hook)
        return;
    try {
        hook();
    } catch (const std::exception&) {
    }
}

} // namespace

TrayIcon::TrayIcon(QWidget* player, TrayRestoreHooks hooks)
    : QObject(player)
    , player_(player)
    , icon_(new QSystemTrayIcon(this))
    , menu_(new QMenu(player))
    , hooks_(std::move(hooks))
{
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::Activate);
    CreateMenu();
}

void TrayIcon::CreateMenu()
{
    ApplySkinStyle(*menu_);
    const auto item = [this](MenuItem which, const char* caption, auto chosen) {
        QAction* action = menu_->addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, chosen);
        actions_[which] = action;
    };
    item(PlayPause, "Play/Pause", &TrayIcon::PlayPauseChosen);
    item(Next, "Next", &TrayIcon::NextChosen);
    item(Previous, "Previous", &TrayIcon::PreviousChosen);
    item(Stop, "Stop", &TrayIcon::StopChosen);
    menu_->addSeparator();
    item(Show, "Show", qOverload<>(&TrayIcon::Restore));
    item(Quit, "Quit", &TrayIcon::QuitChosen);
    // The notification area opens it on a right press; the icon does not own it.
    icon_->setContextMenu(menu_);
}

QAction* TrayIcon::MenuAction(MenuItem item) const
{
    return actions_[item];
}

void TrayIcon::SetRestoreHooks(TrayRestoreHooks hooks)
{
    hooks_ = std::move(hooks);
}

QString TrayIcon::FirstTip()
{
    return QStringLiteral("Vorby of Quenwick Mp3");
}

QString TrayIcon::CutTip(const QString& tip)
{
    if (tip.size() <= TipLength)
        return tip;
    const int length = tip.at(TipLength - 1).isHighSurrogate() ? TipLength - 1 : TipLength;
    return tip.left(length);
}

QIcon TrayIcon::PlayerIcon() const
{
    QIcon icon = player_->windowIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    // An icon without a picture is an empty spot in the notification area that nobody can
    // find to click, and a hidden player would be lost.
    if (icon.isNull()) {
        if (fallbackIcon_.isNull())
            fallbackIcon_ = player_->style()->standardIcon(QStyle::SP_MediaPlay);
        icon = fallbackIcon_;
    }
    return icon;
}

void TrayIcon::Add()
{
    icon_->setIcon(PlayerIcon());
    icon_->setToolTip(FirstTip());
    // Without a notification area on the session bus Qt falls back to the X11 tray, which
    // waits for a tray to appear; on any other window system (Wayland) there is none to
    // wait for, and Qt would only print a warning at every start.
    if (TrayAvailable() || QGuiApplication::platformName() == QLatin1String("xcb"))
        icon_->show();
    added_ = true;
}

void TrayIcon::SetTip(const QIcon& icon, const QString& tip)
{
    if (!added_)
        return;
    const QIcon shown = icon.isNull() ? PlayerIcon() : icon;
    const QString text = CutTip(DisplayName(tip));
    // The title scroll renews the tip ten times a second; each change goes out to the
    // notification area, so an unchanged one is not sent again.
    if (shown.cacheKey() != icon_->icon().cacheKey())
        icon_->setIcon(shown);
    if (text != icon_->toolTip())
        icon_->setToolTip(text);
}

void TrayIcon::Remove()
{
    icon_->hide();
    added_ = false;
}

QString TrayIcon::Tip() const
{
    return icon_->toolTip();
}

QIcon TrayIcon::Icon() const
{
    return icon_->icon();
}

void TrayIcon::Activate(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        Restore();
}

void TrayIcon::Restore()
{
    Restore(WindowsPlaceThemselves());
}

void TrayIcon::Restore(bool windowsPlaceThemselves)
{
    // Hidden and shown again, the player comes to the desktop the user is on. Where
    // windows cannot place themselves, a window shown again is placed anew: a player in
    // view stays where it is, and only a hidden or minimised one is shown again.
    const bool showAgain =
        windowsPlaceThemselves || !player_->isVisible() || player_->isMinimized();
    if (player_->isMinimized())
        player_->setWindowState(WithoutMinimised(player_->windowState()));
    if (showAgain)
        player_->hide();
    RunHook(hooks_.hideNameTools);
    RunHook(hooks_.hidePlayList);
    RunHook(hooks_.hideFolderChooser);
    player_->show();
    player_->setWindowState(WithoutMinimised(player_->windowState()));
    RunHook(hooks_.hideTagEditor);
    player_->raise();
    player_->activateWindow();
}

bool TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayIcon* TrayIconOf(QWidget* window)
{
    if (!window)
        return nullptr;
    return window->findChild<TrayIcon*>(QString(), Qt::FindDirectChildrenOnly);
}

TrayIcon* TrayAdd(QWidget* window, TrayRestoreHooks hooks)
{
    if (!window)
        return nullptr;
    TrayIcon* icon = TrayIconOf(window);
    if (icon)
        icon->SetRestoreHooks(std::move(hooks));
    else
        icon = new TrayIcon(window, std::move(hooks)); // owned by the window
    icon->Add();
    return icon;
}

void TraySetTip(QWidget* window, const QIcon& icon, const QString& tip)
{
    if (TrayIcon* tray = TrayIconOf(window))
        tray->SetTip(icon, tip);
}

void TrayRemove(QWidget* window)
{
    if (TrayIcon* tray = TrayIconOf(window)) {
        tray->Remove();
        delete tray; // a child of the window, which lets go of it
    }
}

void MinimisePlayer(QWidget* player)
{
    if (!player)
        return;
    const TrayIcon* tray = TrayIconOf(player);
    MinimisePlayer(player, tray && tray->IsAdded() && TrayAvailable());
}

void MinimisePlayer(QWidget* player, bool trayCanRestore)
{
    if (!player)
        return;
    if (trayCanRestore) {
        player->hide();
        player->setWindowState(player->windowState() | Qt::WindowMinimized);
        return;
    }
    const Qt::WindowFlags flags = player->windowFlags();
    Qt::WindowFlags wanted = (flags & ~Qt::WindowType_Mask) | Qt::Window;
    // A window that bypasses the window manager cannot be minimised at all.
    wanted &= ~Qt::X11BypassWindowManagerHint;
    if (wanted != flags)
        player->setWindowFlags(wanted);
    player->showMinimized();
}

} // namespace zel
