#pragma once

#include "core/instancelock.h"
#include "platform/listitems.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>

class QWidget;

namespace zel {

class About;
class Menus;
class Mp3Frm;
class Splash;
class ToolBar;
class frmOptions;

// The two options the windows read live. The options window's check boxes are the
// options in force and write these on every change (a greyed box counts as on).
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

    // The play-list in memory, names and play times paired by position.
    ListItems& PlayListNames() { return playListNames_; }
    ListItems& PlayListTimes() { return playListTimes_; }
    // The play-list window; none yet.
    QWidget* PlaylistWindow() const { return nullptr; }
    bool PlaylistVisible() const;
    // Windows that come with later work; none yet.
    QWidget* SongSearchWindow() const { return nullptr; }
    // Clears the song search window's results and search text; nothing while there is
    // no search window.
    void ClearSongSearch() {}
    // The about window, loaded at start-up.
    About* AboutWindow() const { return about_.get(); }
    // The options window, loaded at start-up.
    frmOptions& OptionsWindow() { return *optionsWindow_; }
    // The program's own folder chooser. After "Set Path" destroyed it, the next call
    // creates it again, hidden, and runs its load.
    ToolBar& FolderChooser();
    bool HasFolderChooser() const { return toolBar_ != nullptr; }
    // "Set Path": hides the folder chooser and destroys it once its handler has returned.
    void CloseFolderChooser();
    // The chooser's animation frame shown last; it outlives the chooser.
    std::int16_t& ChooserFrame() { return chooserFrame_; }
    // Starts the play-list's advance to its next entry.
    void StartPlaylistAdvance() {}
    // Adds the song list's selected song to the play-list.
    void AddSelectedToPlaylist() {}

    // Ends the process: every window goes, the event loop ends.
    void Quit();
    bool Quitting() const { return quitting_; }

private:
    void LoadPlayList();
    void PlayCommandLineSong(const QString& path);

    QStringList arguments_;
    InstanceLock instanceLock_;
    std::unique_ptr<Mp3Frm> player_;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<ToolBar> toolBar_;
    std::unique_ptr<ToolBar> closedToolBar_; // destroyed by "Set Path", deleted soon after
    std::unique_ptr<About> about_;
    std::unique_ptr<frmOptions> optionsWindow_;
    PlayerOptions options_;
    std::int16_t chooserFrame_ = 0;
    StringListItems playListNames_;
    StringListItems playListTimes_;
    bool quitting_ = false;
};

// The song path named on the command line: the first argument, without one pair of
// surrounding double quotes; "" without arguments.
QString CommandLineSong(const QStringList& arguments);

} // namespace zel
