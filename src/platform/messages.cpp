/*
 * Sends message boxes and folder pickers through one replaceable service. MsgBox packs its
 * arguments into a request and hands it to whatever Messages() returns, and the error boxes are
 * built on MsgBox in turn. QtMessageService answers with modal dialogs, while MessageRecorder
 * stores the request and replies from queues. The choice between them hangs on a single pointer
 * shared by the whole process, which ScopedMessageService swaps and later puts back.
 */
#include "platform/messages.h"

#include "platform/filenames.h"
#include "platform/helpers.h"

#include <QFileDialog>
#include <QMessageBox>

namespace zel {

namespace {

QtMessageService& QtService()
{
    static QtMessageService service;
    return service;
}

// Null selects the Qt service. The pointer owns nothing, so a service put here must outlive its
// stay.
MessageService* current = nullptr;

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

} // namespace

MessageService& Messages()
{
    return current ? *current : QtService();
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon,
                 QWidget* owner)
{
    return Messages().Show(MessageRequest{owner, title, text, icon, buttons});
}

void ShowErrorBox(const Error& error, QWidget* owner)
{
    MsgBox(error.Source() + QStringLiteral(" - ") + error.Description(), MsgButtons::Ok,
           QStringLiteral("Error - ") + QString::number(error.Number()), MsgIcon::Critical, owner);
}

void ShowErrorReport(const Error& error, QWidget* owner)
{
    ShowErrorBox(error, owner);
    for (int i = 0; i < 300; ++i)
        YieldBriefly();
}

// The sink keeps the bare owner pointer, so an owner that is given must still exist whenever the
// sink is called.
ErrorSink ErrorBoxSink(QWidget* owner)
{
    return [owner](const Error& error) { ShowErrorBox(error, owner); };
}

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
    const int chosen = box.exec();
    // Without this, a result other than Yes or No would come out of FromButton as Cancel, an
    // answer that a Yes/No caller did not offer.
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

// previous_ takes the old pointer before the body overwrites it, so scopes nest; they must end in
// reverse order, or an outer service is restored too early.
ScopedMessageService::ScopedMessageService(MessageService& service)
    : previous_(current)
{
    current = &service;
}

ScopedMessageService::~ScopedMessageService()
{
    current = previous_;
}

// Ok boxes take nothing from the queue. With Yes queued, an Ok box followed by a Yes/No box gives
// Ok, then Yes. A queued answer is not checked against the buttons offered.
MsgResult MessageRecorder::Show(const MessageRequest& request)
{
    boxes.push_back(request);
    if (request.buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    if (answers.empty())
        return defaultAnswer;
    const MsgResult answer = answers.front();
    answers.pop_front();
    return answer;
}

QString MessageRecorder::ChooseFolder(QWidget* owner, const QString& title, const QString& start)
{
    folderRequests.push_back(FolderRequest{owner, title, start});
    if (folders.empty())
        return QString();
    QString folder = folders.front();
    folders.pop_front();
    return folder;
}

} // namespace zel
