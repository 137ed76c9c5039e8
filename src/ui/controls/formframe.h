#pragma once

#include <QString>
#include <QWidget>

namespace zel {

// A form's frame: a box filled with the palette's window colour, an etched line round it
// and an optional caption set into its top edge in the palette's text colour. Its
// children are placed relative to its top-left corner, and hiding it hides them with it,
// so a frame laid over another one hides or reveals that one as a whole.
class FormFrame : public QWidget {
    Q_OBJECT
public:
    explicit FormFrame(const QString& caption = QString(), QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

} // namespace zel
