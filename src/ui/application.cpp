#include "ui/application.h"

#include "ui/dialogs/qtmessages.h"

#include "base/datapaths.h"
#include "base/error.h"
#include "base/events.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "base/pendingwrites.h"
#include "base/settings.h"
#include "base/version.h"
#include "desktop/windowsystem.h"
#include "player/handoff.h"
#include "player/songstart.h"
#include "sound/mediaplayer.h"
#include "ui/controls/centreform.h"
#include "ui/controls/twips.h"
#include "ui/desktop/tray.h"
#include "ui/desktop/windowdock.h"
#include "ui/mpris.h"
#include "ui/windows/about.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"
#include "ui/windows/songsearch.h"
#include "ui/windows/splash.h"
#include "ui/windows/tagedit.h"
#include "ui/windows/toolbar.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace zel {

QString CommandLineSong(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return QString();
    QString path = arguments[1];
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

namespace {

// A window made for the application and loaded.
template <class Window>
std::unique_ptr<Window> Loaded(Application& app)
{
    auto window = std::make_unique<Window>(app);
    window->Load();
    return window;
}

} // namespace

Application::Application(QStringList arguments)
    : arguments_(std::move(arguments))
    , splash_([] {
        auto splash = std::make_unique<Splash>();
        splash->SetVersion(VersionText());
        return splash;
    })
    , menus_([this] { return std::make_unique<Menus>(*this); })
    , nameTools_([this] { return Loaded<FormatMp3>(*this); })
    , tagEdit_([this] { return Loaded<TagEdit>(*this); })
    , songSearch_([this] { return std::make_unique<SongSearch>(*this); })
    , toolBar_([this] { return Loaded<ToolBar>(*this); })
{
    UseQtDialogs();
}

Application::~Application()
{
    // Closed windows waiting for their handlers to end go now. Then the windows go before
    // the player they watch, and the player before the sound it plays through.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    nameTools_.Destroy();
    songSearch_.Destroy();
    tagEdit_.Destroy();
    optionsWindow_.reset();
    about_.reset();
    toolBar_.Destroy();
    mpris_.reset();
    handOff_.reset();
    menus_.Destroy();
    splash_.Destroy();
    playlist_.reset();
    player_.reset();
}

bool Application::Start()
{
    // A write of an earlier run (of either program) that was cut off is finished first:
    // one look at a folder that is almost always empty.
    FinishPendingWrites();
    // A song on the command line sounds before the windows are built: only the instance
    // lock, the engine and the stored volume come first (the program may have done that
    // before Qt started), and the windows follow while it starts to play. The lock comes
    // before any sound, so a second start hands its song to the running player and ends
    // without a sound; nothing is shown until it is held.
    const QString song = CommandLineSong(arguments_);
    if (!song.isEmpty()) {
        StartCommandLineSong();
        if (!BecomeRunningPlayer())
            return false;
    }

    // The engine starts on a thread of its own while the windows are made.
    if (!sound_)
        sound_ = std::make_unique<MediaPlayer>();
    player_ = std::make_unique<Mp3Frm>(*this, *sound_, metadata_);
    player_->Load();
    toolBar_.Get();
    nameTools_.Get();
    playlist_ = Loaded<Playlist>(*this);
    about_ = Loaded<About>(*this);
    optionsWindow_ = Loaded<frmOptions>(*this);
    Wire();

    if (song.isEmpty() && !BecomeRunningPlayer()) {
        TrayRemove(player_.get()); // the icon the player's load added
        return false;
    }

    if (!song.isEmpty()) {
        player_->ShowStartedSong(SongStart::HandedOver(song), songError_);
    } else {
        Splash& splash = splash_.Get();
        CentreForm(&splash);
        splash.show();
        splash.repaint();
        splash.RunAnimation();
        splash_.Close(); // its pictures are not needed again
    }
    CentreForm(player_.get());
    player_->show();
    started_ = true;
    mpris_ = std::make_unique<Mpris>(*sound_, *player_);
    for (const QString& handed : std::exchange(handedSongs_, {}))
        TakeHandedSong(handed);
    return true;
}

void Application::Wire()
{
    Mp3Frm& player = *player_;
    Playlist& playlist = *playlist_;
    connect(&player, &Mp3Frm::AddToPlayList, &playlist, &Playlist::AddSong);
    // An open play-list plays its next entry when a song ends.
    connect(&player, &Mp3Frm::SongEnded, &playlist, [&playlist] {
        if (playlist.IsOpen())
            playlist.PlayNextEntry();
    });
    // Where windows cannot place themselves (Wayland), the play-list could not open under
    // the player: it shows inside the player's window instead.
    if (!WindowsPlaceThemselves())
        new WindowDock(player, playlist, TwipsToPixelsY(30)); // a child of the player
}

void Application::StartCommandLineSong()
{
    const QString song = CommandLineSong(arguments_);
    if (song.isEmpty() || sound_ || !instanceLock_.Acquire())
        return;
    StartEarly(song);
}

void Application::StartEarly(const QString& song)
{
    sound_ = std::make_unique<MediaPlayer>();
    songError_ = StartEarlySong(*sound_, song);
}

bool Application::BecomeRunningPlayer()
{
    QString song = CommandLineSong(arguments_);
    // The running player's folder is not this start's.
    if (!song.isEmpty())
        song = AbsoluteFilePath(song);
    const auto fail = [this](const char* why) {
        std::fprintf(stderr, "zelmp3: %s\n", why);
        endStatus_ = 1;
        return false;
    };
    switch (ClaimPlayer(instanceLock_, HandOffPath(), song, HandOffTimeoutMs)) {
    case StartRole::Player:
        // Taking over from a player that no longer listens, the song has not started yet.
        if (!song.isEmpty() && !sound_)
            StartEarly(song);
        handOff_ = std::make_unique<HandOffServer>();
        connect(handOff_.get(), &HandOffServer::Received, this, &Application::TakeHandedSong);
        handOff_->Listen(HandOffPath());
        return true;
    case StartRole::HandedOver:
        return false;
    case StartRole::Refused:
        return fail("the player's socket belongs to another user; nothing was handed over");
    case StartRole::NoAnswer:
        break;
    }
    return fail("the running player did not answer");
}

void Application::TakeHandedSong(const QString& song)
{
    if (quitting_)
        return;
    if (!started_) {
        handedSongs_.append(song);
        return;
    }
    player_->BringToFront();
    if (!song.isEmpty())
        player_->StartSong(SongStart::HandedOver(song));
}

void Application::StopListening()
{
    if (handOff_)
        handOff_->Close();
    if (mpris_)
        mpris_->Unregister();
}

std::optional<Error> Application::StartEarlySong(MediaPlayer& sound, const QString& path)
{
    // The volume the player window's load will give its bar, so the song starts as loud
    // as it goes on. A volume the component refuses leaves its own; the bar then takes
    // that at the load.
    const std::optional<int> volume = Mp3Frm::StoredVolume(ReadSetting(
        QString::fromLatin1(SettingsSection), QStringLiteral("Volume"), SettingsFile()));
    if (volume && *volume >= Mp3Frm::QuietestBarVolume && *volume <= Mp3Frm::LoudestBarVolume)
        Try([&] { sound.SetVolume(*volume); });
    try {
        sound.SetFileName(path);
        sound.Play();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

void Application::Exit()
{
    // A second way out (a signal, the window manager, "X") during the exit's pause waits
    // for the first.
    if (std::exchange(exiting_, true))
        return;
    StopListening(); // nothing from outside should start anything now
    player_->SaveFolderAndVolume();
    playlist_->Save();
    TrayRemove(player_.get());
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(100);
        DoEvents();
    }
    player_->Unload();
}

TrayRestoreHooks Application::RestoreHooks()
{
    TrayRestoreHooks hooks;
    hooks.hideNameTools = [this] { nameTools_.Get().hide(); };
    hooks.hidePlayList = [this] {
        if (playlist_)
            playlist_->hide();
    };
    hooks.hideFolderChooser = [this] { toolBar_.Get().hide(); };
    hooks.hideTagEditor = [this] { tagEdit_.Get().hide(); };
    return hooks;
}

void Application::ClearSongSearch()
{
    if (songSearch_.Exists())
        songSearch_.Get().ClearSearch();
}

void Application::Quit()
{
    if (quitting_)
        return;
    quitting_ = true;
    StopListening();
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace zel
