#include "ui/windows/mp3frm.h"

#include "base/datapaths.h"
#include "base/error.h"
#include "base/events.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/timer.h"
#include "desktop/musicfolder.h"
#include "desktop/shellops.h"
#include "metadata/mp3details.h"
#include "metadata/mp3info.h"
#include "player/player.h"
#include "player/playeroptions.h"
#include "player/songlist.h"
#include "sound/mediaengine.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/shapedbuttons.h"
#include "ui/controls/twips.h"
#include "ui/controls/vkeys.h"
#include "ui/desktop/tray.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QCloseEvent>
#include <QCursor>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zel {

namespace {

const QString Section = QString::fromLatin1(SettingsSection);
const QString Stopped = QStringLiteral("0:00/0:00");

} // namespace

// The song list as the player reads and moves it.
class Mp3Frm::FileSongs : public SongList {
public:
    explicit FileSongs(FileListBox& list)
        : list_(list)
    {}

    QString Folder() const override { return list_.Path(); }
    void SetFolder(const QString& folder) override { list_.SetPath(folder); }
    int Count() const override { return list_.ListCount(); }
    QString Entry(int index) const override { return list_.List(index); }
    int Selected() const override { return list_.ListIndex(); }
    void Select(int index) override { list_.SetListIndex(index); }

private:
    FileListBox& list_;
};

Mp3Frm::Mp3Frm(Player& controller, MediaEngine& sound, zel::Mp3Info& metadata,
               const PlayerOptions& options, TrayRestoreHooks restoreHooks)
    : QWidget(nullptr)
    , controller_(controller)
    , options_(options)
    , restoreHooks_(std::move(restoreHooks))
{
    // The component may be playing already: the command-line song starts before the
    // window is made.
    MediaPlayer1 = &sound;
    Mp3Info = &metadata;
    // Without a taskbar button, the tray icon brings the window back.
    MakeSkinnedWindow(*this, QString::fromLatin1(Caption), 7350, 4770);
    CreateControls();
    songList_ = std::make_unique<FileSongs>(*File1);
    controller_.SetSongList(songList_.get());
    Connect();
    ConnectPlayer();
}

Mp3Frm::~Mp3Frm()
{
    controller_.SetSongList(nullptr);
}

void Mp3Frm::CreateControls()
{
    PicMainSkin = AddSkinSurface(*this, PlayerSkin);

    const auto label = [this](const QString& caption, QRect place, const QFont& font,
                              Qt::Alignment align) {
        auto* l = new FormLabel(caption, PicMainSkin);
        l->setGeometry(place);
        l->ApplySkinLook(font, align);
        return l;
    };
    const QFont small = SkinFont("Matisse ITC", 9.75);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    // The hot spots lie under the button pictures, so a click on a cut-away corner of a
    // button still runs its command.
    Label3 = label(QString(), TwipsRect(735, 720, 240, 240), small, left);
    Label1 = label(QString(), TwipsRect(1050, 720, 240, 240), small, left);
    Label10 = label(QString(), TwipsRect(1380, 720, 210, 240), small, left);
    Label2 = label(QString(), TwipsRect(1710, 720, 240, 240), small, left);
    Label4 = label(QString(), TwipsRect(2025, 735, 240, 240), small, left);

    const auto button = [this](ButtonKind kind, QRect place) {
        auto* b = new PictureBox(PicMainSkin);
        b->move(place.topLeft());
        b->resize(place.size());
        b->SetPicture(ButtonPicture(kind, devicePixelRatioF()));
        return b;
    };
    bPrev = button(ButtonKind::Prev, TwipsRect(735, 720, 240, 240));
    bPlay = button(ButtonKind::Play, TwipsRect(1050, 720, 240, 240));
    bPause = button(ButtonKind::Pause, TwipsRect(1380, 720, 210, 240));
    bStop = button(ButtonKind::Stop, TwipsRect(1710, 720, 240, 240));
    bNext = button(ButtonKind::Next, TwipsRect(2025, 735, 240, 240));

    // Times of long songs ("9:59:59/9:59:59") take a smaller size to stay whole in the box.
    Text1 = new FitLabel(Stopped, PicMainSkin);
    Text1->setGeometry(TwipsRect(2880, 615, 1455, 495));
    Text1->ApplySkinLook(SkinFont("Matisse ITC", 15.75), Qt::AlignCenter);
    Label8 = label(QStringLiteral("Mp3 Folder"), TwipsRect(5040, 720, 975, 255), small, left);
    // The two boxes overlap; centred captions keep "_" and "X" apart, and "_" lies on top.
    Label6 = label(QStringLiteral("X"), TwipsRect(6360, 600, 735, 255), small, Qt::AlignCenter);
    Label9 = label(QStringLiteral("_"), TwipsRect(6330, 555, 255, 255), small, Qt::AlignCenter);
    Label7 = new TickerLabel(QStringLiteral("Label7"), PicMainSkin);
    Label7->setGeometry(TwipsRect(480, 1080, 6375, 375));
    Label7->ApplySkinLook(SkinFont("Matisse ITC", 14.25), Qt::AlignCenter);

    HScroll1 = new ScrollBar(Qt::Horizontal, this);
    HScroll1->setGeometry(TwipsRect(450, 1500, 6495, 135));
    HScroll1->SetSmallChange(5);
    HScroll1->SetLargeChange(10);
    HScroll1->SetValue(5);
    HScroll1->setFocusPolicy(Qt::NoFocus);

    File1 = new FileListBox(QStringLiteral("*.mp3;*.wav;*.wma"), PicMainSkin);
    File1->setGeometry(TwipsRect(450, 1680, 6315, 2670));
    File1->ApplySkinLook(SkinFont("Arial", 9.75));
    File1->SetCommandKeys({VKey::Return, VKey::Space});

    VScroll1 = new ScrollBar(Qt::Vertical, this);
    VScroll1->setGeometry(TwipsRect(6765, 1695, 195, 2685));
    VScroll1->SetMin(0);
    VScroll1->SetMax(Player::QuietestVolume);
    VScroll1->SetSmallChange(5);
    VScroll1->SetLargeChange(20);
    VScroll1->setFocusPolicy(Qt::NoFocus);
    ApplySkinStyle(*HScroll1);
    ApplySkinStyle(*VScroll1);

    // Below the visible area of the window: nobody sees it.
    List1 = new ListBox(this);
    List1->setGeometry(TwipsRect(2280, 6600, 4455, 2010));
    List1->hide();

    Timer1 = new Timer(this, 1);
    Timer4 = new Timer(this, 100);
}

void Mp3Frm::Connect()
{
    connect(Label3, &FormLabel::Click, &controller_, &Player::PreviousCommand);
    connect(Label1, &FormLabel::Click, &controller_, &Player::PlayCommand);
    connect(Label10, &FormLabel::Click, &controller_, &Player::PauseToggle);
    connect(Label2, &FormLabel::Click, &controller_, &Player::StopCommand);
    connect(Label4, &FormLabel::Click, &controller_, &Player::NextCommand);
    connect(bPrev, &PictureBox::Click, &controller_, &Player::PreviousCommand);
    connect(bPlay, &PictureBox::Click, &controller_, &Player::PlayCommand);
    connect(bPause, &PictureBox::Click, &controller_, &Player::PauseToggle);
    connect(bStop, &PictureBox::Click, &controller_, &Player::StopCommand);
    connect(bNext, &PictureBox::Click, &controller_, &Player::NextCommand);
    connect(Label8, &FormLabel::Click, this, &Mp3Frm::Mp3FolderCommand);
    connect(Label9, &FormLabel::Click, this, &Mp3Frm::MinimiseCommand);
    connect(Label6, &FormLabel::Click, this, &Mp3Frm::ExitCommand);

    connect(File1, &ListBox::Click, &controller_, &Player::ListClick);
    connect(File1, &ListBox::DblClick, &controller_, &Player::ListDoubleClick);
    connect(File1, &ListBox::KeyDown, this, &Mp3Frm::File1KeyDown);
    connect(File1, &ListBox::MouseDown, this, &Mp3Frm::File1MouseDown);
    connect(File1, &ListBox::MouseMove, this, &Mp3Frm::File1MouseMove);
    // Whatever changes the list's entries: another folder, a refresh, a deletion.
    const QAbstractItemModel* songs = File1->model();
    connect(songs, &QAbstractItemModel::modelReset, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::layoutChanged, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::rowsInserted, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::rowsRemoved, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::dataChanged, this, &Mp3Frm::SongsChanged);

    connect(HScroll1, &ScrollBar::Scroll, this, [this] { controller_.Seek(HScroll1->Value()); });
    // A click on the track moves the thumb; the next tick puts it back at the playing
    // place, which it keeps otherwise.
    connect(HScroll1, &ScrollBar::Change, this, [this] {
        if (!HScroll1->Dragging() && HScroll1->Value() != shownPosition_)
            Timer1->SetNextTick(0);
    });
    connect(VScroll1, &ScrollBar::Change, this, &Mp3Frm::VScroll1Change);
    connect(VScroll1, &ScrollBar::Scroll, this,
            [this] { controller_.DragVolume(VScroll1->Value()); });

    connect(Timer1, &Timer::Tick, this, &Mp3Frm::Timer1Tick);
    connect(Timer4, &Timer::Tick, this, &Mp3Frm::Timer4Tick);

    // Between two changes the time display only follows the clock, so Timer1 sleeps
    // until the next whole second is due, and wakes at once when the player changes.
    connect(MediaPlayer1, &MediaEngine::StateChanged, this, [this] { Timer1->SetNextTick(0); });
}

void Mp3Frm::ConnectPlayer()
{
    connect(&controller_, &Player::TimeDisplayStarted, this, [this] { Timer1->SetEnabled(true); });
    connect(&controller_, &Player::TitleShown, this,
            [this](const QString& title) { Label7->SetCaption(title + QStringLiteral("    ")); });
    connect(&controller_, &Player::TitleScrollStarted, this, [this] { Timer4->SetEnabled(true); });
    connect(&controller_, &Player::NothingPlaying, this, &Mp3Frm::ShowNothingPlaying);
    connect(&controller_, &Player::StoppedAfterFailure, this, [this] {
        ShowNothingPlaying();
        Text1->SetCaption(QStringLiteral("0:00"));
    });
    connect(&controller_, &Player::Stopped, this, [this] {
        ResetTimeDisplay();
        Label7->SetCaption(QString());
        Timer4->SetEnabled(false);
    });
    // The title keeps its last text and stops scrolling.
    connect(&controller_, &Player::SongEnded, this, [this] {
        ResetTimeDisplay();
        Timer4->SetEnabled(false);
    });
    connect(&controller_, &Player::Failed, this, &Mp3Frm::ShowFailure);
    // A song auto-play or a repeat started ends the Song menu's hold on its entry.
    connect(&controller_, &Player::FollowOnStarted, this, [this] { MenuOpen = false; });
    connect(&controller_, &Player::FolderShown, this, &Mp3Frm::FillNameList);
    connect(&controller_, &Player::VolumeChanged, this, &Mp3Frm::ShowVolume);
}

void Mp3Frm::Load()
{
    for (PictureBox* b : {bPrev, bPlay, bPause, bStop, bNext})
        ShapeControl(*b);
    TrayAdd(this, restoreHooks_);
    Label7->SetCaption(QString());

    // With no folder stored yet the list starts where the songs are, which for a start from
    // the desktop's menu (in the home folder) is the Music folder.
    if (ReadSetting(Section, QStringLiteral("Mp3Path"), SettingsFile()).isEmpty()) {
        const QString first =
            FirstStartFolder(File1->Path(), DesktopMusicFolder(), File1->Pattern());
        if (first != File1->Path())
            Try([&] { File1->SetPath(first); });
    }
    if (!FileExists(SettingsFile())) {
        WriteSettings(Section,
                      {{QStringLiteral("Mp3Path"), File1->Path()},
                       {QStringLiteral("Volume"), QString::number(VScroll1->Value())},
                       {QStringLiteral("ShortCut"), QStringLiteral("1")}},
                      SettingsFile());
    }
    const QString mp3Path = ReadSetting(Section, QStringLiteral("Mp3Path"), SettingsFile());
    const QString volume = ReadSetting(Section, QStringLiteral("Volume"), SettingsFile());

    // From here on a failing step is skipped and the next one runs.
    Try([&] {
        if (!mp3Path.isEmpty() && FileExists(mp3Path + QLatin1Char('/')))
            File1->SetPath(mp3Path);
    });
    Try([&] { FillNameList(); });
    Try([&] {
        if (const std::optional<int> stored = Player::StoredVolume(volume))
            VScroll1->SetValue(*stored);
        else
            VScroll1->SetValue(MediaPlayer1->Volume());
    });
}

void Mp3Frm::FillNameList()
{
    List1->Clear();
    for (int i = 0; i < File1->ListCount(); ++i)
        List1->AddItem(WithoutExtension(File1->List(i)));
}

const ListItems& Mp3Frm::Songs() const
{
    return *File1;
}

int Mp3Frm::SelectedIndex() const
{
    return File1->ListIndex();
}

QString Mp3Frm::MenuSong() const
{
    return PointedSong;
}

void Mp3Frm::RefreshSongs()
{
    File1->Refresh();
    FillNameList();
}

void Mp3Frm::RefreshCommand()
{
    const std::optional<Error> failure = File1->Refresh();
    FillNameList();
    if (failure)
        ShowErrorBox(*failure, this);
}

void Mp3Frm::ShowToolTipHint(bool on)
{
    File1->SetToolTipText(on ? QStringLiteral("Click Song To Start Display Data.") : QString());
}

void Mp3Frm::ShowVolume(int value)
{
    if (VScroll1->Value() == value)
        return;
    const QScopedValueRollback hold(showingVolume_, true);
    Try([&] { VScroll1->SetValue(value); });
}

void Mp3Frm::VScroll1Change()
{
    if (!showingVolume_)
        controller_.SetVolume(VScroll1->Value());
}

void Mp3Frm::ShowFailure(const Error& error, FailureBox box, QWidget* owner)
{
    if (!owner)
        owner = this;
    switch (box) {
    case FailureBox::SongError:
        songErrors_.Show(error, owner);
        break;
    case FailureBox::NotFound:
        MsgBox(QStringLiteral("Song Not Found In Current Directory"), MsgButtons::Ok,
               QStringLiteral("Mp3 Play Error"), MsgIcon::Information, owner);
        break;
    case FailureBox::Report:
        ShowErrorReport(error, owner);
        break;
    }
}

void Mp3Frm::ShowNothingPlaying()
{
    ResetTimeDisplay();
    // No length to show: a bar with nothing to move draws no thumb.
    Try([&] { HScroll1->SetMax(HScroll1->Min()); });
    Timer4->SetEnabled(false);
    Label7->SetCaption(QString());
}

void Mp3Frm::ResetTimeDisplay()
{
    Timer1->SetEnabled(false);
    Text1->SetCaption(Stopped);
    Try([&] { HScroll1->SetValue(HScroll1->Min()); });
}

void Mp3Frm::File1KeyDown(int keyCode, int)
{
    const int index = File1->ListIndex();
    if (index < 0)
        return;
    if (keyCode == VKey::Return)
        controller_.ListEnter();
    else if (keyCode == VKey::Space)
        emit AddToPlayList(File1->List(index));
}

void Mp3Frm::File1MouseDown(int button, int, QPoint point)
{
    if (button != MouseButton::Right) {
        MenuOpen = false;
        return;
    }
    MenuOpen = true;
    // The menu's commands act on the entry that was right-clicked to open it.
    const int index = File1->ItemFromPoint(point);
    PointedSong = index >= 0 && index < File1->ListCount() ? File1->List(index) : QString();
    emit SongMenuRequested(QCursor::pos());
}

void Mp3Frm::File1MouseMove(int buttons, int, QPoint point)
{
    if (MenuOpen || buttons != 0)
        return;
    const int index = File1->ItemFromPoint(point);
    if (index < 0 || index >= File1->ListCount()) {
        File1->SetToolTipText(QString());
        PointedSong.clear();
        return;
    }
    PointedSong = File1->List(index);
    if (!options_.ToolTipData) {
        File1->SetToolTipText(QString());
        return;
    }
    Mp3Details details;
    GetMp3Details(controller_.SongPath(PointedSong), details, SilentSink());
    QString time;
    try {
        time = FormatPlayTime(RoundSeconds(LeadingNumber(details.LengthText)));
    } catch (const Error&) {
        time = FormatPlayTime(0);
    }
    File1->SetToolTipText(QStringLiteral("Name=") + WithoutExtension(PointedSong) +
                          QStringLiteral(" Time=") + time + QStringLiteral(" Size=") +
                          Mp3Info->FormatFileSize(LeadingNumber(details.SizeText)));
}

void Mp3Frm::Timer4Tick()
{
    const QString title = Label7->Caption();
    if (!title.isEmpty())
        Label7->SetCaption(title.mid(1) + title.left(1));
    Try([&] {
        const QString name = FileNameOf(MediaPlayer1->FileName());
        if (name.size() < 4)
            return;
        TraySetTip(this, QIcon(), WithoutExtension(name)); // an unchanged tip is not resent
    });
}

void Mp3Frm::Timer1Tick()
{
    // Each step on its own: one that fails is skipped and the next one runs.
    double seconds = 0;
    std::optional<std::int32_t> position;
    std::optional<std::int32_t> length;
    Try([&] {
        seconds = MediaPlayer1->CurrentPosition();
        position = RoundSeconds(seconds);
    });
    Try([&] { length = RoundSeconds(MediaPlayer1->Duration()); });
    if (position && length)
        Text1->SetCaption(FormatPlayTime(*position) + QLatin1Char('/') + FormatPlayTime(*length));
    if (length)
        Try([&] { HScroll1->SetMax(*length); });
    // The thumb the user holds stays under the pointer.
    if (position && !HScroll1->Dragging()) {
        shownPosition_ = *position;
        Try([&] { HScroll1->SetValue(*position); });
    }
    Try([&] {
        const int volume = MediaPlayer1->Volume();
        if (VScroll1->Value() != volume)
            VScroll1->SetValue(volume);
    });

    // Nothing shown changes before the position reaches the next half second, where it
    // rounds to the next whole one; a few milliseconds more land the tick past it. The
    // engine moves its position on in steps, so a tick that comes before the step waits
    // the timer's usual interval for it.
    if (position && MediaPlayer1->Advancing()) {
        const double nextChange = std::floor(seconds + 0.5) + 0.5;
        const int due = static_cast<int>(std::ceil((nextChange - seconds) * 1000)) + 2;
        Timer1->SetNextTick(std::max(due, Timer::FloorMs));
    } else {
        Timer1->SetNextTick(-1);
    }
}

void Mp3Frm::SwitchRepeatSong()
{
    const bool wasOn = controller_.Following() == FollowOn::RepeatSong;
    controller_.SwitchRepeatSong(PointedSong);
    if (wasOn)
        MenuOpen = false;
}

void Mp3Frm::DeleteSongCommand()
{
    if (PointedSong.isEmpty())
        return;
    // The shell shows its own questions and errors; nothing more is reported here.
    Try([&] {
        ShellDeleteFile(controller_.SongPath(PointedSong), this);
        File1->Refresh();
    });
}

void Mp3Frm::Mp3FolderCommand()
{
    if (!options_.Browse4Dialog) {
        emit FolderChooserRequested();
        return;
    }
    const QString folder = BrowseForFolder(this, QStringLiteral("Select Mp3 Path"), File1->Path());
    if (folder.isEmpty())
        return; // cancelled: the folder stays
    Try([&] { File1->SetPath(folder); });
}

void Mp3Frm::SaveFolderAndVolume()
{
    WriteSettings(Section,
                  {{QStringLiteral("Mp3Path"), File1->Path()},
                   {QStringLiteral("Volume"), QString::number(VScroll1->Value())}},
                  SettingsFile());
}

void Mp3Frm::ExitCommand()
{
    emit ExitRequested();
}

void Mp3Frm::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit Unloaded();
}

void Mp3Frm::closeEvent(QCloseEvent* event)
{
    // The window manager's close leaves as "X" does.
    event->accept();
    ExitCommand();
}

void Mp3Frm::MinimiseCommand()
{
    MinimisePlayer(this);
}

void Mp3Frm::BringToFront()
{
    if (TrayIcon* tray = TrayIconOf(this)) {
        tray->Restore();
        return;
    }
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

} // namespace zel
