#include "app/application.h"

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
#include "player/mpris.h"
#include "player/player.h"
#include "player/songstart.h"
#include "sound/mediaplayer.h"
#include "ui/controls/centreform.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/tray.h"
#include "ui/skins/skinnedwindow.h"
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

// The window, loaded.
template <class Window>
std::unique_ptr<Window> Loaded(std::unique_ptr<Window> window)
{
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
    , menus_([this] { return MakeMenus(); })
    , nameTools_([this] { return MakeNameTools(); })
    , tagEdit_([this] { return MakeTagEditor(); })
    , songSearch_([this] { return MakeSongSearch(); })
    , toolBar_([this] { return MakeFolderChooser(); })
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
    placement_.reset();
    player_.reset();
    controller_.reset();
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

    MakeWindows();

    if (song.isEmpty() && !BecomeRunningPlayer()) {
        TrayRemove(player_.get()); // the icon the player's load added
        return false;
    }

    if (!song.isEmpty()) {
        controller_->ShowStartedSong(SongStart::HandedOver(song), songError_);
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
    mpris_ = std::make_unique<Mpris>(*controller_, *sound_);
    connect(mpris_.get(), &Mpris::RaiseRequested, player_.get(), &Mp3Frm::BringToFront);
    connect(mpris_.get(), &Mpris::QuitRequested, this, &Application::Exit);
    for (const QString& handed : std::exchange(handedSongs_, {}))
        TakeHandedSong(handed);
    return true;
}

void Application::MakeWindows()
{
    // The engine starts on a thread of its own while the windows are made.
    if (!sound_)
        sound_ = std::make_unique<MediaPlayer>();
    controller_ = std::make_unique<Player>(*sound_);
    player_ = Loaded(
        std::make_unique<Mp3Frm>(*controller_, *sound_, metadata_, options_, RestoreHooks()));
    placement_ = std::make_unique<Placement>(*player_);
    toolBar_.Get();
    nameTools_.Get();
    playlist_ = Loaded(std::make_unique<Playlist>(*controller_, *placement_));
    about_ = Loaded(std::make_unique<About>());
    optionsWindow_ = std::make_unique<frmOptions>(options_);
    // Its load shows an option stored as on at once on the song list.
    connect(optionsWindow_.get(), &frmOptions::ToolTipDataChanged, player_.get(),
            &Mp3Frm::ShowToolTipHint);
    optionsWindow_->Load();
    Wire();
}

void Application::Wire()
{
    Mp3Frm& player = *player_;
    Playlist& playlist = *playlist_;
    connect(&player, &Mp3Frm::ExitRequested, this, &Application::Exit);
    connect(&player, &Mp3Frm::Unloaded, this, &Application::Quit);
    connect(&player, &Mp3Frm::SongMenuRequested, this,
            [this](QPoint at) { menus_.Get().ShowSongMenu(at); });
    connect(&player, &Mp3Frm::FolderChooserRequested, this, [this] { Present(toolBar_.Get()); });
    connect(&player, &Mp3Frm::AddToPlayList, &playlist,
            [this](const QString& entry) { playlist_->AddSong(entry, player_.get()); });
    // An open play-list plays its next entry when a song ends.
    connect(controller_.get(), &Player::SongEnded, &playlist, [&playlist] {
        if (playlist.IsOpen())
            playlist.PlayNextEntry();
    });
    connect(&playlist, &Playlist::MenuRequested, this,
            [this](QPoint at) { menus_.Get().ShowPlayListMenu(at); });
    if (!WindowsPlaceThemselves())
        placement_->DockBelowPlayer(playlist);
    connect(about_.get(), &About::PlayerBackRequested, placement_.get(), &Placement::ShowPlayer);
}

std::unique_ptr<Menus> Application::MakeMenus()
{
    auto menus = std::make_unique<Menus>(*controller_);
    Menus* made = menus.get();
    Mp3Frm* player = player_.get();
    Playlist* playlist = playlist_.get();
    // The Song menu.
    connect(made, &Menus::NameToolsChosen, this, &Application::OpenNameTools);
    connect(made, &Menus::RefreshChosen, player, &Mp3Frm::RefreshCommand);
    connect(made, &Menus::DeleteSongChosen, player, &Mp3Frm::DeleteSongCommand);
    connect(made, &Menus::RepeatSongChosen, player, &Mp3Frm::SwitchRepeatSong);
    connect(made, &Menus::OptionsChosen, this, [this] { Present(*optionsWindow_); });
    connect(made, &Menus::PlayListChosen, playlist, [playlist] {
        if (playlist->isVisible())
            playlist->CloseBelowPlayer();
        else
            playlist->OpenBelowPlayer();
    });
    connect(made, &Menus::SongSearchChosen, this,
            [this] { placement_->ShowAtTopLeft(songSearch_.Get()); });
    connect(made, &Menus::AboutChosen, this, [this] { placement_->ShowInPlaceOfPlayer(*about_); });
    // The name tools' menus, for a window that may have gone since.
    const auto toNameTools = [this](void (FormatMp3::*command)()) {
        return [this, command] {
            if (nameTools_.Exists())
                (nameTools_.Get().*command)();
        };
    };
    connect(made, &Menus::MoveSongChosen, this, toNameTools(&FormatMp3::MoveCommand));
    connect(made, &Menus::RefreshListChosen, this, toNameTools(&FormatMp3::RefreshCommand));
    connect(made, &Menus::UseTagChosen, this, toNameTools(&FormatMp3::UseTag));
    // The play-list menu, whose "Random" shows the play-list's order from the start.
    connect(made, &Menus::PlayListClearChosen, playlist, &Playlist::ClearCommand);
    connect(made, &Menus::PlayListLoadChosen, playlist, &Playlist::LoadCommand);
    connect(made, &Menus::PlayListSaveChosen, playlist, &Playlist::SaveCommand);
    connect(made, &Menus::PlayListRandomChosen, playlist, &Playlist::SwitchRandom);
    made->ShowRandomPlay(playlist->PlaysAtRandom());
    connect(playlist, &Playlist::RandomPlayChanged, made, &Menus::ShowRandomPlay);
    return menus;
}

std::unique_ptr<FormatMp3> Application::MakeNameTools()
{
    auto tools = std::make_unique<FormatMp3>(*controller_, metadata_, options_);
    FormatMp3* made = tools.get();
    connect(made, &FormatMp3::SongChosen, this,
            [this, made](const QString& path) { FollowWithTagEditor(*made, path); });
    connect(made, &FormatMp3::ListPressed, this,
            [this](const QString& entry) { menus_.Get().SetMoveCaption(entry); });
    connect(made, &FormatMp3::ListMenuRequested, this,
            [this](QPoint at) { menus_.Get().ShowTagEditMenu(at); });
    connect(made, &FormatMp3::NameMenuRequested, this,
            [this](QPoint at) { menus_.Get().ShowMp3NameMenu(at); });
    connect(made, &FormatMp3::PlayerBackRequested, this, &Application::BringPlayerBack);
    connect(made, &FormatMp3::Closed, this, [this, made] {
        if (nameTools_.Holds(made))
            nameTools_.Close();
    });
    return Loaded(std::move(tools));
}

std::unique_ptr<TagEdit> Application::MakeTagEditor()
{
    auto editor = std::make_unique<TagEdit>(*sound_, metadata_, chosenSong_);
    TagEdit* made = editor.get();
    connect(made, &TagEdit::Closed, this, [this, made] {
        if (nameTools_.Visible())
            placement_->CentreAgain(nameTools_.Get());
        if (tagEdit_.Holds(made))
            tagEdit_.Close();
    });
    return Loaded(std::move(editor));
}

std::unique_ptr<SongSearch> Application::MakeSongSearch()
{
    auto search = std::make_unique<SongSearch>(*controller_, player_->Songs());
    connect(player_.get(), &Mp3Frm::SongsChanged, search.get(), &SongSearch::SongListChanged);
    return search;
}

std::unique_ptr<ToolBar> Application::MakeFolderChooser()
{
    auto chooser = std::make_unique<ToolBar>(*controller_, chooserFrame_);
    connect(chooser.get(), &ToolBar::FrameShown, this,
            [this](std::int16_t frame) { chooserFrame_ = frame; });
    connect(chooser.get(), &ToolBar::PathSet, this, [this] {
        ClearSongSearch();
        toolBar_.Close();
    });
    return Loaded(std::move(chooser));
}

void Application::OpenNameTools()
{
    placement_->MakeWayForNameTools(*playlist_);
    nameTools_.Get().ShowFromPlayer(player_->MenuSong(), controller_->Folder(),
                                    player_->SelectedIndex());
}

void Application::ChooseSong(const QString& path)
{
    chosenSong_ = path;
    if (!tagEdit_.Exists())
        return; // the editor made next starts on it
    TagEdit& editor = tagEdit_.Get();
    editor.ChooseSong(path);
    if (editor.isVisible()) {
        editor.GetTagInf();
        editor.GetMP3Inf();
    }
}

void Application::FollowWithTagEditor(FormatMp3& tools, const QString& path)
{
    const bool open = tagEdit_.Visible();
    ChooseSong(path);
    if (!open)
        placement_->ShowAbove(tagEdit_.Get(), tools);
}

void Application::BringPlayerBack()
{
    // The player's list first takes in what was renamed, moved or deleted in the name
    // tools, so that the name list is made from the folder as it now is.
    Try([&] { player_->RefreshSongs(); });
    Try([&] { placement_->ShowPlayer(); });
    Try([&] {
        if (tagEdit_.Exists())
            tagEdit_.Get().close();
    });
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
        controller_->StartSong(SongStart::HandedOver(song));
}

void Application::StopListening()
{
    if (handOff_)
        handOff_->Close();
    if (mpris_)
        mpris_->Unregister();
}

std::optional<Error> Application::StartEarlySong(MediaEngine& sound, const QString& path)
{
    // The volume the player window's load will give its bar, so the song starts as loud
    // as it goes on. A volume the component refuses leaves its own; the bar then takes
    // that at the load.
    const std::optional<int> volume = Player::StoredVolume(ReadSetting(
        QString::fromLatin1(SettingsSection), QStringLiteral("Volume"), SettingsFile()));
    if (volume && *volume >= Player::QuietestVolume && *volume <= Player::LoudestVolume)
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
