#pragma once

#include "base/filenames.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>

#include <functional>
#include <vector>

namespace zel {

// A label that can act as a button: it takes its own presses (so they never start a
// drag of the skin beneath) and raises Click when the press is released over it; a
// double-click is one Click. With no caption and no background it is an invisible hot
// spot.
class FormLabel : public QLabel {
    Q_OBJECT
public:
    explicit FormLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    // Virtual, as a label that scrolls its caption keeps it its own way.
    virtual QString Caption() const { return text(); }
    // Virtual, as a label that fits its caption to its box does more.
    // Shown as DisplayName shows a file name.
    virtual void SetCaption(const QString& caption) { setText(DisplayName(caption)); }

    // Green text in the given font on the skin beneath: the skins' label look.
    virtual void ApplySkinLook(const QFont& font, Qt::Alignment alignment);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A label for a line that scrolls like a ticker. A caption that is the last one turned
// (its first characters moved to its end) is drawn from the text laid out once, moved
// along, and only the strip the text covers is repainted; any other caption is laid out
// anew. The label paints what its parent shows beneath it itself, from a picture taken
// when it is shown or resized, so a repaint never reaches the parent: for a parent whose
// looks stay as they are (a skin).
class TickerLabel : public FormLabel {
    Q_OBJECT
public:
    explicit TickerLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    QString Caption() const override;
    void SetCaption(const QString& caption) override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Layout();
    void TakeBackground();
    // Where the line of text starts, and the strip its glyphs cover, in the label.
    QPointF TextTopLeft() const;
    QRect Strip() const;

    QString title_;           // the caption as laid out
    int turned_ = 0;          // how many of its first characters now stand at its end
    QPixmap glyphs_;          // the title drawn once, as high as its glyphs reach
    std::vector<qreal> ends_; // where each character ends, from the text's start
    qreal width_ = 0;
    qreal inkTop_ = 0; // where the glyphs start below the line's top
    qreal lineHeight_ = 0;
    QPixmap background_; // what the parent shows under the label
};

// A one-line text box. Change is raised on every change of the text, by the user or from
// code; KeyDown before the box acts on a key, with its virtual-key code and shift state;
// MouseDown for every button, which only the left one goes on to act on.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    // The box holds the text as it is shown (DisplayName): what the user edits and what
    // Text gives back is what the box shows.
    void SetText(const QString& text) { setText(DisplayName(text)); }

    // Black box with green text in the given font: the skins' text look.
    void ApplySkinLook(const QFont& font, Qt::Alignment alignment = Qt::AlignLeft);

signals:
    void Change();
    void KeyDown(int keyCode, int shift);
    // Button code (1 left, 2 right, 4 middle), shift state, box pixels.
    void MouseDown(int button, int shift, QPoint point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label whose caption always fits its width: the font shrinks from the size it was
// given, in quarter points, as far as the caption needs. Every digit is measured as the
// widest digit, so a running time keeps one size while its digits change.
class FitLabel : public FormLabel {
    Q_OBJECT
public:
    using FormLabel::FormLabel;

    void SetCaption(const QString& caption) override;
    // The skins' label look; `font` is the largest size the caption is shown in.
    void ApplySkinLook(const QFont& font, Qt::Alignment alignment) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QFont nominal_;
    QString shape_;        // the fitted caption with its digits made alike
    int fittedWidth_ = -1; // the width it was fitted to
};

// A scroll bar with the form's value range: Min and Max may run either way (a volume bar
// with 0 at the top and -2290 at the bottom), a value set outside the range is refused
// with an error. The range is not held to 16 bits: the seek bar's maximum is a song's
// length in seconds, and a recording of more than nine hours must fit too. Change is raised when
// the value changes by a click on the arrows or the track, by the end of a drag, or from code;
// Scroll while the thumb is dragged.
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int min);
    void SetMax(int max);
    int Value() const;
    // Outside the range between Min and Max: "Invalid property value", nothing changes.
    void SetValue(int value);
    void SetSmallChange(int step) { setSingleStep(step); }
    // Kept apart from Qt's page step, which would also size the thumb: a form's thumb
    // keeps its size whatever the range.
    void SetLargeChange(int step) { largeChange_ = step; }

    // The thumb is being dragged.
    bool Dragging() const { return isSliderDown(); }

signals:
    void Change();
    void Scroll();

protected:
    // A range of a single value (a seek bar with no song) has nothing to move: the track
    // is drawn without a thumb, where Qt would fill it with one.
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    QRect ThumbRect() const;

    int ToQt(int value) const;
    int FromQt(int value) const;
    void ApplyRange(int previous);
    void QtValueChanged();
    void ActionTriggered(int action);

    int min_ = 0;
    int max_ = 32767;
    int lastValue_ = 0;
    int largeChange_ = 1;
    bool fromCode_ = false;
    QRect shownThumb_; // where the thumb was last drawn
};

// A picture box: shows a picture at its top-left corner and keeps a persistent drawing
// surface that the program paints on and whose pixels can be read back. Click and
// MouseDown come as a label's do: once for a double-click.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Sets the picture; the drawing surface starts again from it.
    void SetPicture(const QPixmap& picture);
    // Sets a picture drawn only when it is first needed (shown, or read): the windows
    // loaded hidden at start hold no skin until they are opened.
    void SetPicture(std::function<QPixmap()> draw);
    const QPixmap& Picture() const;

    void SetBackColor(const QColor& colour);

    // The drawing surface, the size of the box (in device pixels of the picture).
    QImage Surface() const;
    // Paints a filled rectangle (box pixels) on the surface.
    void FillRect(const QRectF& rect, const QColor& colour);

signals:
    void Click();
    void MouseDown(int button, int shift, QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Redraw();
    // The back colour with the picture on it: what the surface starts from.
    QPixmap Composed() const;

    mutable QPixmap picture_;
    mutable std::function<QPixmap()> draw_; // the picture still to be drawn
    QPixmap surface_;                       // null until something is drawn on it
    QColor back_;
    bool pressed_ = false;
};

// A context menu whose items form an array addressed by index, each with its own
// caption, visibility, enabled state and check mark. A click never toggles a check mark
// by itself; the handler sets the marks.
class MenuArray : public QObject {
    Q_OBJECT
public:
    MenuArray(const QString& caption, const QStringList& captions, QWidget* parent);

    int Count() const { return static_cast<int>(actions_.size()); }
    QString Caption(int index) const;
    void SetCaption(int index, const QString& caption);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    bool Visible(int index) const;
    void SetVisible(int index, bool visible);
    bool Enabled(int index) const;
    void SetEnabled(int index, bool enabled);

    // Opens the menu at a screen position without waiting for it to close.
    void Popup(QPoint globalPos);
    QMenu* Menu() const { return menu_; }

signals:
    // The user chose an item.
    void Click(int index);

private:
    QAction* At(int index) const;

    QMenu* menu_;
    std::vector<QAction*> actions_;
};

} // namespace zel
