#include "ui/windows/frmoptions.h"

#include "base/datapaths.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "desktop/windowrules.h"
#include "player/playeroptions.h"
#include "ui/controls/centreform.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <cmath>

namespace zel {

namespace {

const QString Section = QString::fromLatin1(SettingsSection);
const QString ToolTipKey = QStringLiteral("ToolTipData");
const QString BrowseKey = QStringLiteral("Browse4Dialog");

} // namespace

frmOptions::frmOptions(PlayerOptions& options)
    : QWidget(nullptr)
    , options_(options)
{
    MakeSkinnedWindow(*this, QStringLiteral("Form1"), 7350, 2880);

    Picture1 = AddSkinSurface(*this, OptionsSkin);

    const QFont font = SkinFont("Comic Sans MS", 9.75);
    Check2 = new CheckBox(QStringLiteral("Tool Tip Data"), Picture1);
    Check2->setGeometry(TwipsRect(600, 600, 1815, 255));
    Check2->setToolTip(QStringLiteral("The Data Shown When Your Mouse Is Over A Song."));
    Check3 = new CheckBox(QStringLiteral("Browse For Folder Dialog"), Picture1);
    Check3->setGeometry(TwipsRect(600, 960, 2895, 255));
    Check3->setToolTip(QStringLiteral("Use Browser Dialog Instead of My Custom One."));
    for (CheckBox* box : {Check2, Check3})
        box->ApplySkinLook(font, Qt::black);

    Label1 = new FormLabel(QStringLiteral("OK"), Picture1);
    Label1->setGeometry(TwipsRect(480, 2160, 6375, 375));
    Label1->ApplySkinLook(font, Qt::AlignCenter);
    Label1->setCursor(Qt::PointingHandCursor);

    CentreOnScreen(this);
    connect(Check2, &CheckBox::Click, this, &frmOptions::Check2Click);
    connect(Check3, &CheckBox::Click, this, &frmOptions::Check3Click);
    connect(Label1, &FormLabel::Click, this, &frmOptions::OkCommand);
}

frmOptions::~frmOptions() = default;

void frmOptions::Load()
{
    // The boxes take the colour of the skin beneath them, so they blend into it.
    const QImage surface = Picture1->Surface();
    const qreal dpr = surface.devicePixelRatio();
    const QPoint at(static_cast<int>(std::lround(50 * dpr)),
                    static_cast<int>(std::lround(50 * dpr)));
    if (surface.valid(at)) {
        const QFont font = SkinFont("Comic Sans MS", 9.75);
        for (CheckBox* box : {Check2, Check3})
            box->ApplySkinLook(font, surface.pixelColor(at));
    }
    // Stored values that are empty, no number or out of range leave their box clear.
    if (const auto value = OptionBoxValue(ReadSetting(Section, ToolTipKey, SettingsFile())))
        Check2->SetValue(*value);
    if (const auto value = OptionBoxValue(ReadSetting(Section, BrowseKey, SettingsFile())))
        Check3->SetValue(*value);
}

void frmOptions::Check2Click()
{
    const bool on = OptionIsOn(Check2->Value());
    options_.ToolTipData = on;
    emit ToolTipDataChanged(on);
}

void frmOptions::Check3Click()
{
    options_.Browse4Dialog = OptionIsOn(Check3->Value());
}

void frmOptions::OkCommand()
{
    WriteSetting(Section, ToolTipKey, QString::number(Check2->Value()), SettingsFile());
    WriteSetting(Section, BrowseKey, QString::number(Check3->Value()), SettingsFile());
    hide();
}

} // namespace zel
