#pragma once

#include "base/error.h"
#include "metadata/mp3info.h"
#include "player/instancelock.h"
#include "ui/windows/ondemandwindow.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace zel {

class About;
class FormatMp3;
class HandOffServer;
class MediaPlayer;
class Menus;
class Mp3Frm;
class Mpris;
class Playlist;
class SongSearch;
class Splash;
class TagEdit;
class ToolBar;
class frmOptions;
struct TrayRestoreHooks;

// The two options the windows read live. The options window's check boxes are the
// options in force and write these on every change (a greyed box counts as on).
struct PlayerOptions {
    bool ToolTipData = false;   // the song list's hover shows a song's details
    bool Browse4Dialog = false; // "Mp3 Folder" opens the folder picker
};

// The composition root: owns the services (the playback component, the metadata
// component, the options) and every window, creates the long-lived windows in their
// order, wires them together and runs the start and exit sequences. It touches no
// window's controls: windows talk through their intent methods and signals.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QStringList arguments);
    ~Application() override;

    // How long a second start tries to hand its song to the running player.
    static constexpr int HandOffTimeoutMs = 10000;

    // The start sequence. Returns false when another instance runs: the song on the
    // command line (or the wish to see the player) has been handed to it, or could not
    // be, and the process must end at once with EndStatus(), nothing having been shown.
    bool Start();
    // The part of the start a song on the command line needs to sound: the instance lock,
    // the engine, the stored volume, the song. Needs no window system, so the program can
    // run it before Qt starts; Start runs it when nobody did. The song starts only when
    // the lock was free: otherwise Start hands it to the running player.
    void StartCommandLineSong();
    // 0, or 1 when a second start could not reach the running player.
    int EndStatus() const { return endStatus_; }

    // The exit sequence, as the player's "X" runs it: the music folder and the volume
    // are stored, the play-list saved, the tray icon removed, and the process ends. For
    // anything that ends the program on the user's behalf: the window manager's close,
    // the session's signals, MPRIS. A second call while the first pauses does nothing.
    void Exit();
    // Ends the process: every window goes, the event loop ends.
    void Quit();
    bool Quitting() const { return quitting_; }

    // The services.
    MediaPlayer& Sound() { return *sound_; }
    zel::Mp3Info& Metadata() { return metadata_; }
    PlayerOptions& Options() { return options_; }
    // The full path of the song the tag editor shows; the name tools window writes it.
    QString SelectedSongPath;
    // The folder chooser's animation frame shown last; it outlives the chooser.
    std::int16_t& ChooserFrame() { return chooserFrame_; }

    // The windows made in the start sequence, which live to the end.
    Mp3Frm& Player() { return *player_; }
    Playlist& PlaylistWindow() { return *playlist_; }
    About& AboutWindow() { return *about_; }
    frmOptions& OptionsWindow() { return *optionsWindow_; }

    // The windows made on demand. The folder chooser and the name tools are made in the
    // start sequence too, and again at their first use after they closed.
    OnDemandWindow<Splash>& SplashWindow() { return splash_; }
    OnDemandWindow<Menus>& MenusWindow() { return menus_; }
    OnDemandWindow<FormatMp3>& NameTools() { return nameTools_; }
    OnDemandWindow<TagEdit>& TagEditor() { return tagEdit_; }
    OnDemandWindow<SongSearch>& SongSearchWindow() { return songSearch_; }
    OnDemandWindow<ToolBar>& FolderChooser() { return toolBar_; }

    // What a left press on the tray icon hides around the player.
    TrayRestoreHooks RestoreHooks();
    // Empties the song search's results and text after the music folder changed; a
    // search window not made yet has nothing to clear.
    void ClearSongSearch();

private:
    // Connects the windows that follow one another.
    void Wire();
    // Takes the instance lock and listens for later starts, or hands this start's song
    // to the player that holds the lock. False in the second case.
    bool BecomeRunningPlayer();
    // Opens the song before any window exists, on a component of its own.
    void StartEarly(const QString& song);
    // A later start's song ("" for none): it plays, and the player comes to the front.
    void TakeHandedSong(const QString& song);
    // Nothing from outside reaches a player on its way out.
    void StopListening();
    // Opens and plays the command-line song with the stored volume, before the player
    // window exists; the error when it cannot.
    static std::optional<Error> StartEarlySong(MediaPlayer& sound, const QString& path);

    QStringList arguments_;
    InstanceLock instanceLock_;
    std::unique_ptr<MediaPlayer> sound_;
    // Why the command-line song could not start.
    std::optional<Error> songError_;
    zel::Mp3Info metadata_;
    PlayerOptions options_;
    std::int16_t chooserFrame_ = 0;

    std::unique_ptr<Mp3Frm> player_;
    std::unique_ptr<Playlist> playlist_;
    std::unique_ptr<About> about_;
    std::unique_ptr<frmOptions> optionsWindow_;
    OnDemandWindow<Splash> splash_;
    OnDemandWindow<Menus> menus_;
    OnDemandWindow<FormatMp3> nameTools_;
    OnDemandWindow<TagEdit> tagEdit_;
    OnDemandWindow<SongSearch> songSearch_;
    OnDemandWindow<ToolBar> toolBar_;

    std::unique_ptr<HandOffServer> handOff_;
    std::unique_ptr<Mpris> mpris_;
    QStringList handedSongs_; // handed over before the player was shown
    bool started_ = false;
    int endStatus_ = 0;
    bool exiting_ = false;
    bool quitting_ = false;
};

// The song path named on the command line: the first argument, without one pair of
// surrounding double quotes; "" without arguments.
QString CommandLineSong(const QStringList& arguments);

} // namespace zel
