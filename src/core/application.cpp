#include "core/application.h"

#include "core/handoff.h"
#include "core/mediaplayer.h"
#include "core/mpris.h"
#include "core/version.h"
#include "core/windows/about.h"
#include "core/windows/formatmp3.h"
#include "core/windows/frmoptions.h"
#include "core/windows/menus.h"
#include "core/windows/mp3frm.h"
#include "core/windows/playlist.h"
#include "core/windows/songsearch.h"
#include "core/windows/splash.h"
#include "core/windows/tagedit.h"
#include "core/windows/toolbar.h"
#include "desktop/tray.h"
#include "platform/datapaths.h"
#include "platform/error.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/listcontrols.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/timer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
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

Application::Application(QStringList arguments)
    : arguments_(std::move(arguments))
{}

Application::~Application()
{
    // Closed windows waiting for their handlers to end go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    nameTools_.reset();
    songSearch_.reset();
    closedTagEdit_.reset();
    tagEdit_.reset();
    optionsWindow_.reset();
    about_.reset();
    closedToolBar_.reset();
    toolBar_.reset();
    mpris_.reset();
    handOff_.reset();
    menus_.reset();
    splash_.reset();
    playlist_.reset();
    player_.reset();
}

bool Application::Start()
{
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

    player_ = std::make_unique<Mp3Frm>(*this, std::move(earlyPlayer_));
    player_->Load();
    FolderChooser();
    NameTools();
    playlist_ = std::make_unique<Playlist>(*this);
    playlist_->Load();
    about_ = std::make_unique<About>(*this);
    about_->Load();
    optionsWindow_ = std::make_unique<frmOptions>(*this);
    optionsWindow_->Load();

    if (song.isEmpty() && !BecomeRunningPlayer()) {
        TrayRemove(player_.get()); // the icon the player's load added
        return false;
    }

    if (!song.isEmpty()) {
        ShowStartedSong(song, songError_);
    } else {
        Splash& splash = SplashWindow();
        CentreForm(&splash);
        splash.show();
        splash.repaint();
        splash.RunAnimation();
        splash.hide();
        splash_.reset(); // its pictures are not needed again
    }
    CentreForm(player_.get());
    player_->show();
    started_ = true;
    connect(player_.get(), &Mp3Frm::Exiting, this, &Application::StopListening);
    mpris_ = std::make_unique<Mpris>(*this);
    for (const QString& song : std::exchange(handedSongs_, {}))
        TakeHandedSong(song);
    return true;
}

void Application::StartCommandLineSong()
{
    const QString song = CommandLineSong(arguments_);
    if (song.isEmpty() || earlyPlayer_ || !instanceLock_.Acquire())
        return;
    earlyPlayer_ = std::make_unique<MediaPlayer>();
    songError_ = StartSong(*earlyPlayer_, song);
}

Splash& Application::SplashWindow()
{
    if (!splash_) {
        splash_ = std::make_unique<Splash>();
        splash_->TheVer->SetCaption(VersionText());
    }
    return *splash_;
}

bool Application::BecomeRunningPlayer()
{
    QString song = CommandLineSong(arguments_);
    // The running player's folder is not this start's.
    if (!song.isEmpty())
        song = QFileInfo(song).absoluteFilePath();
    const QDeadlineTimer deadline(HandOffTimeoutMs);
    const auto fail = [this](const char* why) {
        std::fprintf(stderr, "zelmp3: %s\n", why);
        endStatus_ = 1;
        return false;
    };
    for (;;) {
        if (instanceLock_.Acquire()) {
            handOff_ = std::make_unique<HandOffServer>();
            connect(handOff_.get(), &HandOffServer::Received, this, &Application::TakeHandedSong);
            handOff_->Listen(HandOffPath());
            return true;
        }
        switch (HandOff(HandOffPath(), song, static_cast<int>(deadline.remainingTime()))) {
        case HandOffResult::Delivered:
            return false;
        case HandOffResult::Refused:
            return fail("the player's socket belongs to another user; nothing was handed over");
        case HandOffResult::NoAnswer:
            return fail("the running player did not answer");
        case HandOffResult::NoPlayer:
            break; // still starting, or on its way out: soon it listens or the lock is free
        }
        if (deadline.hasExpired())
            return fail("the running player did not answer");
        QThread::msleep(50);
    }
}

void Application::TakeHandedSong(const QString& song)
{
    if (quitting_)
        return;
    if (!started_) {
        handedSongs_.append(song);
        return;
    }
    RaisePlayer();
    if (!song.isEmpty())
        PlayCommandLineSong(song);
}

void Application::RaisePlayer()
{
    if (TrayIcon* tray = TrayIconOf(player_.get())) {
        tray->Restore();
        return;
    }
    player_->show();
    player_->setWindowState(player_->windowState() & ~Qt::WindowMinimized);
    player_->raise();
    player_->activateWindow();
}

void Application::StopListening()
{
    if (handOff_)
        handOff_->Close();
    if (mpris_)
        mpris_->Unregister();
}

std::optional<Error> Application::StartSong(MediaPlayer& player, const QString& path)
{
    // The volume the player window's load will give its bar, so the song starts as loud
    // as it goes on.
    const std::optional<int> volume = Mp3Frm::StoredVolume(ReadSetting(
        QString::fromLatin1(SettingsSection), QStringLiteral("Volume"), SettingsFile()));
    try {
        if (volume && *volume >= Mp3Frm::QuietestBarVolume && *volume <= 0)
            player.SetVolume(*volume);
    } catch (const Error&) {
    }
    try {
        player.SetFileName(path);
        player.Play();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

void Application::PlayCommandLineSong(const QString& path)
{
    std::optional<Error> failure;
    try {
        player_->MediaPlayer1->SetFileName(path);
        player_->MediaPlayer1->Play();
    } catch (const Error& error) {
        failure = error;
    }
    ShowStartedSong(path, failure);
}

void Application::ShowStartedSong(const QString& path, const std::optional<Error>& failure)
{
    Mp3Frm& player = *player_;
    // The song may still be opening: a failure then comes later, with the same box.
    player.StartSong(
        [&] {
            if (failure)
                throw *failure;
            player.Timer1->SetEnabled(true);
            player.Label7->SetCaption(FileNameOf(path) + QStringLiteral("    "));
            player.Timer4->SetEnabled(true);
        },
        [](const Error& error) { ShowErrorBox(error); });
    try {
        player.File1->SetPath(FolderOf(path));
    } catch (const Error&) {
    }
}

ToolBar& Application::FolderChooser()
{
    if (!toolBar_) {
        toolBar_ = std::make_unique<ToolBar>(*this);
        toolBar_->Load();
    }
    return *toolBar_;
}

void Application::CloseFolderChooser()
{
    if (!toolBar_)
        return;
    toolBar_->hide();
    // The handler that asked for this runs inside the window: it goes once that is over.
    closedToolBar_ = std::move(toolBar_);
    QTimer::singleShot(0, this, [this] { closedToolBar_.reset(); });
}

Menus& Application::MenusWindow()
{
    if (!menus_)
        menus_ = std::make_unique<Menus>(*this);
    return *menus_;
}

FormatMp3& Application::NameTools()
{
    if (!nameTools_) {
        nameTools_ = std::make_unique<FormatMp3>(*this);
        nameTools_->Load();
    }
    return *nameTools_;
}

void Application::NameToolsClosed(const FormatMp3* window)
{
    if (!nameTools_ || nameTools_.get() != window)
        return;
    // The close may come from inside the window's own handler, or from an event yield
    // within one: the window is deleted once control is back in the event loop.
    nameTools_.release()->deleteLater();
}

QWidget* Application::NameToolsWindow() const
{
    return nameTools_.get();
}

void Application::CloseTagEditor()
{
    if (tagEdit_)
        tagEdit_->close();
}

SongSearch* Application::SongSearchWindow()
{
    if (!songSearch_)
        songSearch_ = std::make_unique<SongSearch>(*this);
    return songSearch_.get();
}

void Application::ClearSongSearch()
{
    if (songSearch_)
        songSearch_->ClearSearch();
}

TagEdit& Application::TagEditWindow()
{
    if (!tagEdit_) {
        tagEdit_ = std::make_unique<TagEdit>(*this);
        tagEdit_->Load();
    }
    return *tagEdit_;
}

void Application::TagEditClosed(const TagEdit* window)
{
    if (!tagEdit_ || tagEdit_.get() != window)
        return;
    closedTagEdit_ = std::move(tagEdit_);
    QMetaObject::invokeMethod(
        this, [this] { closedTagEdit_.reset(); }, Qt::QueuedConnection);
}

TrayRestoreHooks Application::RestoreHooks()
{
    TrayRestoreHooks hooks;
    hooks.hideNameTools = [this] { NameTools().hide(); };
    hooks.hidePlayList = [this] {
        if (playlist_)
            playlist_->hide();
    };
    hooks.hideFolderChooser = [this] { FolderChooser().hide(); };
    hooks.hideTagEditor = [this] { TagEditWindow().hide(); };
    return hooks;
}

bool Application::PlaylistVisible() const
{
    return playlist_ && playlist_->isVisible();
}

ListItems& Application::PlayListNames()
{
    return *playlist_->List1;
}

ListItems& Application::PlayListTimes()
{
    return *playlist_->List2;
}

void Application::StartPlaylistAdvance()
{
    playlist_->Timer3->SetEnabled(true);
}

void Application::AddSelectedToPlaylist()
{
    playlist_->AddSelectedSong();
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
