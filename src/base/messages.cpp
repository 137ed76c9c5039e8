/*
 * Decides which service answers the program's boxes and builds the error boxes on top of that
 * choice. Messages() looks at the scoped service, then the default, then a built-in one, and
 * MsgBox asks it afresh for each box, so a change of service takes effect at the next one. Both
 * pointers are shared by the whole program and own nothing: a service must outlive its time in
 * place, and nested scopes must end in reverse order.
 */
#include "base/messages.h"

#include "base/filenames.h"
#include "base/helpers.h"

#include <cstdio>

namespace zel {

namespace {

// With no window system to ask: every box is answered as if it were closed, and its text
// goes to the standard error, so a program without windows still tells what happened.
class UnattendedMessages : public MessageService {
public:
    MsgResult Show(const MessageRequest& request) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(DisplayName(request.title)),
                     qUtf8Printable(DisplayName(request.text)));
        switch (request.buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
            return MsgResult::No;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            break;
        }
        return MsgResult::Cancel;
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return QString(); }
};

MessageService* current = nullptr;
MessageService* fallback = nullptr;

class SilentProgress : public ProgressView {
public:
    explicit SilentProgress(bool cancelled)
        : cancelled_(cancelled)
    {}
    bool Update(int) override { return !cancelled_; }

private:
    bool cancelled_;
};

} // namespace

std::unique_ptr<ProgressView> MessageService::OpenProgress(QWidget*, const QString&, const QString&,
                                                           int)
{
    // The base class has no window to offer; a caller must test for null before it calls Update.
    return nullptr;
}

MessageService& Messages()
{
    // Built at the first call, so it is ready even for a box shown while other static objects are
    // still being constructed.
    static UnattendedMessages unattended;
    if (current)
        return *current;
    return fallback ? *fallback : unattended;
}

void SetDefaultMessageService(MessageService* service)
{
    fallback = service;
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

ErrorSink ErrorBoxSink(QWidget* owner)
{
    // Only the pointer is captured, so the owner widget must live as long as the sink may be
    // called.
    return [owner](const Error& error) { ShowErrorBox(error, owner); };
}

ScopedMessageService::ScopedMessageService(MessageService& service)
    : previous_(current)
{
    current = &service;
}

ScopedMessageService::~ScopedMessageService()
{
    current = previous_;
}

MsgResult MessageRecorder::Show(const MessageRequest& request)
{
    boxes.push_back(request);
    // An Ok box takes nothing from the queue: with Yes queued, an Ok box and then a YesNo box get
    // Ok and Yes.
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

std::unique_ptr<ProgressView> MessageRecorder::OpenProgress(QWidget*, const QString& title,
                                                            const QString& text, int steps)
{
    progressRequests.push_back(ProgressRequest{title, text, steps});
    // The flag is copied into the view, so setting it later leaves a window already open as it
    // was.
    return std::make_unique<SilentProgress>(cancelProgress);
}

} // namespace zel
