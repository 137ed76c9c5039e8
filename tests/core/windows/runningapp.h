#pragma once

// A fixture for the windows' tests: the program started the way it starts, on a fresh
// data folder, with every message box answered by a recorder.

#include "core/application.h"
#include "core/windows/mp3frm.h"
#include "platform/datapaths.h"
#include "platform/messages.h"
#include "platform/settings.h"

#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

namespace zel::test {

class RunningApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZELMP3_HOME", home.File(QStringLiteral("ZEL Mp3")).toUtf8());
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(StartFolder());
    }
    void TearDown() override
    {
        app.reset();
        QDir::setCurrent(previousFolder_);
    }

    // The process's current folder while the program runs.
    virtual QString StartFolder() const { return start.Path(); }

    void Start()
    {
        app = std::make_unique<Application>(QStringList{QStringLiteral("zelmp3")});
        ASSERT_TRUE(app->Start());
    }
    // Ends the program as the close label does (the settings are saved) and starts it
    // again.
    void Restart()
    {
        app->Player().ExitCommand();
        app.reset();
        Start();
    }

    Mp3Frm& Player() { return app->Player(); }

    // Lets queued work run, deferred deletions included.
    static void LetEventsRun()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    static void Store(const QString& key, const QString& value)
    {
        QDir().mkpath(SettingsFolder());
        WriteSetting(QString::fromLatin1(SettingsSection), key, value, SettingsFile());
    }
    static QString Stored(const QString& key)
    {
        return ReadSetting(QString::fromLatin1(SettingsSection), key, SettingsFile());
    }

    TempFolder home;
    TempFolder start; // the current folder: empty
    MessageRecorder boxes;
    ScopedMessageService scope{boxes};
    std::unique_ptr<Application> app;

private:
    QString previousFolder_;
};

} // namespace zel::test
