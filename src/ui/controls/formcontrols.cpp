#include "ui/controls/formcontrols.h"

#include "base/error.h"
#include "ui/controls/vkeys.h"
#include "ui/skins/skinlook.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

Error OutOfRange(const char* control)
{
    return Error(380, QString::fromLatin1(control), QStringLiteral("Invalid property value"));
}

// The Click of the labels and picture boxes: the left button pressed on the control and
// released over it.
void PressForClick(QMouseEvent* event, bool& pressed)
{
    pressed = event->button() == Qt::LeftButton;
    event->accept();
}

bool ReleaseMakesClick(QMouseEvent* event, bool& pressed, const QWidget& control)
{
    event->accept();
    if (!pressed || event->button() != Qt::LeftButton)
        return false;
    pressed = false;
    return control.rect().contains(event->position().toPoint());
}

// The second press of a double-click comes as a double-click event, which Qt's default
// hands on as one more press. Taken as one, it would run the command twice, or run
// another: the first click of a double-click on "Remove ID3" shows "Add ID3" in its
// place, and the second would land on that.
void IgnoreSecondPress(QMouseEvent* event, bool& pressed)
{
    pressed = false;
    event->accept();
}

} // namespace

FormLabel::FormLabel(const QString& caption, QWidget* parent)
    : QLabel(DisplayName(caption), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void FormLabel::ApplySkinLook(const QFont& font, Qt::Alignment alignment)
{
    setFont(font);
    setAlignment(alignment);
    setPalette(SkinLabelPalette(palette()));
}

void FormLabel::mousePressEvent(QMouseEvent* event)
{
    PressForClick(event, pressed_);
}

void FormLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (ReleaseMakesClick(event, pressed_, *this))
        emit Click();
}

void FormLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    IgnoreSecondPress(event, pressed_);
}

TickerLabel::TickerLabel(const QString& caption, QWidget* parent)
    : FormLabel(QString(), parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetCaption(caption);
}

void TickerLabel::TakeBackground()
{
    const qreal dpr = devicePixelRatioF();
    background_ = QPixmap(size() * dpr);
    background_.setDevicePixelRatio(dpr);
    background_.fill(Qt::black);
    if (QWidget* parent = parentWidget())
        parent->render(&background_, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
}

void TickerLabel::showEvent(QShowEvent* event)
{
    FormLabel::showEvent(event);
    TakeBackground();
}

void TickerLabel::resizeEvent(QResizeEvent* event)
{
    FormLabel::resizeEvent(event);
    if (isVisible())
        TakeBackground();
}

QString TickerLabel::Caption() const
{
    return title_.mid(turned_) + title_.left(turned_);
}

void TickerLabel::SetCaption(const QString& text)
{
    // Shown as DisplayName shows a file name, which keeps the length.
    const QString caption = DisplayName(text);
    if (caption == Caption())
        return;
    // The scroll turns the title by a character ten times a second; the title drawn once
    // stays as it is, and only the place it is shown from moves.
    if (caption.size() == title_.size() && !title_.isEmpty()) {
        const qsizetype turn = (title_ + title_).indexOf(caption);
        if (turn >= 0 && turn < title_.size()) {
            turned_ = static_cast<int>(turn);
            update(Strip());
            return;
        }
    }
    update(Strip());
    title_ = caption;
    turned_ = 0;
    Layout();
    update(Strip());
}

void TickerLabel::changeEvent(QEvent* event)
{
    FormLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        Layout();
        update();
    }
}

void TickerLabel::Layout()
{
    const QFontMetricsF metrics(font());
    ends_.assign(static_cast<std::size_t>(title_.size()) + 1, 0);
    for (qsizetype i = 1; i <= title_.size(); ++i)
        ends_[static_cast<std::size_t>(i)] = metrics.horizontalAdvance(title_.left(i));
    width_ = ends_.back();
    lineHeight_ = metrics.height();
    // As high as the glyphs reach, over the whole width they move along: the rows of the
    // box above and below them may hold other controls, which then need no repaint.
    const QRectF ink = metrics.tightBoundingRect(title_);
    inkTop_ = std::floor(metrics.ascent() + ink.top()) - 1;
    const qreal dpr = devicePixelRatioF();
    const QSize size(static_cast<int>(std::ceil(width_)) + 1,
                     static_cast<int>(std::ceil(ink.height())) + 3);
    glyphs_ = QPixmap(size * dpr);
    glyphs_.setDevicePixelRatio(dpr);
    glyphs_.fill(Qt::transparent);
    if (title_.isEmpty())
        return;
    QPainter painter(&glyphs_);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(0, metrics.ascent() - inkTop_), title_);
}

QPointF TickerLabel::TextTopLeft() const
{
    const QRect box = contentsRect();
    qreal left = box.left();
    if (alignment() & Qt::AlignHCenter)
        left += (box.width() - width_) / 2;
    else if (alignment() & Qt::AlignRight)
        left = box.right() + 1 - width_;
    return QPointF(std::round(left), std::round(box.top() + (box.height() - lineHeight_) / 2));
}

QRect TickerLabel::Strip() const
{
    const QPointF at = TextTopLeft() + QPointF(0, inkTop_);
    return QRectF(at, glyphs_.deviceIndependentSize()).toAlignedRect().intersected(rect());
}

void TickerLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    painter.drawPixmap(0, 0, background_);
    if (title_.isEmpty())
        return;
    const QPointF at = TextTopLeft() + QPointF(0, inkTop_);
    const qreal turn = std::round(ends_[static_cast<std::size_t>(turned_)]);
    const qreal height = glyphs_.deviceIndependentSize().height();
    const qreal dpr = glyphs_.devicePixelRatio();
    // The turned title is the part after the turn, then the part before it.
    painter.drawPixmap(QRectF(at.x(), at.y(), width_ - turn, height), glyphs_,
                       QRectF(turn * dpr, 0, (width_ - turn) * dpr, height * dpr));
    painter.drawPixmap(QRectF(at.x() + width_ - turn, at.y(), turn, height), glyphs_,
                       QRectF(0, 0, turn * dpr, height * dpr));
}

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void TextBox::ApplySkinLook(const QFont& font, Qt::Alignment alignment)
{
    setFont(font);
    setAlignment(alignment);
    ApplySkinStyle(*this);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    emit KeyDown(VirtualKeyCode(event), ShiftState(event->modifiers()));
    QLineEdit::keyPressEvent(event);
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(MouseButtonCode(event->button()), ShiftState(event->modifiers()),
                   event->position().toPoint());
    // The middle button opens a menu; the platform's own paste on it would change the text.
    if (event->button() == Qt::LeftButton)
        QLineEdit::mousePressEvent(event);
    else
        event->accept();
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        event->accept(); // no paste of the selection under X11
    else
        QLineEdit::mouseReleaseEvent(event);
}

void FitLabel::ApplySkinLook(const QFont& font, Qt::Alignment alignment)
{
    FormLabel::ApplySkinLook(font, alignment);
    nominal_ = font;
    fittedWidth_ = -1;
    Fit();
}

void FitLabel::SetCaption(const QString& caption)
{
    const QString shown = DisplayName(caption);
    if (shown == text())
        return; // the time display sets its caption on every tick
    setText(shown);
    Fit();
}

void FitLabel::resizeEvent(QResizeEvent* event)
{
    FormLabel::resizeEvent(event);
    Fit();
}

void FitLabel::Fit()
{
    const QFontMetricsF nominal(nominal_);
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (nominal.horizontalAdvance(QLatin1Char(digit)) > nominal.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    QString shape = text();
    for (QChar& c : shape) {
        if (c.isDigit())
            c = widest;
    }
    const int width = contentsRect().width();
    if (shape == shape_ && width == fittedWidth_)
        return;
    shape_ = shape;
    fittedWidth_ = width;
    QFont fitted = nominal_;
    constexpr double Smallest = 6.0;
    for (double points = nominal_.pointSizeF(); points > Smallest; points -= 0.25) {
        fitted.setPointSizeF(points);
        if (QFontMetricsF(fitted).horizontalAdvance(shape) <= width)
            break;
    }
    if (fitted != font())
        setFont(fitted);
}

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    setPageStep(0);
    ApplyRange(0);
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBar::ActionTriggered);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::QtValueChanged);
    connect(this, &QScrollBar::sliderMoved, this, [this] {
        lastValue_ = Value();
        emit Scroll();
    });
    connect(this, &QScrollBar::sliderReleased, this, [this] { emit Change(); });
}

int ScrollBar::ToQt(int value) const
{
    // Qt wants its minimum at the top or left: a range that runs backwards is mirrored.
    return max_ < min_ ? min_ + max_ - value : value;
}

int ScrollBar::FromQt(int value) const
{
    return ToQt(value); // the mirror is its own inverse
}

void ScrollBar::ApplyRange(int previous)
{
    const int low = std::min(min_, max_);
    const int high = std::max(min_, max_);
    const int value = std::clamp(previous, low, high);
    fromCode_ = true;
    setRange(low, high);
    setValue(ToQt(value));
    fromCode_ = false;
    lastValue_ = value;
    if (value != previous)
        emit Change();
}

void ScrollBar::SetMin(int min)
{
    if (min == min_)
        return;
    const int previous = Value();
    min_ = min;
    ApplyRange(previous);
}

void ScrollBar::SetMax(int max)
{
    if (max == max_)
        return;
    const int previous = Value();
    max_ = max;
    ApplyRange(previous);
}

int ScrollBar::Value() const
{
    // While the thumb moves, Qt announces the new place before taking it as its value.
    return FromQt(sliderPosition());
}

void ScrollBar::SetValue(int value)
{
    if (value < std::min(min_, max_) || value > std::max(min_, max_))
        throw OutOfRange("ScrollBar");
    if (value == Value())
        return;
    fromCode_ = true;
    setValue(ToQt(value));
    fromCode_ = false;
    lastValue_ = value;
    emit Change();
}

QRect ScrollBar::ThumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ScrollBar::paintEvent(QPaintEvent* event)
{
    if (minimum() != maximum()) {
        QScrollBar::paintEvent(event);
        shownThumb_ = ThumbRect();
        return;
    }
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_ScrollBarGroove;
    option.activeSubControls = QStyle::SC_None;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    shownThumb_ = QRect();
}

void ScrollBar::sliderChange(SliderChange change)
{
    // The seek bar follows the playing second; across a long song the thumb moves by a
    // pixel only every few seconds, and a value that leaves it where it is drawn changes
    // nothing on the screen.
    if (change == SliderValueChange && !isSliderDown() && ThumbRect() == shownThumb_)
        return;
    QScrollBar::sliderChange(change);
}

void ScrollBar::ActionTriggered(int action)
{
    // A click on the track moves by LargeChange; the slider has not taken the new
    // position yet, so it can be set here.
    if (action == QAbstractSlider::SliderPageStepAdd)
        setSliderPosition(std::min(value() + largeChange_, maximum()));
    else if (action == QAbstractSlider::SliderPageStepSub)
        setSliderPosition(std::max(value() - largeChange_, minimum()));
}

void ScrollBar::QtValueChanged()
{
    if (fromCode_ || isSliderDown())
        return; // code raises its own Change; a drag raises Scroll, then Change at release
    const int value = Value();
    if (value == lastValue_)
        return;
    lastValue_ = value;
    emit Change();
}

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{}

void PictureBox::SetPicture(const QPixmap& picture)
{
    draw_ = nullptr;
    picture_ = picture;
    Redraw();
}

void PictureBox::SetPicture(std::function<QPixmap()> draw)
{
    draw_ = std::move(draw);
    picture_ = QPixmap();
    Redraw();
}

const QPixmap& PictureBox::Picture() const
{
    if (draw_)
        picture_ = std::exchange(draw_, nullptr)();
    return picture_;
}

void PictureBox::SetBackColor(const QColor& colour)
{
    back_ = colour;
    Redraw();
}

QImage PictureBox::Surface() const
{
    return surface_.isNull() ? Composed().toImage() : surface_.toImage();
}

void PictureBox::FillRect(const QRectF& rect, const QColor& colour)
{
    if (surface_.isNull())
        surface_ = Composed();
    {
        QPainter painter(&surface_);
        painter.fillRect(rect, colour);
    }
    update();
}

QPixmap PictureBox::Composed() const
{
    const QPixmap& picture = Picture();
    const qreal dpr = picture.isNull() ? devicePixelRatioF() : picture.devicePixelRatio();
    const QSize size = this->size().isEmpty() ? QSize(1, 1) : this->size();
    QPixmap surface(size * dpr);
    surface.setDevicePixelRatio(dpr);
    surface.fill(back_.isValid() ? back_ : Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&surface);
        painter.drawPixmap(0, 0, picture);
    }
    return surface;
}

void PictureBox::Redraw()
{
    // The surface starts again from the picture. Until something draws on it, the
    // picture itself is shown, so a box nobody paints on (the skins) holds one copy of
    // its picture, not two.
    surface_ = QPixmap();
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!surface_.isNull()) {
        painter.drawPixmap(0, 0, surface_);
        return;
    }
    if (back_.isValid())
        painter.fillRect(event->rect(), back_);
    painter.drawPixmap(0, 0, Picture());
}

void PictureBox::resizeEvent(QResizeEvent*)
{
    Redraw();
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    PressForClick(event, pressed_);
    emit MouseDown(MouseButtonCode(event->button()), ShiftState(event->modifiers()),
                   event->position().toPoint());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (ReleaseMakesClick(event, pressed_, *this))
        emit Click();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    IgnoreSecondPress(event, pressed_);
}

MenuArray::MenuArray(const QString& caption, const QStringList& captions, QWidget* parent)
    : QObject(parent)
    , menu_(new QMenu(caption, parent))
{
    for (int i = 0; i < captions.size(); ++i) {
        QAction* action = nullptr;
        if (captions[i] == QStringLiteral("-")) {
            action = menu_->addSeparator();
        } else {
            action = menu_->addAction(captions[i]);
            action->setCheckable(true);
        }
        connect(action, &QAction::triggered, this, [this, i, action](bool checked) {
            action->setChecked(!checked); // undo Qt's own toggle: the handler decides
            emit Click(i);
        });
        actions_.push_back(action);
    }
}

QAction* MenuArray::At(int index) const
{
    if (index < 0 || index >= Count())
        throw Error(340, QStringLiteral("Menu"),
                    QStringLiteral("Control array element does not exist"));
    return actions_[static_cast<std::size_t>(index)];
}

QString MenuArray::Caption(int index) const
{
    return At(index)->isSeparator() ? QStringLiteral("-") : At(index)->text();
}

void MenuArray::SetCaption(int index, const QString& caption)
{
    At(index)->setText(DisplayName(caption));
}

bool MenuArray::Checked(int index) const
{
    return At(index)->isChecked();
}

void MenuArray::SetChecked(int index, bool checked)
{
    At(index)->setChecked(checked);
}

bool MenuArray::Visible(int index) const
{
    return At(index)->isVisible();
}

void MenuArray::SetVisible(int index, bool visible)
{
    At(index)->setVisible(visible);
}

bool MenuArray::Enabled(int index) const
{
    return At(index)->isEnabled();
}

void MenuArray::SetEnabled(int index, bool enabled)
{
    At(index)->setEnabled(enabled);
}

void MenuArray::Popup(QPoint globalPos)
{
    menu_->popup(globalPos);
}

} // namespace zel
