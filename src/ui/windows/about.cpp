#include "ui/windows/about.h"

#include "base/helpers.h"
#include "base/version.h"
#include "ui/controls/centreform.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QCloseEvent>
#include <QPainter>

namespace zel {

About::About()
    : QWidget(nullptr)
{
    MakeSkinnedWindow(*this, QStringLiteral("About Zel Mp3"), 5460, 2880);
    Picture1 = new PictureBox(this);
    Picture1->setGeometry(TwipsRect(450, 450, 4605, 1995));
    Picture1->SetBackColor(Qt::black);

    const QFont font = SkinFont("Comic Sans MS", 9.75);
    Text1 = new NoteBox(Picture1);
    Text1->setGeometry(TwipsRect(0, 0, 4575, 1575));
    Text1->ApplySkinLook(font);
    Text1->SetText(Note());
    // A fixed note: it scrolls and can be selected, but typing does not change it.
    Text1->setReadOnly(true);
    Text1->setToolTip(QStringLiteral("Double Click To Close"));

    Label1 = new FormLabel(QString(), Picture1);
    Label1->setGeometry(TwipsRect(0, 1680, 4575, 375));
    Label1->ApplySkinLook(font, Qt::AlignCenter);

    CentreOnScreen(this);
    connect(Text1, &NoteBox::DblClick, this, &About::BackToPlayer);
}

About::~About() = default;

QString About::Note()
{
    return QStringLiteral(
        "Thanks for trying ZEL Mp3!\n"
        "\n"
        "It plays the songs of one music folder: pick the folder with \"Mp3 Folder\", then "
        "double-click a song. Right-click a song for the Song menu, with auto-play, repeat, "
        "the play-list, the song search and the name tools that tidy song names and tags.\n"
        "\n"
        "Tick \"Tool Tip Data\" in the options to see a song's play time and size when "
        "the pointer rests on it.\n"
        "\n"
        "Enjoy the music.\n"
        "\n"
        "Double-click this note to go back to the player.");
}

void About::Load()
{
    Label1->SetCaption(VersionLine());
}

void About::BackToPlayer()
{
    hide();
    emit PlayerBackRequested();
}

void About::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4, its menu, a taskbar) as well: the player is
    // hidden while this window shows, and with it gone the user would have no window.
    event->accept();
    BackToPlayer();
}

void About::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimised by the window manager, the window has no taskbar button to come back by,
    // and the player it took the place of is hidden: it goes as a close does.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        BackToPlayer();
}

void About::paintEvent(QPaintEvent*)
{
    // Drawn when the window is first shown: it is loaded hidden at start, and most runs
    // never open it.
    if (skin_.isNull()) {
        const qreal dpr = devicePixelRatioF();
        skin_ =
            AboutSkin(dpr).scaled(size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, skin_);
}

} // namespace zel
