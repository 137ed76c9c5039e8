#pragma once

#include "base/messages.h"

namespace zel {

// The window system's dialogs: message boxes, the folder picker and progress windows.
class QtMessageService : public MessageService {
public:
    MsgResult Show(const MessageRequest& request) override;
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) override;
    std::unique_ptr<ProgressView> OpenProgress(QWidget* owner, const QString& title,
                                               const QString& text, int steps) override;
};

// Makes the window system's dialogs the program's default message service.
void UseQtDialogs();

} // namespace zel
