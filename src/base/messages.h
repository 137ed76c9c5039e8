#pragma once

#include "base/error.h"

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

// A progress window of a long operation that the user may cancel.
class ProgressView {
public:
    virtual ~ProgressView() = default;

    // Shows `done` of the steps the window was opened with and lets the window system run;
    // false once the user has cancelled (Cancel, Escape or closing the window).
    virtual bool Update(int done) = 0;
};

// Every message box, shell question, folder picker and progress window of the program
// goes through the current service, so a test can answer them without a person at the
// screen.
class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows a box and returns the button the user chose. Closing the box counts as
    // Cancel, or No where there is no Cancel, or Ok for a box with Ok alone.
    virtual MsgResult Show(const MessageRequest& request) = 0;

    // Lets the user choose a folder; "" when cancelled.
    virtual QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) = 0;

    // Opens a progress window of `steps` steps over the whole program; it closes when the
    // view goes. A service without such windows shows none (nullptr).
    virtual std::unique_ptr<ProgressView> OpenProgress(QWidget* owner, const QString& title,
                                                       const QString& text, int steps);
};

// The service in use: one a test has put in place, else the program's default (the
// window system's dialogs, see SetDefaultMessageService), else one that answers every
// box as if it were closed and writes its text to the standard error.
MessageService& Messages();

// The service that Messages() gives when no ScopedMessageService is in place; the window
// layer sets its dialogs here. nullptr takes it back.
void SetDefaultMessageService(MessageService* service);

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
    struct ProgressRequest {
        QString title;
        QString text;
        int steps = 0;
    };

    MsgResult Show(const MessageRequest& request) override;
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) override;
    // A progress window that shows nothing; it reports a cancel at its first update when
    // cancelProgress is set.
    std::unique_ptr<ProgressView> OpenProgress(QWidget* owner, const QString& title,
                                               const QString& text, int steps) override;

    void QueueAnswer(MsgResult answer) { answers.push_back(answer); }
    void QueueFolder(const QString& folder) { folders.push_back(folder); }

    std::vector<MessageRequest> boxes;
    std::vector<FolderRequest> folderRequests;
    std::vector<ProgressRequest> progressRequests;
    std::deque<MsgResult> answers;
    std::deque<QString> folders;
    MsgResult defaultAnswer = MsgResult::No;
    bool cancelProgress = false;
};

} // namespace zel
