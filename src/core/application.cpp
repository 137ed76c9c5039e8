#include "core/application.h"

#include "core/mediaplayer.h"
#include "core/version.h"
#include "core/windows/menus.h"
#include "core/windows/mp3frm.h"
#include "core/windows/splash.h"
#include "desktop/tray.h"
#include "platform/datapaths.h"
#include "platform/error.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/listcontrols.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "playlist/liststore.h"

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
    player_.reset();
}

bool Application::StartCommandLineSong()
{
    const QString song = CommandLineSong(arguments_);
    if (song.isEmpty() || earlyPlayer_)
        return true;
    if (!instanceLock_.Acquire())
        return false;
    earlyPlayer_ = std::make_unique<MediaPlayer>();
    songError_ = StartSong(*earlyPlayer_, song);
    return true;
}

bool Application::Start()
{
    // A song on the command line sounds before the window is built: only the instance
    // lock, the engine and the stored volume come first (the program may have done that
    // before Qt started), and the window follows while it starts to play. Nothing is
    // shown or drawn until the lock is held.
    const QString song = CommandLineSong(arguments_);
    if (!StartCommandLineSong())
        return false;

    player_ = std::make_unique<Mp3Frm>(*this, std::move(earlyPlayer_));
    player_->Load();
    // The play-list's load, in the place of the play-list window in the order of loads.
    LoadPlayList();

    if (song.isEmpty() && !instanceLock_.Acquire()) {
        TrayRemove(player_.get()); // the icon the player's load added
        return false;
    }

    if (!song.isEmpty()) {
        PlayCommandLineSong(song, songError_);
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
    return true;
}

Splash& Application::SplashWindow()
{
    if (!splash_) {
        splash_ = std::make_unique<Splash>();
        splash_->TheVer->SetCaption(VersionText());
    }
    return *splash_;
}

void Application::LoadPlayList()
{
    playListNames_.Clear();
    PrepareSettingsFolder();
    CreateMissingListFiles();
    LoadListFile(PlayListFile(), playListNames_);
    LoadListFile(PlayTimesFile(), playListTimes_);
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

void Application::PlayCommandLineSong(const QString& path, const std::optional<Error>& failure)
{
    Mp3Frm& player = *player_;
    if (failure) {
        ShowErrorBox(*failure);
    } else {
        player.Timer1->SetEnabled(true);
        player.Label7->SetCaption(FileNameOf(path) + QStringLiteral("    "));
        player.Timer4->SetEnabled(true);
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
    const QWidget* playlist = PlaylistWindow();
    return playlist && playlist->isVisible();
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
