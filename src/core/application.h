#pragma once

#include "core/instancelock.h"
#include "platform/error.h"
#include "platform/listitems.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace zel {

class MediaPlayer;
class Menus;
class Mp3Frm;
class Splash;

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
    // The part of the start a song on the command line needs to sound: the instance lock,
    // the engine, the stored volume, the song. Needs no window system, so the program can
    // run it before Qt starts; Start runs it when nobody did. Returns false when another
    // instance runs; true also when there is no song or it cannot play (Start reports
    // that once the window exists).
    bool StartCommandLineSong();

    Mp3Frm& Player() { return *player_; }
    // The splash, made when it is first asked for: only a start without a song shows it,
    // and the start lets go of it once the player shows.
    Splash& SplashWindow();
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
    QWidget* AboutWindow() const { return nullptr; }
    // The program's own folder chooser; none yet, so the folder picker serves.
    QWidget* FolderChooser() const { return nullptr; }
    // Starts the play-list's advance to its next entry.
    void StartPlaylistAdvance() {}
    // Adds the song list's selected song to the play-list.
    void AddSelectedToPlaylist() {}

    // Ends the process: every window goes, the event loop ends.
    void Quit();
    bool Quitting() const { return quitting_; }

private:
    void LoadPlayList();
    // Opens and plays the song with the stored volume; the error when it cannot.
    static std::optional<Error> StartSong(MediaPlayer& player, const QString& path);
    // The rest of the command-line song's start, once the window exists.
    void PlayCommandLineSong(const QString& path, const std::optional<Error>& failure);

    QStringList arguments_;
    InstanceLock instanceLock_;
    std::unique_ptr<Mp3Frm> player_;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<Menus> menus_;
    // The command-line song's player until the player window takes it, and why the song
    // could not start.
    std::unique_ptr<MediaPlayer> earlyPlayer_;
    std::optional<Error> songError_;
    PlayerOptions options_;
    StringListItems playListNames_;
    StringListItems playListTimes_;
    bool quitting_ = false;
};

// The song path named on the command line: the first argument, without one pair of
// surrounding double quotes; "" without arguments.
QString CommandLineSong(const QStringList& arguments);

} // namespace zel
