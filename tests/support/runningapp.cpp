/*
 * Starts, restarts and ends a whole Application inside the test process, and gives tests a way to
 * its window, controller and sound engine. SetUp prepares the environment and the current folder,
 * which must come before Start; the accessors go through app and so need a started program.
 */
#include "support/runningapp.h"

#include "app/application.h"
#include "base/datapaths.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "player/player.h"
#include "sound/mediaengine.h"
#include "sound/soundengine.h"
#include "ui/windows/mp3frm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

namespace zel::test {

std::unique_ptr<Application> StartProgramInEmptyFolder()
{
    // Static, because the process still stands in this folder after the function returns.
    static const TempFolder start;
    QDir::setCurrent(start.Path());
    MessageRecorder boxes;
    ScopedMessageService scope(boxes);
    auto program = std::make_unique<Application>(QStringList{QStringLiteral("zelmp3")});
    if (!program->Start())
        ADD_FAILURE() << "the program did not start";
    return program;
}

RunningApp::RunningApp() = default;
RunningApp::~RunningApp() = default;

void RunningApp::SetUp()
{
    qputenv("ZELMP3_HOME", home.File(QStringLiteral("ZEL Mp3")).toUtf8());
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(StartFolder());
}

void RunningApp::TearDown()
{
    // The program ends while its folder is still the current one and the message recorder still
    // lives.
    app.reset();
    QDir::setCurrent(previousFolder_);
}

void RunningApp::Start(const QStringList& arguments)
{
    app = std::make_unique<Application>(arguments);
    ASSERT_TRUE(app->Start());
    // The program's start leaves time for the sound engine's before anyone can press play.
    SoundEngineError();
    // Each Start has a new engine, so the connection is made again, and the names of an earlier
    // run are dropped.
    ended.clear();
    QObject::connect(&Sound(), &MediaEngine::EndOfStream, &Player(),
                     [this] { ended << Playing(); });
}

void RunningApp::Restart()
{
    Player().ExitCommand();
    // Without this, Start would build the second program before the assignment destroyed the
    // first.
    app.reset();
    Start();
}

Mp3Frm& RunningApp::Player()
{
    return app->PlayerWindow();
}

Mp3FrmForm& RunningApp::PlayerForm()
{
    return Form(app->PlayerWindow());
}

zel::Player& RunningApp::Controller()
{
    return app->Controller();
}

PlayerState& RunningApp::ControllerState()
{
    return Form(app->Controller());
}

MediaEngine& RunningApp::Sound()
{
    return app->Sound();
}

QString RunningApp::Playing()
{
    return FileNameOf(Sound().FileName());
}

QString RunningApp::Song(const QString& name, double seconds)
{
    const QString path = songs.File(name);
    MakeMp3(path, seconds, {QStringLiteral("-b"), QStringLiteral("64")});
    return path;
}

void RunningApp::LetEventsRun()
{
    // The first pass may call deleteLater, whose events processEvents does not deliver outside a
    // running loop; they are sent by hand, and the last pass runs what the deletions queued.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void RunningApp::Store(const QString& key, const QString& value)
{
    // A test may store a value before any program has made the folder.
    QDir().mkpath(SettingsFolder());
    WriteSetting(QString::fromLatin1(SettingsSection), key, value, SettingsFile());
}

QString RunningApp::Stored(const QString& key)
{
    return ReadSetting(QString::fromLatin1(SettingsSection), key, SettingsFile());
}

} // namespace zel::test
