#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace zel {

// The windows that a left press on the tray icon hides around the player. Each hook hides
// its window, creating it hidden first where that window is made on first use. An empty
// hook stands for a window that this build does not have.
struct TrayRestoreHooks {
    std::function<void()> hideNameTools;     // FormatMp3
    std::function<void()> hidePlayList;      // Playlist
    std::function<void()> hideFolderChooser; // ToolBar
    std::function<void()> hideTagEditor;     // TagEdit
};

// The player's icon in the notification area: its tip, the way back to a player that
// "_" has hidden, and a menu of the play buttons. A child of the player window. Tests
// drive it directly, since a test display has no notification area.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // The longest tip the notification area shows; longer tips are cut.
    static constexpr int TipLength = 63;

    // The items of the icon's menu (a right press on it), in their order.
    enum MenuItem { PlayPause, Next, Previous, Stop, Show, Quit };

    explicit TrayIcon(QWidget* player, TrayRestoreHooks hooks = {});

    void SetRestoreHooks(TrayRestoreHooks hooks);

    // Shows the icon with the player's icon and the first tip, the player's caption.
    void Add();
    // Changes the icon (a null icon means the player's own) and the tip, cut to TipLength
    // characters. Does nothing before Add() or after Remove().
    void SetTip(const QIcon& icon, const QString& tip);
    // Takes the icon out of the notification area.
    void Remove();

    bool IsAdded() const { return added_; }
    QString Tip() const;
    QIcon Icon() const;

    // What the notification area reports: only a left press (Trigger) restores the
    // player; the right and middle buttons, double-clicks and moves do nothing.
    void Activate(QSystemTrayIcon::ActivationReason reason);

    // Brings the player back: out of the minimised state, the other windows hidden, shown
    // in its normal state and brought to the front.
    void Restore();
    // Restore with the choice made by the caller: whether windows on this window system
    // can place themselves (where they cannot, a player in view is not hidden and shown
    // again, which would place it anew).
    void Restore(bool windowsPlaceThemselves);

    // The icon's menu, and one of its items. "Show" brings the player back as a left
    // press does; every other item only tells that it was chosen, by its signal below.
    QMenu* Menu() const { return menu_; }
    QAction* MenuAction(MenuItem item) const;

    // The first TipLength characters of the text, never splitting a character in two.
    static QString CutTip(const QString& tip);

    // The tip shown from Add() until the first song plays.
    static QString FirstTip();

signals:
    // The menu's play items, to be worked as the player's own buttons are.
    void PlayPauseChosen();
    void NextChosen();
    void PreviousChosen();
    void StopChosen();
    // "Quit": the player's exit, which keeps the settings and the play-list.
    void QuitChosen();

private:
    QIcon PlayerIcon() const;
    void CreateMenu();

    QWidget* player_;       // the parent
    QSystemTrayIcon* icon_; // a child of this object
    QMenu* menu_;           // a child of the player, as menus are children of widgets
    std::array<QAction*, Quit + 1> actions_{}; // the menu's, by MenuItem
    TrayRestoreHooks hooks_;
    mutable QIcon fallbackIcon_; // made once, so that the tip's renewals keep one icon
    bool added_ = false;
};

// Whether this desktop has a notification area that can show the icon.
bool TrayAvailable();

// Adds the tray icon of the window (the player) and returns it; a second call returns the
// same icon with the new hooks.
TrayIcon* TrayAdd(QWidget* window, TrayRestoreHooks hooks = {});

// The window's tray icon, or nullptr after TrayRemove or without TrayAdd.
TrayIcon* TrayIconOf(QWidget* window);

// TrayIcon::SetTip on the window's icon; nothing when it has none.
void TraySetTip(QWidget* window, const QIcon& icon, const QString& tip);

// Removes the window's tray icon; afterwards TrayIconOf gives nullptr.
void TrayRemove(QWidget* window);

// The player's "_": with a tray icon to bring it back, hides the player and sets it
// minimised. Without one (no notification area on this desktop, or no icon added), a
// hidden player could never come back: it is minimised to the taskbar instead, for which
// a window kept off the taskbar by its window type (Qt::Tool) becomes an ordinary window.
void MinimisePlayer(QWidget* player);

// MinimisePlayer with the choice made by the caller: whether a tray icon can bring the
// player back.
void MinimisePlayer(QWidget* player, bool trayCanRestore);

} // namespace zel
