/*
 * Drives the message service with real Qt windows on screen. The service hands out no pointer to
 * the windows it opens, so the tests find them through the application: a progress window among
 * the top-level widgets, a message box as the active modal one.
 */
#include "ui/dialogs/qtmessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace zel {
namespace {

// A hidden dialog that still awaits deletion is passed over, so null means that no progress window
// shows.
QProgressDialog* ShownProgress()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(window);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(QtProgressTest, CancelIsReportedAndTheWindowGoesWithItsView)
{
    QtMessageService dialogs;
    struct Case {
        const char* how;
        void (*end)(QProgressDialog&);
    };
    const Case cases[] = {
        {"Cancel", [](QProgressDialog& dialog) { dialog.cancel(); }},
        {"closing the window", [](QProgressDialog& dialog) { dialog.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto view = dialogs.OpenProgress(nullptr, QStringLiteral("Copying..."),
                                         QStringLiteral("Copying \"a.mp3\"..."), 100);
        QPointer<QProgressDialog> dialog = ShownProgress();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Copying..."));
        EXPECT_TRUE(view->Update(10));
        EXPECT_EQ(dialog->value(), 10);
        c.end(*dialog);
        // A false answer is how the code doing the work learns that the user gave up.
        EXPECT_FALSE(view->Update(20));
        view.reset();
        // No event loop runs here, so deletions put off with deleteLater are carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ShownProgress(), nullptr);
    }
}

TEST(QtMessageBoxTest, ABoxOverAShortTextLeavesItsTitleBarRoomForTheTitle)
{
    QtMessageService dialogs;
    for (const char* title : {"Error - 0", "Error - 76", "Mp3 Play Error"}) {
        int width = 0;
        // Show blocks until its box is closed. The timer fires inside the box's own event loop,
        // measures it there and clicks Ok so that Show returns.
        QTimer::singleShot(0, [&width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.Show(MessageRequest{nullptr, QString::fromLatin1(title), QStringLiteral(" - "),
                                    MsgIcon::Critical, MsgButtons::Ok});
        // Beside the title, a title bar holds the window's icon and three buttons.
        const int titleWidth = QFontMetrics(QApplication::font()).horizontalAdvance(title);
        // Four places of 24 pixels make 96 pixels beyond the title's text.
        EXPECT_GE(width, titleWidth + 4 * 24) << title;
    }
}

} // namespace
} // namespace zel
