#pragma once

#include "base/error.h"
#include "metadata/mp3info.h"
#include "player/instancelock.h"
#include "player/playeroptions.h"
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
class MediaEngine;
class Menus;
class Mp3Frm;
class Mpris;
class Player;
class Placement;
class Playlist;
class SongSearch;
class Splash;
class TagEdit;
class ToolBar;
class frmOptions;
struct TrayRestoreHooks;

// The composition root: owns the services (the engine, the player, the metadata
// component, the options, the placement of the windows) and every window, creates the
// long-lived windows in their order, gives each the services it uses and connects what one
// announces to what another does, and runs the start and exit sequences. No window knows
// another or this object: it is told its services when it is made and announces what it
// does by signals, and this object touches no window's controls.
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
    MediaEngine& Sound() { return *sound_; }
    zel::Player& Controller() { return *controller_; }
    zel::Mp3Info& Metadata() { return metadata_; }
    const PlayerOptions& Options() const { return options_; }

    // The song the tag editor shows: the one the name tools chose last, "" before any.
    const QString& ChosenSong() const { return chosenSong_; }
    // Chooses the song for the tag editor: one that is open shows it at once, one made or
    // shown later starts on it. The name tools' click does this, and opens the editor.
    void ChooseSong(const QString& path);
    // The folder chooser's animation frame shown last; it outlives the chooser.
    std::int16_t ChooserFrame() const { return chooserFrame_; }

    // The windows made in the start sequence, which live to the end.
    Mp3Frm& PlayerWindow() { return *player_; }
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

    // Empties the song search's results and text after the music folder changed; a
    // search window not made yet has nothing to clear.
    void ClearSongSearch();

private:
    // The services and the long-lived windows, made in their order, each given its
    // services and loaded, then connected.
    void MakeWindows();
    // The windows made on demand, each given its services and connected.
    std::unique_ptr<Menus> MakeMenus();
    std::unique_ptr<FormatMp3> MakeNameTools();
    std::unique_ptr<TagEdit> MakeTagEditor();
    std::unique_ptr<SongSearch> MakeSongSearch();
    std::unique_ptr<ToolBar> MakeFolderChooser();
    // The long-lived windows connected: what the player window, the play-list, the
    // options and the about window announce, and what the player tells the play-list.
    void Wire();
    // "Mp3 Name Tools" in the Song menu: the name tools take the player's place, on the
    // player's folder and its entries.
    void OpenNameTools();
    // A click in the name tools chose a song: the tag editor shows it, opened beside the
    // name tools when it was closed.
    void FollowWithTagEditor(FormatMp3& tools, const QString& path);
    // The name tools' "Done": the player's list takes in what changed there, the player
    // comes back and the tag editor goes; each step runs even when one before failed.
    void BringPlayerBack();
    // What a left press on the tray icon hides around the player.
    TrayRestoreHooks RestoreHooks();
    // Takes the instance lock and listens for later starts, or hands this start's song
    // to the player that holds the lock. False in the second case.
    bool BecomeRunningPlayer();
    // Opens the song before any window exists, on an engine of its own.
    void StartEarly(const QString& song);
    // A later start's song ("" for none): it plays, and the player comes to the front.
    void TakeHandedSong(const QString& song);
    // Nothing from outside reaches a player on its way out.
    void StopListening();
    // Opens and plays the command-line song with the stored volume, before the player
    // window exists; the error when it cannot.
    static std::optional<Error> StartEarlySong(MediaEngine& sound, const QString& path);

    QStringList arguments_;
    InstanceLock instanceLock_;
    std::unique_ptr<MediaEngine> sound_;
    // Why the command-line song could not start.
    std::optional<Error> songError_;
    zel::Mp3Info metadata_;
    PlayerOptions options_;
    QString chosenSong_;
    std::int16_t chooserFrame_ = 0;

    std::unique_ptr<zel::Player> controller_;
    std::unique_ptr<Mp3Frm> player_;
    std::unique_ptr<zel::Placement> placement_;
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
