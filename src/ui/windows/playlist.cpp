#include "ui/windows/playlist.h"

#include "base/datapaths.h"
#include "base/error.h"
#include "base/events.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/timer.h"
#include "metadata/mp3details.h"
#include "player/player.h"
#include "player/songstart.h"
#include "playlist/liststore.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/controls/vkeys.h"
#include "ui/desktop/placement.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QCursor>
#include <QEvent>

namespace zel {

namespace {

const QString Mp3Extension = QStringLiteral(".mp3");

} // namespace

Playlist::Playlist(Player& player, Placement& placement)
    : QWidget(nullptr)
    , player_(player)
    , placement_(placement)
{
    // Frameless and without a taskbar button, like the player it belongs to.
    MakeSkinnedWindow(*this, QString::fromLatin1(Caption), 7350, 2880);
    CreateControls();
    Connect();
    // The player's show, hide and minimise decide this window's state (Timer4).
    connect(&placement_, &Placement::PlayerStateChanged, this,
            [this] { Timer4->SetEnabled(true); });
}

Playlist::~Playlist() = default;

void Playlist::CreateControls()
{
    PicMainSkin = AddSkinSurface(*this, PlaylistSkin);

    Picture1 = new PictureBox(PicMainSkin);
    Picture1->setGeometry(TwipsRect(450, 420, 6495, 2055));
    Picture1->SetBackColor(Qt::black);

    const QFont font = SkinFont("Matisse ITC", 9.75);
    List1 = new ListBox(Picture1);
    List1->setGeometry(TwipsRect(0, 0, 5655, 1710));
    List1->ApplySkinLook(font);
    List2 = new ListBox(Picture1);
    List2->setGeometry(TwipsRect(5640, 0, 855, 1710));
    List2->ApplySkinLook(font);

    Label1 = new FormLabel(QString(), Picture1);
    Label1->setGeometry(TwipsRect(0, 1800, 6495, 255));
    Label1->ApplySkinLook(font, Qt::AlignCenter);

    Timer1 = new Timer(this, 1);
    Timer3 = new Timer(this, 1);
    Timer4 = new Timer(this, 1);
}

void Playlist::Connect()
{
    connect(List1, &ListBox::Click, this, &Playlist::List1Click);
    connect(List1, &ListBox::DblClick, this, &Playlist::PlaySelected);
    connect(List1, &ListBox::KeyDown, this, &Playlist::List1KeyDown);
    connect(List1, &ListBox::MouseDown, this, &Playlist::List1MouseDown);

    connect(Timer1, &Timer::Tick, this, &Playlist::Timer1Tick);
    connect(Timer3, &Timer::Tick, this, &Playlist::Timer3Tick);
    connect(Timer4, &Timer::Tick, this, &Playlist::Timer4Tick);
}

void Playlist::Load()
{
    PrepareSettingsFolder();
    CreateMissingListFiles();
    Entries.Load();
    ShowEntries();
    ResetPlayTime();
}

void Playlist::ShowEntries()
{
    List1->SetItems(Entries.Names());
    List2->SetItems(Entries.Times());
    StatusChanged();
}

void Playlist::FollowEntries()
{
    // Appends and removals change the lists one row at a time; only an entry that lacks
    // a half (a pair of files edited by hand) can leave a list longer or shorter than
    // its column, and then the list shows the column afresh.
    for (const auto& [list, column] :
         {std::pair{List1, Entries.Names()}, std::pair{List2, Entries.Times()}}) {
        for (int i = list->ListCount(); i < column.size(); ++i)
            list->AddItem(column[i]);
        if (list->ListCount() != column.size())
            list->SetItems(column);
    }
    StatusChanged();
}

void Playlist::SetPlayListSeconds(std::int32_t seconds)
{
    Entries.SetSeconds(seconds);
    StatusChanged();
}

void Playlist::ResetPlayTime()
{
    SetPlayListSeconds(0);
    ReCalcPlayTime();
}

void Playlist::ReCalcPlayTime()
{
    Entries.ReCalcPlayTime();
    StatusChanged();
}

void Playlist::StatusChanged()
{
    Timer1->SetEnabled(true);
}

void Playlist::Timer1Tick()
{
    Timer1->SetEnabled(false);
    const QString status = Entries.Status();
    if (Label1->Caption() != status)
        Label1->SetCaption(status);
}

void Playlist::AddSong(const QString& entry, QWidget* owner)
{
    if (!owner)
        owner = this;
    if (!FitsOnOneLine(entry)) {
        MsgBox(QStringLiteral("\"") + entry +
                   QStringLiteral("\" cannot be added to the play-list: its name holds a line "
                                  "break, and the play-list keeps one name a line."),
               MsgButtons::Ok, QString::fromLatin1(Caption), MsgIcon::Exclamation, owner);
        return;
    }
    if (!isVisible())
        OpenBelowPlayer();

    Mp3Details details;
    GetMp3Details(player_.SongPath(entry), details, ErrorBoxSink(owner));
    Entries.Add(WithoutExtension(entry), LeadingNumber(details.LengthText));
    FollowEntries();

    placement_.BringPlayerForward();
}

void Playlist::OpenBelowPlayer()
{
    placement_.OpenBelowPlayer(*this);
}

void Playlist::CloseBelowPlayer()
{
    placement_.CloseBelowPlayer(*this);
}

void Playlist::List1Click()
{
    // A times list shorter than the names (a hand-edited pair of files) has no partner for
    // the entry: it then selects nothing rather than failing.
    const int index = List1->ListIndex();
    List2->SetListIndex(index < List2->ListCount() ? index : -1);
}

void Playlist::PlaySelected()
{
    const QString entry = Entries.Name(List1->ListIndex());
    player_.StartSong(
        SongStart::PlayListEntry(player_.SongPath(entry + Mp3Extension), entry, this));
}

void Playlist::PlayNextEntry()
{
    Timer3->SetEnabled(true);
}

void Playlist::List1KeyDown(int keyCode, int)
{
    if (keyCode == VKey::Delete)
        DeleteSelected();
}

void Playlist::DeleteSelected()
{
    const int position = List1->ListIndex();
    if (position < 0)
        return;
    try {
        Entries.Remove(position); // refused for a name without a time, which then stays
    } catch (const Error& error) {
        ShowErrorBox(error, this);
        return;
    }
    List2->RemoveItem(position);
    List1->RemoveItem(position);
    FollowEntries();
    List1->SetListIndex(position < List1->ListCount() ? position : -1);
    for (int i = 0; i < 500; ++i)
        DoEvents();
    ResetPlayTime();
}

void Playlist::List1MouseDown(int button, int, QPoint)
{
    if (button == MouseButton::Right)
        emit MenuRequested(QCursor::pos());
}

void Playlist::ClearCommand()
{
    Entries.Clear();
    ShowEntries();
}

void Playlist::LoadCommand()
{
    Entries.Clear();
    ShowEntries();
    PrepareSettingsFolder();
    Entries.Load();
    ShowEntries();
    ResetPlayTime();
}

void Playlist::SaveCommand()
{
    PrepareSettingsFolder();
    Save();
}

void Playlist::Save()
{
    Entries.Save();
}

void Playlist::SwitchRandom()
{
    // Switched on, it plays a random entry at once; switched off, the song goes on.
    RandomPlay = !RandomPlay;
    emit RandomPlayChanged(RandomPlay);
    if (RandomPlay)
        Timer3->SetEnabled(true);
}

void Playlist::Timer3Tick()
{
    Timer3->SetEnabled(false);
    if (IsEmpty())
        return;
    if (List1->ListIndex() == 0 && Entries.Name(1).isEmpty()) {
        List1->SetListIndex(0);
        PlaySelected();
    }
    const int count = Entries.NameCount();
    if (RandomPlay) {
        const int r = Order.Next(count, [](int n) { return RandomBelow(n); });
        List1->SetListIndex(r);
        PlaySelected();
        return;
    }
    const int selected = List1->ListIndex();
    const bool nextIsEmpty = Entries.Name(selected + 1).isEmpty();
    if (selected != count - 1 && nextIsEmpty)
        List1->SetListIndex(-1);
    List1->SetListIndex(NextInListOrder(selected, count, nextIsEmpty));
    PlaySelected();
}

void Playlist::showEvent(QShowEvent* event)
{
    // Left minimised when it was hidden (the tray icon hides it while the player is
    // away): it comes back in its normal state beside a shown player, and is put in it
    // now, before the window system shows it, since Timer4 leaves a hidden window alone.
    const Qt::WindowStates states = windowState();
    if (states.testFlag(Qt::WindowMinimized) && placement_.PlayerShown())
        setWindowState(states & ~Qt::WindowMinimized);
    QWidget::showEvent(event);
    Timer4->SetEnabled(true);
}

void Playlist::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Timer4->SetEnabled(true);
}

void Playlist::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Timer4->SetEnabled(true);
}

void Playlist::Timer4Tick()
{
    Timer4->SetEnabled(false);
    // A hidden window keeps its state until it shows again: on X11 taking a window out of
    // the minimised state maps it, and a hidden one would lie unseen over the desktop,
    // catching the clicks meant for what is beneath.
    if (!isVisible())
        return;
    const Qt::WindowStates states = windowState();
    if (!placement_.PlayerShown()) {
        if (!states.testFlag(Qt::WindowMinimized))
            setWindowState(states | Qt::WindowMinimized);
    } else if (states.testFlag(Qt::WindowMinimized)) {
        setWindowState(states & ~Qt::WindowMinimized);
    }
}

} // namespace zel
