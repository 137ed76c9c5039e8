#include "ui/dialogs/qtmessages.h"

#include "base/filenames.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace zel {

namespace {

MsgResult FromButton(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Ok:
        return MsgResult::Ok;
    default:
        return MsgResult::Cancel;
    }
}

// Room in a title bar beside its title: the window manager's icon and its three buttons,
// with their spacing.
constexpr int TitleBarRoom = 150;

// A box is as wide as its text, and Qt gives its title 50 pixels more, which the title
// bar's icon and buttons take: "Error - 0" above a short text read "Err...". The box is
// made as wide as the title in a bold face, as title bars write it, and that room.
void FitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarRoom;
    // Owned by the layout; a row of its own under the rest, as wide as the title needs.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

class QtProgressView : public ProgressView {
public:
    QtProgressView(QWidget* owner, const QString& title, const QString& text, int steps)
    {
        // Owned by the window; deletes itself when closed, or goes with its owner.
        dialog_ = new QProgressDialog(DisplayName(text), QStringLiteral("Cancel"), 0, steps, owner);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->setWindowTitle(DisplayName(title));
        // Nothing else may change the files while the operation runs.
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    ~QtProgressView() override
    {
        if (dialog_)
            dialog_->close();
    }
    QtProgressView(const QtProgressView&) = delete;
    QtProgressView& operator=(const QtProgressView&) = delete;

    bool Update(int done) override
    {
        if (!dialog_)
            return false;
        dialog_->setValue(done);
        QCoreApplication::processEvents();
        // Cancel, Escape and closing the window all count as a cancel.
        return dialog_ && !dialog_->wasCanceled() && !dialog_->isHidden();
    }

private:
    QPointer<QProgressDialog> dialog_;
};

} // namespace

MsgResult QtMessageService::Show(const MessageRequest& request)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
    case MsgIcon::Critical:
        icon = QMessageBox::Critical;
        break;
    case MsgIcon::Question:
        icon = QMessageBox::Question;
        break;
    case MsgIcon::Exclamation:
        icon = QMessageBox::Warning;
        break;
    case MsgIcon::Information:
        icon = QMessageBox::Information;
        break;
    case MsgIcon::None:
        break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (request.buttons) {
    case MsgButtons::Ok:
        break;
    case MsgButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case MsgButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    QMessageBox box(icon, DisplayName(request.title), DisplayName(request.text), buttons,
                    request.owner);
    box.setEscapeButton(escape);
    FitTitle(box);
    const int chosen = box.exec();
    if (request.buttons == MsgButtons::YesNo && chosen != QMessageBox::Yes)
        return MsgResult::No;
    if (request.buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    return FromButton(chosen);
}

QString QtMessageService::ChooseFolder(QWidget* owner, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, title, start);
}

std::unique_ptr<ProgressView> QtMessageService::OpenProgress(QWidget* owner, const QString& title,
                                                             const QString& text, int steps)
{
    return std::make_unique<QtProgressView>(owner, title, text, steps);
}

void UseQtDialogs()
{
    static QtMessageService dialogs;
    SetDefaultMessageService(&dialogs);
}

} // namespace zel
