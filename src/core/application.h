#pragma once

#include "core/instancelock.h"
#include "platform/listitems.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QWidget;

namespace zel {

class Menus;
class Mp3Frm;
class Playlist;
class Splash;
struct TrayRestoreHooks;

// The two options the windows read live; the options window keeps them.
struct PlayerOptions {
    bool ToolTipData = false;   // the song list's hover shows a song's details
    bool Browse4Dialog = false; // "Mp3 Folder" opens the folder picker
};

// The composition root: creates the long-lived windows in their order, runs the start
// sequence and owns what lives as long as the process. Windows created on first use
// are made by their accessors.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QStringList arguments);
    ~Application() override;

    // The start sequence. Returns false when another instance runs: the process must
    // end at once, nothing having been shown.
    bool Start();

    Mp3Frm& Player() { return *player_; }
    Splash& SplashWindow() { return *splash_; }
    // The menu holder, created the first time it is asked for.
    Menus& MenusWindow();
    bool HasMenus() const { return menus_ != nullptr; }
    PlayerOptions& Options() { return options_; }

    // The play-list in memory: the play-list window's names and play times, paired by
    // position. The window exists from the start sequence on.
    ListItems& PlayListNames();
    ListItems& PlayListTimes();
    // The play-list window, loaded in the start sequence.
    Playlist* PlaylistWindow() const { return playlist_.get(); }
    bool PlaylistVisible() const;
    // Windows that come with later work; none yet.
    QWidget* SongSearchWindow() const { return nullptr; }
    QWidget* AboutWindow() const { return nullptr; }
    // The program's own folder chooser; none yet, so the folder picker serves.
    QWidget* FolderChooser() const { return nullptr; }
    // Starts the play-list's advance to its next entry.
    void StartPlaylistAdvance();
    // Adds the song list's selected song to the play-list.
    void AddSelectedToPlaylist();

    // Ends the process: every window goes, the event loop ends.
    void Quit();
    bool Quitting() const { return quitting_; }

private:
    void PlayCommandLineSong(const QString& path);
    // What a left press on the tray icon hides around the player.
    TrayRestoreHooks RestoreHooks();

    QStringList arguments_;
    InstanceLock instanceLock_;
    std::unique_ptr<Mp3Frm> player_;
    std::unique_ptr<Playlist> playlist_;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<Menus> menus_;
    PlayerOptions options_;
    bool quitting_ = false;
};

// The song path named on the command line: the first argument, without one pair of
// surrounding double quotes; "" without arguments.
QString CommandLineSong(const QStringList& arguments);

} // namespace zel
