#include "core/application.h"

#include "core/mediaplayer.h"
#include "core/version.h"
#include "core/windows/menus.h"
#include "core/windows/mp3frm.h"
#include "core/windows/playlist.h"
#include "core/windows/splash.h"
#include "desktop/tray.h"
#include "platform/datapaths.h"
#include "platform/error.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/listcontrols.h"
#include "platform/messages.h"
#include "platform/timer.h"

#include <QApplication>
#include <QWidget>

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
    menus_.reset();
    splash_.reset();
    playlist_.reset();
    player_.reset();
}

bool Application::Start()
{
    player_ = std::make_unique<Mp3Frm>(*this);
    player_->Load();
    playlist_ = std::make_unique<Playlist>(*this);
    playlist_->Load();
    if (TrayIcon* tray = TrayIconOf(player_.get()))
        tray->SetRestoreHooks(RestoreHooks());

    splash_ = std::make_unique<Splash>();
    splash_->TheVer->SetCaption(VersionText());

    if (!instanceLock_.Acquire()) {
        TrayRemove(player_.get()); // the icon the player's load added
        return false;
    }

    const QString song = CommandLineSong(arguments_);
    if (!song.isEmpty()) {
        PlayCommandLineSong(song);
    } else {
        CentreForm(splash_.get());
        splash_->show();
        splash_->repaint();
        splash_->RunAnimation();
    }
    splash_->hide();
    CentreForm(player_.get());
    player_->show();
    return true;
}

TrayRestoreHooks Application::RestoreHooks()
{
    TrayRestoreHooks hooks;
    hooks.hidePlayList = [this] { playlist_->hide(); };
    return hooks;
}

void Application::PlayCommandLineSong(const QString& path)
{
    Mp3Frm& player = *player_;
    try {
        player.MediaPlayer1->SetFileName(path);
        player.MediaPlayer1->Play();
        player.Timer1->SetEnabled(true);
        player.Label7->SetCaption(FileNameOf(path) + QStringLiteral("    "));
        player.Timer4->SetEnabled(true);
    } catch (const Error& error) {
        ShowErrorBox(error);
    }
    try {
        player.File1->SetPath(FolderOf(path));
    } catch (const Error&) {
    }
}

Menus& Application::MenusWindow()
{
    if (!menus_)
        menus_ = std::make_unique<Menus>(*this);
    return *menus_;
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
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace zel
