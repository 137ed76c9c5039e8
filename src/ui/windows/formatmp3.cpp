#include "ui/windows/formatmp3.h"

#include "base/error.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/timer.h"
#include "desktop/fileattributes.h"
#include "desktop/shellops.h"
#include "metadata/mp3info.h"
#include "player/player.h"
#include "player/playeroptions.h"
#include "player/songstart.h"
#include "tools/nameproposal.h"
#include "ui/controls/centreform.h"
#include "ui/controls/foldercontrols.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/controls/vkeys.h"
#include "ui/dialogs/songfiles.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QCloseEvent>
#include <QCursor>

#include <algorithm>

namespace zel {

namespace {

// The title of the boxes that name no title of their own.
const QString ProgramTitle = QStringLiteral("ZEL Mp3");

// The volume keys' step, in the volume bar's units.
constexpr int VolumeStep = 10;

// A tag text as a name shows it: most taggers fill a field's rest with zero bytes, which
// the metadata component keeps, and which no file name can hold.
QString NameText(const QString& tagText)
{
    QString text = tagText.left(tagText.indexOf(QChar(0)));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

FormatMp3::FormatMp3(Player& player, zel::Mp3Info& metadata, const PlayerOptions& options)
    : QWidget(nullptr)
    , player_(player)
    , metadata_(metadata)
    , options_(options)
{
    MakeSkinnedWindow(*this, QString::fromLatin1(Caption), 8130, 4110);

    PicMainSkin = AddSkinSurface(*this, NameToolsSkin);

    Picture1 = new PictureBox(PicMainSkin);
    Picture1->setGeometry(TwipsRect(465, 435, 7260, 3270));
    Picture1->SetBackColor(Qt::black);

    Text1 = new TextBox(Picture1);
    Text1->setGeometry(TwipsRect(0, 90, 7215, 375));
    Text1->ApplySkinLook(SkinFont("MS Sans Serif", 9.75), Qt::AlignCenter);

    File1 = new FileListBox(QStringLiteral("*.mp3"), Picture1);
    File1->setGeometry(TwipsRect(0, 510, 5175, 2760));
    File1->ApplySkinLook(SkinFont("MS Sans Serif", 8.25));
    File1->SetCommandKeys({VKey::Return, VKey::Escape, VKey::Space, VKey::Delete, VKey::NumpadPlus,
                           VKey::NumpadMinus, VKey::Slash});

    Dir1 = new DirListBox(Picture1);
    Dir1->setGeometry(TwipsRect(5175, 1110, 2055, 2115));
    Dir1->ApplySkinLook(SkinFont("MS Sans Serif", 8.25));

    Label1 = new FormLabel(QStringLiteral("Rename"), Picture1);
    Label1->setGeometry(TwipsRect(5190, 480, 2055, 255));
    Label1->ApplySkinLook(SkinFont("Arial", 9.75), Qt::AlignCenter);
    Label2 = new FormLabel(QStringLiteral("Done"), Picture1);
    Label2->setGeometry(TwipsRect(5175, 825, 2055, 255));
    Label2->ApplySkinLook(SkinFont("Arial", 9.75), Qt::AlignCenter);

    connect(File1, &ListBox::Click, this, &FormatMp3::File1Click);
    connect(File1, &ListBox::DblClick, this, &FormatMp3::File1DblClick);
    connect(File1, &ListBox::KeyDown, this, &FormatMp3::File1KeyDown);
    connect(File1, &ListBox::MouseDown, this, &FormatMp3::File1MouseDown);
    connect(File1, &ListBox::MouseMove, this, &FormatMp3::File1MouseMove);
    connect(Text1, &TextBox::KeyDown, this, &FormatMp3::Text1KeyDown);
    connect(Text1, &TextBox::MouseDown, this, &FormatMp3::Text1MouseDown);
    connect(Dir1, &DirListBox::Change, this, &FormatMp3::Dir1Change);
    connect(Label1, &FormLabel::Click, this, &FormatMp3::RenameCommand);
    connect(Label2, &FormLabel::Click, this, &FormatMp3::DoneCommand);
}

FormatMp3::~FormatMp3() = default;

void FormatMp3::Load()
{
    HoverName.clear();
    ListMenuOpen = false;
    Try([&] { Dir1->SetPath(player_.Folder()); });
    Dir1Change(); // also when the folder list stood there already
    CentreForm(this);
}

void FormatMp3::ShowFromPlayer(const QString& pointedSong, const QString& folder, int index)
{
    Present(*this);
    Text1->SetText(pointedSong);
    // The folder list follows too, so that both lists show one folder.
    Try([&] { Dir1->SetPath(folder); });
    Try([&] { File1->SetPath(folder); });
    if (index >= 0 && index < File1->ListCount())
        File1->SetListIndex(index); // runs the click behaviour
}

QString FormatMp3::SongPath(const QString& entry) const
{
    return zel::SongPath(File1->Path(), entry);
}

void FormatMp3::ErrorReport(const Error& error)
{
    ShowErrorReport(error, this);
}

void FormatMp3::ErrorReport()
{
    ErrorReport(Error(0, QString(), QString()));
}

void FormatMp3::Dir1Change()
{
    Try([&] { File1->SetPath(Dir1->Path()); });
}

void FormatMp3::File1Click()
{
    const int index = File1->ListIndex();
    if (index < 0)
        return; // the selection went, as a folder read clears it
    const QString name = File1->List(index);
    emit SongChosen(SongPath(name));
    Text1->SetText(ProposeSongName(name));
}

void FormatMp3::File1DblClick()
{
    const QString entry = File1->FileName();
    player_.StartSong(SongStart::NameTools(SongPath(entry), entry, this));
}

void FormatMp3::File1KeyDown(int keyCode, int)
{
    switch (keyCode) {
    case VKey::Return:
        RenameCommand();
        break;
    case VKey::Escape:
        ShowTagTexts();
        break;
    case VKey::Space:
        MoveTrackNumberCommand();
        break;
    case VKey::Delete:
        DeleteSelected();
        break;
    case VKey::NumpadPlus:
        player_.StepVolume(-VolumeStep);
        break;
    case VKey::NumpadMinus:
        player_.StepVolume(VolumeStep);
        break;
    case VKey::Slash:
        PlaySelected();
        break;
    default:
        break;
    }
}

void FormatMp3::ShowTagTexts()
{
    zel::Mp3Info& info = metadata_;
    info.SetFileName(SongPath(File1->FileName()));
    MsgBox(NameText(info.Artist()) + QStringLiteral(" - "), MsgButtons::Ok, ProgramTitle,
           MsgIcon::None, this);
    MsgBox(NameText(info.Title()) + QStringLiteral(".mp3"), MsgButtons::Ok, ProgramTitle,
           MsgIcon::None, this);
}

void FormatMp3::MoveTrackNumberCommand()
{
    try {
        if (const std::optional<QString> moved = MoveTrackNumber(Text1->Text()))
            Text1->SetText(*moved);
        else
            ErrorReport();
    } catch (const Error& error) {
        ErrorReport(error);
    }
}

void FormatMp3::DeleteSelected()
{
    // Without a selection the path would name the folder itself.
    if (File1->ListIndex() < 0)
        return;
    ShellDeleteFile(SongPath(File1->FileName()), this);
    File1->Refresh();
}

void FormatMp3::PlaySelected()
{
    player_.StartSong(
        SongStart::NameToolsSlash(SongPath(File1->FileName()), File1->ListIndex(), this));
}

void FormatMp3::File1MouseDown(int button, int, QPoint point)
{
    if (button == MouseButton::Right) {
        // The menu acts on the entry pressed to open it, not on one an earlier press froze.
        ListMenuOpen = false;
        Hover(point);
        ListMenuOpen = true;
    } else {
        ListMenuOpen = false;
    }
    emit ListPressed(HoverName);
    if (button == MouseButton::Right)
        emit ListMenuRequested(QCursor::pos());
}

void FormatMp3::File1MouseMove(int buttons, int, QPoint point)
{
    if (ListMenuOpen || buttons != 0)
        return;
    Hover(point);
}

void FormatMp3::Hover(QPoint point)
{
    const int index = File1->ItemFromPoint(point);
    if (index < 0 || index >= File1->ListCount()) {
        File1->SetToolTipText(QString());
        HoverName.clear();
        return;
    }
    const QString name = File1->List(index);
    const QString attributes = FileAttributeText(SongPath(name));
    if (attributes == QStringLiteral("Read Only"))
        File1->SetToolTipText(attributes);
    else if (options_.ToolTipData)
        File1->SetToolTipText(name + QStringLiteral(" is ") + attributes);
    else
        File1->SetToolTipText(QString());
    HoverName = name;
}

void FormatMp3::Text1KeyDown(int keyCode, int)
{
    if (keyCode == VKey::Return)
        RenameCommand();
}

void FormatMp3::Text1MouseDown(int button, int, QPoint)
{
    if (button == MouseButton::Middle)
        emit NameMenuRequested(QCursor::pos());
}

void FormatMp3::RenameCommand()
{
    const int index = File1->ListIndex();
    if (index < 0)
        return;
    const RenameOutcome outcome =
        RenameSong(File1->Path(), File1->List(index), Text1->Text(), this);
    if (outcome == RenameOutcome::Unchanged) {
        ErrorReport();
        return;
    }
    if (outcome == RenameOutcome::Refused)
        return; // the text stays for the user to mend
    File1->Refresh();
    // The same place, which after the new sorting may hold another song.
    if (index < File1->ListCount())
        File1->SetListIndex(index);
}

void FormatMp3::UseTag()
{
    zel::Mp3Info& info = metadata_;
    info.SetFileName(SongPath(File1->FileName()));
    Text1->SetText(NameText(info.Artist()) + QStringLiteral(" - ") + NameText(info.Title()) +
                   QStringLiteral(".mp3"));
}

void FormatMp3::MoveCommand()
{
    if (FolderChanged(MoveSong(File1->Path(), HoverName, this)))
        File1->Refresh();
}

void FormatMp3::RefreshCommand()
{
    // A folder that has gone says so, rather than leaving an empty list without a word.
    if (const std::optional<Error> failure = File1->Refresh())
        ShowErrorBox(*failure, this);
}

void FormatMp3::BringPlayerBack()
{
    if (playerBack_)
        return;
    playerBack_ = true;
    emit PlayerBackRequested();
}

void FormatMp3::DoneCommand()
{
    BringPlayerBack();
    close();
}

void FormatMp3::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closed by the window system as well as by "Done": the player must come back, as
    // nothing else would show it again.
    BringPlayerBack();
    // The close may come from inside one of this window's handlers, or from an event
    // yield within one: the window is deleted once control is back in the event loop.
    emit Closed();
}

} // namespace zel
