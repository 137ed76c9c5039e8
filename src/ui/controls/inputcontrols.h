#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>

namespace zel {

// A check box with the form's values: 0 clear, 1 ticked, 2 greyed. Click is raised
// whenever the value changes, by the user or from code. A user's click ticks a clear or
// greyed box and clears a ticked one.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& caption = QString(), QWidget* parent = nullptr);

    int Value() const { return value_; }
    // Outside 0 to 2: "Invalid property value", nothing changes.
    void SetValue(int value);

    // Green caption in the given font on the given background.
    void ApplySkinLook(const QFont& font, const QColor& background);
    QColor BackColor() const { return back_; }

signals:
    void Click();

protected:
    void nextCheckState() override;

private:
    void Show(int value);

    int value_ = 0;
    QColor back_;
};

// A note box: a text box of several lines with a vertical scroll bar, raising DblClick on a
// double-click of the left button.
class NoteBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteBox(QWidget* parent = nullptr);

    QString Text() const { return toPlainText(); }
    void SetText(const QString& text) { setPlainText(text); }

    // Green text in the given font on black.
    void ApplySkinLook(const QFont& font);

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace zel
