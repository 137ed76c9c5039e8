#pragma once

// A started program for the window tests: a fresh data folder, the song list on a folder
// the test fills, and every message box answered by a recorder.

#include "core/application.h"
#include "core/mediaplayer.h"
#include "core/windows/mp3frm.h"
#include "platform/helpers.h"
#include "platform/messages.h"

#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zel::test {

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZELMP3_HOME", home.File(QStringLiteral("ZEL Mp3")).toUtf8());
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(songs.Path());
    }
    void TearDown() override
    {
        app.reset();
        QDir::setCurrent(previousFolder_);
    }

    // Starts the program the way it starts, on the song folder.
    void Start()
    {
        app = std::make_unique<Application>(QStringList{QStringLiteral("zelmp3")});
        ASSERT_TRUE(app->Start());
        Player().File1->SetPath(songs.Path());
    }

    Mp3Frm& Player() { return app->Player(); }
    QString Playing() { return FileNameOf(Player().MediaPlayer1->FileName()); }

    // A real, short MP3 in the song folder.
    QString Song(const QString& name, double seconds = 0.5)
    {
        const QString path = songs.File(name);
        MakeMp3(path, seconds, {QStringLiteral("-b"), QStringLiteral("64")});
        return path;
    }

    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    TempFolder home;
    TempFolder songs;
    MessageRecorder boxes;
    ScopedMessageService scope{boxes};
    std::unique_ptr<Application> app;

private:
    QString previousFolder_;
};

} // namespace zel::test
