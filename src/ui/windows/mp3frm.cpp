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
#include "player/songstart.h"
#include "sound/mediaplayer.h"
#include "ui/application.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/shapedbuttons.h"
#include "ui/controls/twips.h"
#include "ui/controls/vkeys.h"
#include "ui/desktop/tray.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"
#include "ui/windows/menus.h"
#include "ui/windows/toolbar.h"

#include <QCloseEvent>
#include <QCursor>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zel {

namespace {

const QString Section = QString::fromLatin1(SettingsSection);
const QString Stopped = QStringLiteral("0:00/0:00");

} // namespace

Mp3Frm::Mp3Frm(Application& app, MediaPlayer& sound, zel::Mp3Info& metadata)
    : QWidget(nullptr)
    , app_(app)
{
    // The component may be playing already: the command-line song starts before the
    // window is made.
    MediaPlayer1 = &sound;
    Mp3Info = &metadata;
    // Without a taskbar button, the tray icon brings the window back.
    MakeSkinnedWindow(*this, QString::fromLatin1(Caption), 7350, 4770);
    CreateControls();
    Connect();
}

Mp3Frm::~Mp3Frm() = default;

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
    VScroll1->SetMax(QuietestBarVolume);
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
    Timer2 = new Timer(this, 1);
    Timer3 = new Timer(this, 1);
    AutoPlaySong = new Timer(this, 1);
    Timer4 = new Timer(this, 100);
}

void Mp3Frm::Connect()
{
    connect(Label3, &FormLabel::Click, this, &Mp3Frm::PreviousCommand);
    connect(Label1, &FormLabel::Click, this, &Mp3Frm::PlayCommand);
    connect(Label10, &FormLabel::Click, this, &Mp3Frm::PauseToggle);
    connect(Label2, &FormLabel::Click, this, &Mp3Frm::StopCommand);
    connect(Label4, &FormLabel::Click, this, &Mp3Frm::NextCommand);
    connect(bPrev, &PictureBox::Click, this, &Mp3Frm::PreviousCommand);
    connect(bPlay, &PictureBox::Click, this, &Mp3Frm::PlayCommand);
    connect(bPause, &PictureBox::Click, this, &Mp3Frm::PauseToggle);
    connect(bStop, &PictureBox::Click, this, &Mp3Frm::StopCommand);
    connect(bNext, &PictureBox::Click, this, &Mp3Frm::NextCommand);
    connect(Label8, &FormLabel::Click, this, &Mp3Frm::Mp3FolderCommand);
    connect(Label9, &FormLabel::Click, this, &Mp3Frm::MinimiseCommand);
    connect(Label6, &FormLabel::Click, this, &Mp3Frm::ExitCommand);

    connect(File1, &ListBox::Click, this, &Mp3Frm::File1Click);
    connect(File1, &ListBox::DblClick, this, &Mp3Frm::File1DblClick);
    connect(File1, &ListBox::KeyDown, this, &Mp3Frm::File1KeyDown);
    connect(File1, &ListBox::MouseDown, this, &Mp3Frm::File1MouseDown);
    connect(File1, &ListBox::MouseMove, this, &Mp3Frm::File1MouseMove);

    connect(File1, &ListBox::MouseMove, this, &Mp3Frm::File1MouseMove);
    // Whatever changes the list's entries: another folder, a refresh, a deletion.
    const QAbstractItemModel* songs = File1->model();
    connect(songs, &QAbstractItemModel::modelReset, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::layoutChanged, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::rowsInserted, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::rowsRemoved, this, &Mp3Frm::SongsChanged);
    connect(songs, &QAbstractItemModel::dataChanged, this, &Mp3Frm::SongsChanged);

    connect(HScroll1, &ScrollBar::Scroll, this, &Mp3Frm::HScroll1Scroll);
    // A click on the track moves the thumb; the next tick puts it back at the playing
    // place, which it keeps otherwise.
    connect(HScroll1, &ScrollBar::Change, this, [this] {
        if (!HScroll1->Dragging() && HScroll1->Value() != shownPosition_)
            Timer1->SetNextTick(0);
    });
    connect(VScroll1, &ScrollBar::Change, this, &Mp3Frm::VScroll1Change);
    connect(VScroll1, &ScrollBar::Change, this, [this] { emit VolumeBarMoved(VScroll1->Value()); });
    connect(VScroll1, &ScrollBar::Scroll, this, &Mp3Frm::VScroll1Change);

    connect(Timer1, &Timer::Tick, this, &Mp3Frm::Timer1Tick);
    connect(Timer2, &Timer::Tick, this, &Mp3Frm::Timer2Tick);
    connect(Timer3, &Timer::Tick, this, &Mp3Frm::Timer3Tick);
    connect(Timer4, &Timer::Tick, this, &Mp3Frm::Timer4Tick);
    connect(AutoPlaySong, &Timer::Tick, this, &Mp3Frm::AutoPlaySongTick);

    connect(MediaPlayer1, &MediaPlayer::EndOfStream, this, &Mp3Frm::EndOfStream);
    connect(MediaPlayer1, &MediaPlayer::PlayerError, this, &Mp3Frm::PlayerError);
    // Between two changes the time display only follows the clock, so Timer1 sleeps
    // until the next whole second is due, and wakes at once when the player changes.
    connect(MediaPlayer1, &MediaPlayer::StateChanged, this, [this] {
        Timer1->SetNextTick(0);
        if (!MediaPlayer1->Opening())
            openingStart_.reset(); // opened, or given up: no failure of its opening comes now
    });
}

void Mp3Frm::Load()
{
    for (PictureBox* b : {bPrev, bPlay, bPause, bStop, bNext})
        ShapeControl(*b);
    TrayAdd(this, app_.RestoreHooks());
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
        if (const std::optional<int> stored = StoredVolume(volume))
            VScroll1->SetValue(*stored);
        else
            VScroll1->SetValue(MediaPlayer1->Volume());
    });
}

std::optional<int> Mp3Frm::StoredVolume(const QString& text)
{
    bool number = false;
    const double stored = std::nearbyint(text.trimmed().toDouble(&number));
    if (!number || stored == 0 || std::isnan(stored) || std::abs(stored) >= 100000)
        return std::nullopt;
    return static_cast<int>(stored);
}

void Mp3Frm::FillNameList()
{
    List1->Clear();
    for (int i = 0; i < File1->ListCount(); ++i)
        List1->AddItem(WithoutExtension(File1->List(i)));
}

QString Mp3Frm::Folder() const
{
    return File1->Path();
}

QString Mp3Frm::SongPath(const QString& entry) const
{
    return zel::SongPath(File1->Path(), entry);
}

const ListItems& Mp3Frm::Songs() const
{
    return *File1;
}

QString Mp3Frm::SelectedSong() const
{
    return File1->FileName();
}

int Mp3Frm::SelectedIndex() const
{
    return File1->ListIndex();
}

QString Mp3Frm::MenuSong() const
{
    return PointedSong;
}

void Mp3Frm::ShowFolder(const QString& folder)
{
    File1->SetPath(folder);
    FillNameList();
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

void Mp3Frm::StepVolume(int step)
{
    const int volume = LastVolume;
    if ((step < 0 && volume <= QuietestBarVolume) || (step > 0 && volume >= LoudestBarVolume))
        return;
    // Kept within the volume bar's range; the bar then follows the sound.
    Try([&] {
        MediaPlayer1->SetVolume(std::clamp(volume + step, QuietestBarVolume, LoudestBarVolume));
    });
}

int Mp3Frm::VolumeBar() const
{
    return VScroll1->Value();
}

void Mp3Frm::MoveVolumeBar(int value)
{
    Try([&] { VScroll1->SetValue(value); }); // its Change sets the sound's volume
}

bool Mp3Frm::StartSong(const SongStart& start)
{
    std::optional<Error> failure;
    try {
        MediaPlayer1->SetFileName(start.path);
        if (start.then == SongStart::Then::Play)
            MediaPlayer1->Play();
        else if (start.then == SongStart::Then::Stop)
            MediaPlayer1->Stop();
    } catch (const Error& error) {
        failure = error;
    }
    return ShowStartedSong(start, failure);
}

bool Mp3Frm::ShowStartedSong(const SongStart& start, const std::optional<Error>& failure)
{
    openingStart_.reset();
    std::optional<Error> failed = failure;
    if (!failed) {
        try {
            // A stopped song's time display stays at "0:00/0:00".
            if (start.then != SongStart::Then::Stop)
                Timer1->SetEnabled(true);
            if (start.select >= 0)
                File1->SetListIndex(start.select);
            if (start.title)
                Label7->SetCaption(*start.title + QStringLiteral("    "));
            if (start.scroll)
                Timer4->SetEnabled(true);
        } catch (const Error& error) {
            failed = error;
        }
    }
    if (failed) {
        // Before the report: a box runs the event loop, and the time display's ticks would
        // show the song that is no longer open.
        if (failure)
            ShowNothingPlaying();
        ReportFailedStart(start, *failed);
    }
    if (start.showFolder) {
        // Named relative to the working folder, as a command line may name it.
        const QString folder = ParentFolder(start.path);
        Try([&] { File1->SetPath(folder); });
        // The song is the list's place from now on, so that play, previous and next go on
        // from it.
        if (!failed && folder == File1->Path())
            SelectEntry(FileNameOf(start.path));
    }
    if (!failure && start.then == SongStart::Then::Play)
        emit SongStarted(start.path);
    if (!failed && MediaPlayer1->Opening())
        openingStart_ = start;
    return !failed;
}

void Mp3Frm::SelectEntry(const QString& entry)
{
    for (int i = 0; i < File1->ListCount(); ++i) {
        if (File1->List(i) == entry) {
            Try([&] { File1->SetListIndex(i); });
            return;
        }
    }
}

void Mp3Frm::ReportFailedStart(const SongStart& start, const Error& error)
{
    QWidget* owner = start.owner ? start.owner : this;
    switch (start.failure) {
    case SongStart::Failure::ErrorBox:
        songErrors_.Show(error, owner);
        break;
    case SongStart::Failure::ErrorBoxAndStop:
        songErrors_.Show(error, owner);
        ResetAfterFailedStart();
        break;
    case SongStart::Failure::NotFoundAndStop:
        MsgBox(QStringLiteral("Song Not Found In Current Directory"), MsgButtons::Ok,
               QStringLiteral("Mp3 Play Error"), MsgIcon::Information, owner);
        ResetAfterFailedStart();
        break;
    case SongStart::Failure::ErrorReport:
        ShowErrorReport(error, owner);
        break;
    case SongStart::Failure::OpenErrorBox:
        // Nothing is open after a song that could not be opened; one that opened keeps
        // its name.
        if (MediaPlayer1->FileName().isEmpty())
            songErrors_.Show(error, owner);
        break;
    case SongStart::Failure::TryNext:
        AutoPlayMissed();
        break;
    }
}

void Mp3Frm::ResetAfterFailedStart()
{
    Try([&] { MediaPlayer1->Stop(); });
    ShowNothingPlaying();
    Text1->SetCaption(QStringLiteral("0:00"));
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

void Mp3Frm::File1Click()
{
    CurrentIndex = File1->ListIndex();
}

void Mp3Frm::File1DblClick()
{
    CurrentIndex = File1->ListIndex();
    const QString entry = File1->FileName();
    StartSong(SongStart::DoubleClick(SongPath(entry), entry));
}

void Mp3Frm::File1KeyDown(int keyCode, int)
{
    const int index = File1->ListIndex();
    if (index < 0)
        return;
    const QString entry = File1->List(index);
    if (keyCode == VKey::Return)
        StartSong(SongStart::EnterKey(SongPath(entry), entry, index));
    else if (keyCode == VKey::Space)
        emit AddToPlayList(entry);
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
    app_.MenusWindow().Get().ShowSongMenu(QCursor::pos());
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
    if (!app_.Options().ToolTipData) {
        File1->SetToolTipText(QString());
        return;
    }
    Mp3Details details;
    GetMp3Details(SongPath(PointedSong), details, SilentSink());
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

void Mp3Frm::PlayCommand()
{
    if (File1->ListIndex() < 0)
        return;
    const QString entry = File1->FileName();
    StartSong(SongStart::Button(SongPath(entry), entry));
}

void Mp3Frm::PauseToggle()
{
    // A call that fails leaves PlayState as it was, and says nothing.
    Try([&] {
        if (PlayState != QStringLiteral("Paused")) {
            MediaPlayer1->Pause();
            PlayState = QStringLiteral("Paused");
        } else {
            MediaPlayer1->Play();
            PlayState = QStringLiteral("Playing");
        }
    });
}

void Mp3Frm::StopCommand()
{
    Try([&] { MediaPlayer1->Stop(); });
    ResetTimeDisplay();
    Label7->SetCaption(QString());
    Timer4->SetEnabled(false);
    // Nothing follows the stopped song, also not a search of auto-play's still under way
    // or a replay about to start.
    SetFollowing(FollowOn::None);
    AutoPlaySong->SetEnabled(false);
    Timer2->SetEnabled(false);
    Timer3->SetEnabled(false);
}

int Mp3Frm::PreviousIndex() const
{
    const int index = File1->ListIndex();
    if (index < 0)
        return -1;
    return index == 0 ? File1->ListCount() - 1 : index - 1;
}

int Mp3Frm::NextIndex() const
{
    if (File1->ListCount() == 0)
        return -1;
    const int index = File1->ListIndex();
    return index < File1->ListCount() - 1 ? index + 1 : 0;
}

void Mp3Frm::PreviousCommand()
{
    if (const int index = PreviousIndex(); index >= 0)
        StartEntry(index, SongStart::Then::Play);
}

void Mp3Frm::NextCommand()
{
    if (const int index = NextIndex(); index >= 0)
        StartEntry(index, SongStart::Then::Play);
}

SongStart::Then Mp3Frm::KeepingState() const
{
    return MediaPlayer1->State() == MediaPlayer::PlaybackState::Stopped ? SongStart::Then::Stop
                                                                        : SongStart::Then::Halt;
}

void Mp3Frm::CuePrevious()
{
    if (const int index = PreviousIndex(); index >= 0)
        StartEntry(index, KeepingState());
}

void Mp3Frm::CueNext()
{
    if (const int index = NextIndex(); index >= 0)
        StartEntry(index, KeepingState());
}

void Mp3Frm::StartEntry(int index, SongStart::Then then)
{
    // Selecting raises the list's Click, which moves auto-play's place.
    File1->SetListIndex(index);
    const QString entry = File1->FileName();
    if (then == SongStart::Then::Play)
        StartSong(SongStart::Button(SongPath(entry), entry));
    else
        StartSong(SongStart::Cued(SongPath(entry), entry, then == SongStart::Then::Stop));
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

void Mp3Frm::HScroll1Scroll()
{
    Try([&] { MediaPlayer1->SetCurrentPosition(HScroll1->Value()); });
    emit Seeked(HScroll1->Value());
}

void Mp3Frm::VScroll1Change()
{
    Try([&] { MediaPlayer1->SetVolume(VScroll1->Value()); });
    LastVolume = static_cast<std::int16_t>(VScroll1->Value());
}

void Mp3Frm::EndOfStream()
{
    ResetTimeDisplay();
    Timer4->SetEnabled(false);
    emit SongEnded(); // the play-list's follow-on first
    if (Mode == FollowOn::RepeatSong) {
        Timer2->SetEnabled(true);
        Timer4->SetEnabled(false);
    }
    if (Mode == FollowOn::AutoPlay)
        StartAutoPlay();
}

void Mp3Frm::PlayerError()
{
    const Error error = MediaPlayer1->LastError();
    // A song that failed to open after its start's steps had ended is that start's
    // failure, reported as a failure at once would have been.
    if (openingStart_ && error.Number() != PlayerErrorNumber::PlaybackFailed) {
        const SongStart start = *std::exchange(openingStart_, std::nullopt);
        ShowNothingPlaying();
        ReportFailedStart(start, error);
        return;
    }
    songErrors_.Show(error, this);
}

void Mp3Frm::Timer2Tick()
{
    if (Mode == FollowOn::RepeatSong)
        Timer3->SetEnabled(true);
    Timer2->SetEnabled(false);
}

void Mp3Frm::Timer3Tick()
{
    // Off before the start, so that the error box's pause cannot tick it again.
    Timer3->SetEnabled(false);
    if (StartSong(SongStart::Repeat(SongPath(RepeatSong), RepeatSong)))
        MenuOpen = false;
}

void Mp3Frm::StartAutoPlay()
{
    autoPlayMisses_ = 0;
    AutoPlaySong->SetEnabled(true);
}

void Mp3Frm::AutoPlaySongTick()
{
    // The search belongs to Auto Play: Stop, or another mode switched on, ends it.
    if (Mode != FollowOn::AutoPlay) {
        AutoPlaySong->SetEnabled(false);
        return;
    }
    const int count = File1->ListCount();
    if (CurrentIndex >= count - 1)
        CurrentIndex = 0;
    else
        ++CurrentIndex;
    // A replay still waiting is dropped, whether or not the next song plays.
    Timer3->SetEnabled(false);
    if (count == 0) {
        AutoPlaySong->SetEnabled(false); // nothing to look for; the mark stays
        return;
    }
    const QString entry = File1->List(CurrentIndex);
    if (!StartSong(SongStart::AutoPlay(SongPath(entry), entry, CurrentIndex)))
        return; // its failure decided when the next entry is tried
    MenuOpen = false;
    AutoPlaySong->SetEnabled(false);
}

void Mp3Frm::AutoPlayMissed()
{
    // After a whole pass without a song that plays the search ends; the mark stays, so
    // the end of the next song the user starts goes on from there.
    // A start whose song failed only after it began to open had stopped the timer.
    if (++autoPlayMisses_ >= File1->ListCount()) {
        AutoPlaySong->SetEnabled(false);
    } else {
        AutoPlaySong->SetEnabled(true);
        AutoPlaySong->SetNextTick(AutoPlayRestMs);
    }
}

void Mp3Frm::SetFollowing(FollowOn mode)
{
    if (mode == Mode)
        return;
    Mode = mode;
    emit FollowingChanged(mode);
}

void Mp3Frm::SwitchAutoPlay()
{
    if (Mode == FollowOn::AutoPlay) {
        SetFollowing(FollowOn::None);
        AutoPlaySong->SetEnabled(false);
        return;
    }
    SetFollowing(FollowOn::AutoPlay);
    StartAutoPlay(); // its first tick comes at once
}

void Mp3Frm::SwitchRepeatSong()
{
    if (Mode == FollowOn::RepeatSong) {
        SetFollowing(FollowOn::None);
        Timer2->SetEnabled(false);
        Try([&] { MediaPlayer1->Stop(); });
        MenuOpen = false;
        return;
    }
    SetFollowing(FollowOn::RepeatSong);
    Timer2->SetEnabled(true); // and so Timer3 plays the song at once
    RepeatSong = PointedSong;
}

void Mp3Frm::SwitchRepeatAll()
{
    SetFollowing(Mode == FollowOn::RepeatAll ? FollowOn::None : FollowOn::RepeatAll);
}

void Mp3Frm::DeleteSongCommand()
{
    if (PointedSong.isEmpty())
        return;
    // The shell shows its own questions and errors; nothing more is reported here.
    Try([&] {
        ShellDeleteFile(SongPath(PointedSong), this);
        File1->Refresh();
    });
}

void Mp3Frm::Mp3FolderCommand()
{
    if (!app_.Options().Browse4Dialog) {
        Present(app_.FolderChooser().Get());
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
    app_.Exit();
}

void Mp3Frm::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    app_.Quit();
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
