#pragma once

#include "core/instancelock.h"
#include "platform/error.h"
#include "platform/listitems.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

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

// The composition root: creates the long-lived windows in their order, runs the start
// sequence and owns what lives as long as the process. Windows created on first use
// are made by their accessors.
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

    Mp3Frm& Player() { return *player_; }
    // The splash, made when it is first asked for: only a start without a song shows it,
    // and the start lets go of it once the player shows.
    Splash& SplashWindow();
    // The menu holder, created the first time it is asked for.
    Menus& MenusWindow();
    bool HasMenus() const { return menus_ != nullptr; }
    PlayerOptions& Options() { return options_; }

    // The full path of the song the tag editor shows; the name tools window writes it.
    QString SelectedSongPath;
    // The tag editor, created and loaded the first time it is asked for after the start
    // or after it was closed.
    TagEdit& TagEditWindow();
    bool HasTagEdit() const { return tagEdit_ != nullptr; }
    // The tag editor's unload: the window goes once its close has run, and the next use
    // creates it anew.
    void TagEditClosed(const TagEdit* window);
    // The name tools window, or nullptr while it is closed.
    QWidget* NameToolsWindow() const;
    // What a left press on the tray icon hides around the player.
    TrayRestoreHooks RestoreHooks();

    // The play-list in memory: the play-list window's names and play times, paired by
    // position. The window exists from the start sequence on.
    ListItems& PlayListNames();
    ListItems& PlayListTimes();
    // The play-list window, loaded in the start sequence.
    Playlist* PlaylistWindow() const { return playlist_.get(); }
    bool PlaylistVisible() const;
    // The name tools window, loaded hidden at the start and again at its first use after
    // its "Done".
    FormatMp3& NameTools();
    bool HasNameTools() const { return nameTools_ != nullptr; }
    // The name tools window's close: it goes once the handler that closed it has ended.
    void NameToolsClosed(const FormatMp3* window);
    // Closes the tag editor where it is open.
    void CloseTagEditor();

    // The song search window, created the first time it is asked for.
    SongSearch* SongSearchWindow();
    bool HasSongSearch() const { return songSearch_ != nullptr; }
    // Empties the song search's results and text after the music folder changed; a
    // search window not made yet has nothing to clear.
    void ClearSongSearch();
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
    void StartPlaylistAdvance();
    // Adds the song list's selected song to the play-list.
    void AddSelectedToPlaylist();

    // Ends the process: every window goes, the event loop ends.
    void Quit();
    bool Quitting() const { return quitting_; }

    // Plays a song as the start sequence plays one named on the command line.
    void PlayCommandLineSong(const QString& path);
    // Brings the player back and to the front, as a press on the tray icon does.
    void RaisePlayer();

private:
    // Takes the instance lock and listens for later starts, or hands this start's song
    // to the player that holds the lock. False in the second case.
    bool BecomeRunningPlayer();
    // A later start's song ("" for none): it plays, and the player comes to the front.
    void TakeHandedSong(const QString& song);
    // Nothing from outside reaches a player on its way out.
    void StopListening();
    // Opens and plays the song with the stored volume; the error when it cannot.
    static std::optional<Error> StartSong(MediaPlayer& player, const QString& path);
    // The window's side of a song that has started (or failed to): the error box, or the
    // time display and the song's name; the song list shows its folder.
    void ShowStartedSong(const QString& path, const std::optional<Error>& failure);

    QStringList arguments_;
    InstanceLock instanceLock_;
    std::unique_ptr<Mp3Frm> player_;
    std::unique_ptr<Playlist> playlist_;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<Menus> menus_;
    // The command-line song's player until the player window takes it, and why the song
    // could not start.
    std::unique_ptr<MediaPlayer> earlyPlayer_;
    std::optional<Error> songError_;
    std::unique_ptr<SongSearch> songSearch_;
    std::unique_ptr<FormatMp3> nameTools_;
    std::unique_ptr<TagEdit> tagEdit_;
    std::unique_ptr<TagEdit> closedTagEdit_; // deleted after its close event
    std::unique_ptr<ToolBar> toolBar_;
    std::unique_ptr<ToolBar> closedToolBar_; // destroyed by "Set Path", deleted soon after
    std::unique_ptr<About> about_;
    std::unique_ptr<frmOptions> optionsWindow_;
    std::unique_ptr<HandOffServer> handOff_;
    std::unique_ptr<Mpris> mpris_;
    QStringList handedSongs_; // handed over before the player was shown
    bool started_ = false;
    int endStatus_ = 0;
    PlayerOptions options_;
    std::int16_t chooserFrame_ = 0;
    bool quitting_ = false;
};

// The song path named on the command line: the first argument, without one pair of
// surrounding double quotes; "" without arguments.
QString CommandLineSong(const QStringList& arguments);

} // namespace zel
