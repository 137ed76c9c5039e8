#pragma once

#include "platform/error.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QWidget;

namespace zel {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    QWidget* owner = nullptr;
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

// Every message box, shell question and folder picker of the program goes through the
// current service, so a test can answer them without a person at the screen.
class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows a box and returns the button the user chose. Closing the box counts as
    // Cancel, or No where there is no Cancel, or Ok for a box with Ok alone.
    virtual MsgResult Show(const MessageRequest& request) = 0;

    // Lets the user choose a folder; "" when cancelled.
    virtual QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) = 0;
};

// The service in use; the Qt dialogs unless a test has put another in place.
MessageService& Messages();

// Shorthand for a box through the current service.
MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon,
                 QWidget* owner = nullptr);

// The error box: stop icon, OK, titled "Error - " and the number, showing
// source " - " description.
void ShowErrorBox(const Error& error, QWidget* owner = nullptr);

// The error box followed by a pause of 300 event yields, in which the program's other
// events run: how the name tools report.
void ShowErrorReport(const Error& error, QWidget* owner = nullptr);

// An error sink that shows the error box.
ErrorSink ErrorBoxSink(QWidget* owner = nullptr);

// The real dialogs.
class QtMessageService : public MessageService {
public:
    MsgResult Show(const MessageRequest& request) override;
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) override;
};

// Puts a service in place for its lifetime and restores the previous one afterwards.
class ScopedMessageService {
public:
    explicit ScopedMessageService(MessageService& service);
    ~ScopedMessageService();
    ScopedMessageService(const ScopedMessageService&) = delete;
    ScopedMessageService& operator=(const ScopedMessageService&) = delete;

private:
    MessageService* previous_;
};

// Records every box and answers from a queue, for tests. With the queue empty it gives
// the default answer: Ok for Ok boxes, otherwise defaultAnswer.
class MessageRecorder : public MessageService {
public:
    struct FolderRequest {
        QWidget* owner = nullptr;
        QString title;
        QString start;
    };

    MsgResult Show(const MessageRequest& request) override;
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) override;

    void QueueAnswer(MsgResult answer) { answers.push_back(answer); }
    void QueueFolder(const QString& folder) { folders.push_back(folder); }

    std::vector<MessageRequest> boxes;
    std::vector<FolderRequest> folderRequests;
    std::deque<MsgResult> answers;
    std::deque<QString> folders;
    MsgResult defaultAnswer = MsgResult::No;
};

} // namespace zel
