#include "ui/windows/toolbar.h"

#include "base/datapaths.h"
#include "base/error.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/timer.h"
#include "desktop/shellops.h"
#include "desktop/windowrules.h"
#include "player/player.h"
#include "ui/controls/centreform.h"
#include "ui/controls/foldercontrols.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QDir>
#include <QLineEdit>

namespace zel {

ToolBar::ToolBar(Player& player, std::int16_t frame)
    : QWidget(nullptr)
    , player_(player)
    , frame_(frame)
{
    MakeSkinnedWindow(*this, QStringLiteral("Form1"), 5460, 2880);
    CreateControls();
    CentreOnScreen(this);

    connect(Dir1, &DirListBox::Change, this, &ToolBar::Dir1Change);
    connect(Drive1, &DriveListBox::Change, this, &ToolBar::Drive1Change);
    connect(Label3, &FormLabel::Click, this, &ToolBar::SetPathCommand);
    connect(Picture1, &PictureBox::Click, this, &ToolBar::Picture1Click);
    connect(Timer1, &Timer::Tick, this, &ToolBar::Timer1Tick);
}

ToolBar::~ToolBar() = default;

void ToolBar::CreateControls()
{
    const qreal dpr = devicePixelRatioF();
    PicMainSkin = AddSkinSurface(*this, ChooserSkin);

    Picture4 = new PictureBox(PicMainSkin);
    Picture4->setGeometry(TwipsRect(450, 420, 4590, 2025));
    Picture4->SetBackColor(Qt::black);

    Dir1 = new DirListBox(Picture4);
    Dir1->setGeometry(TwipsRect(0, 0, 3375, 1665));
    Dir1->ApplySkinLook(SkinFont("Arial", 8.25));

    Drive1 = new DriveListBox(Picture4);
    Drive1->setGeometry(TwipsRect(0, 1680, 3390, 315));
    Drive1->ApplySkinLook(SkinFont("Arial", 8.25));
    Drive1->ShowDriveOf(Dir1->Path());

    const QFont courier = SkinFont("Courier New", 9.75);
    Label3 = new FormLabel(QStringLiteral("Set Path"), Picture4);
    Label3->setGeometry(TwipsRect(3480, 120, 975, 375));
    Label3->ApplySkinLook(courier, Qt::AlignCenter);
    Label3->setCursor(Qt::PointingHandCursor);
    Label1 = new FormLabel(Mp3CountText(0), Picture4);
    Label1->setGeometry(TwipsRect(3480, 480, 1095, 255));
    Label1->ApplySkinLook(courier, Qt::AlignCenter);

    Text1 = new QLineEdit(QStringLiteral("*.*"), Picture4);
    Text1->setGeometry(TwipsRect(3480, 840, 975, 255));
    Text1->setFont(SkinFont("Arial", 8.25));
    Text1->setAlignment(Qt::AlignCenter);
    ApplySkinStyle(*Text1);

    Picture1 = new PictureBox(Picture4);
    Picture1->setGeometry(TwipsRect(3480, 1320, 495, 495));
    Picture1->SetBackColor(Qt::black);
    Picture1->SetPicture(DesktopPicture(dpr).scaled(Picture1->size() * dpr, Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation));
    Picture1->setToolTip(QStringLiteral("Desktop"));
    Picture1->setCursor(Qt::PointingHandCursor);

    Picture2 = new PictureBox(Picture4);
    Picture2->setGeometry(TwipsRect(3960, 1320, 495, 495));
    Picture2->SetBackColor(Qt::black);

    // The frames and the counting list lie outside the visible area: nobody sees them.
    for (int i = 0; i < ChooserFrames; ++i) {
        auto* frame = new PictureBox(this);
        frame->setGeometry(TwipsRect(6000 + 600.0 * i, 3300, 495, 495));
        frame->SetBackColor(Qt::black);
        frame->SetPicture(ChooserFramePicture(i, dpr).scaled(
            frame->size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        frame->hide();
        Picture3[static_cast<std::size_t>(i)] = frame;
    }
    File1 = new FileListBox(QStringLiteral("*.mp3"), this);
    File1->setGeometry(TwipsRect(6000, 4000, 1000, 1000));
    File1->hide();

    Timer1 = new Timer(this, 200);
}

void ToolBar::Load()
{
    QString path = player_.Folder();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (FileExists(path)) {
        try {
            Dir1->SetPath(path);
        } catch (const Error&) {
            // A desktop that cannot be shown either leaves the tree where it started.
            Try([&] { Dir1->SetPath(DesktopFolderPath(this)); });
        }
    }
    // The count describes the folder shown, also the first one the tree was left on.
    CountSongs();
    Picture2->SetPicture(Picture3[static_cast<std::size_t>(frame_)]->Picture());
}

void ToolBar::CountSongs()
{
    try {
        File1->SetPath(Dir1->Path());
    } catch (const Error&) {
        File1->Clear(); // the folder has gone or lost its rights since the tree read it
    }
    Label1->SetCaption(Mp3CountText(File1->ListCount()));
}

void ToolBar::Dir1Change()
{
    CountSongs();
    Drive1->ShowDriveOf(Dir1->Path());
}

void ToolBar::Drive1Change()
{
    const QString folder = DriveFolder(Drive1->Drive(), QDir::currentPath(), Drive1->Drives());
    try {
        Dir1->SetPath(folder);
    } catch (const Error&) {
        // A drive that cannot be read leaves the tree, and the list with it, where it was.
        Drive1->ShowDriveOf(Dir1->Path());
    }
}

void ToolBar::Picture1Click()
{
    const QString desktop = DesktopFolderPath(this);
    if (desktop.isEmpty())
        return;
    Try([&] { Dir1->SetPath(desktop); }); // a desktop that cannot be shown leaves the tree
}

void ToolBar::SetPathCommand()
{
    try {
        player_.ShowFolder(Dir1->Path());
    } catch (const Error& error) {
        // The folder went away while the window showed it: nothing is changed or stored.
        ShowErrorBox(error, this);
        return;
    }
    WriteSetting(QString::fromLatin1(SettingsSection), QStringLiteral("Mp3Path"), Dir1->Path(),
                 SettingsFile());
    // This handler runs inside the window: it goes once the handler is over.
    emit PathSet();
}

void ToolBar::Timer1Tick()
{
    frame_ = NextChooserFrame(frame_);
    Picture2->SetPicture(Picture3[static_cast<std::size_t>(frame_)]->Picture());
    emit FrameShown(frame_);
}

void ToolBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Timer1->SetEnabled(true);
}

void ToolBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Timer1->SetEnabled(false); // a hidden window's animation would only wake the process
}

} // namespace zel
