#include "core/application.h"

#include "core/mediaplayer.h"
#include "core/version.h"
#include "core/windows/about.h"
#include "core/windows/frmoptions.h"
#include "core/windows/menus.h"
#include "core/windows/mp3frm.h"
#include "core/windows/splash.h"
#include "core/windows/toolbar.h"
#include "desktop/tray.h"
#include "platform/datapaths.h"
#include "platform/error.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/listcontrols.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "playlist/liststore.h"

#include <QApplication>
#include <QTimer>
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
    optionsWindow_.reset();
    about_.reset();
    closedToolBar_.reset();
    toolBar_.reset();
    menus_.reset();
    splash_.reset();
    player_.reset();
}

bool Application::Start()
{
    player_ = std::make_unique<Mp3Frm>(*this);
    player_->Load();
    if (TrayIcon* tray = TrayIconOf(player_.get()))
        tray->RestoreHooks().hideFolderChooser = [this] { FolderChooser().hide(); };
    FolderChooser();
    // The play-list's load, in the place of the play-list window in the order of loads.
    LoadPlayList();
    about_ = std::make_unique<About>(*this);
    about_->Load();
    optionsWindow_ = std::make_unique<frmOptions>(*this);
    optionsWindow_->Load();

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

void Application::LoadPlayList()
{
    playListNames_.Clear();
    PrepareSettingsFolder();
    CreateMissingListFiles();
    LoadListFile(PlayListFile(), playListNames_);
    LoadListFile(PlayTimesFile(), playListTimes_);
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
