// The program's parts as the application connects them: what the desktop asks of the
// player over MPRIS shows in the player window, as it does for the window's own buttons.

#include "player/mpris.h"
#include "player/player.h"
#include "sound/mediaengine.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/mp3frm.h"

#include "support/fixtures.h"
#include "support/mprisclient.h"
#include "support/runningapp.h"

#include <QDBusMessage>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace zel {
namespace {

using test::WaitFor;

const QString Root = QString::fromLatin1(Mpris::RootInterface);
const QString PlayerIface = QString::fromLatin1(Mpris::PlayerInterface);

// Three songs long enough to stay paused in.
const test::SongFolder& Songs()
{
    static const test::SongFolder songs([](const test::TempFolder& folder) {
        double frequency = 440;
        for (const QString name : {"A tone.mp3", "B tone.mp3", "C tone.mp3"}) {
            test::MakeMp3(folder.File(name), 30, {}, frequency);
            frequency *= 1.5;
        }
    });
    return songs;
}

// Whether the title line shows the title, wherever its scroll has got to.
bool ShowsTitle(const QString& caption, const QString& title)
{
    return caption.size() == title.size() && (title + title).contains(caption);
}

class DesktopControlTest : public test::RunningApp {
protected:
    QString StartFolder() const override { return Songs().Path(); }

    void SetUp() override
    {
        ASSERT_TRUE(test::UseMprisBus());
        RunningApp::SetUp();
        Start();
        client = std::make_unique<test::MprisClient>();
        ASSERT_TRUE(client->IsConnected());
    }
    void TearDown() override
    {
        client.reset();
        RunningApp::TearDown();
    }

    test::ScopedAudioSink realSpeed{test::RealTimeOutput()};
    std::unique_ptr<test::MprisClient> client;
};

TEST_F(DesktopControlTest, RaiseBringsTheHiddenPlayerBack)
{
    Player().MinimiseCommand();
    ASSERT_TRUE(!Player().isVisible() || Player().isMinimized());
    client->Call(Root, QStringLiteral("Raise"));
    EXPECT_TRUE(WaitFor([&] { return Player().isVisible() && !Player().isMinimized(); }));
}

// Media controls expect next and previous to leave a paused player paused and a stopped
// one stopped: the window shows the song they moved to as it shows a paused or stopped
// one.
TEST_F(DesktopControlTest, NextAndPreviousShowAsThePlayerStays)
{
    struct Step {
        const char* method;
        const char* status;
        const char* file; // the song open afterwards
        int index;        // the list's selection
        const char* time; // the time display
        const char* title;
    };
    const Step steps[] = {
        {"Next", "Stopped", "A tone.mp3", 0, "0:00/0:00", ""}, // nothing chosen: the first
        {"Play", "Playing", "A tone.mp3", 0, nullptr, "A tone    "},
        {"Pause", "Paused", "A tone.mp3", 0, nullptr, "A tone    "},
        {"Next", "Paused", "B tone.mp3", 1, "0:00/0:30", "B tone    "},
        {"Previous", "Paused", "A tone.mp3", 0, "0:00/0:30", "A tone    "},
        {"Previous", "Paused", "C tone.mp3", 2, "0:00/0:30", "C tone    "}, // wraps
        {"PlayPause", "Playing", "C tone.mp3", 2, nullptr, "C tone    "},
        {"Stop", "Stopped", "C tone.mp3", 2, "0:00/0:00", ""},
        {"Next", "Stopped", "A tone.mp3", 0, "0:00/0:00", ""}, // wraps
        {"Play", "Playing", "A tone.mp3", 0, nullptr, "A tone    "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.method);
        const QString song = Songs().File(QString::fromLatin1(step.file));
        client->Call(PlayerIface, QString::fromLatin1(step.method));
        EXPECT_TRUE(WaitFor([&] {
            return client->Status() == QLatin1String(step.status) && Sound().FileName() == song;
        })) << client->Status().toStdString()
            << " " << Sound().FileName().toStdString();
        EXPECT_EQ(PlayerForm().File1->ListIndex(), step.index);
        if (step.time) {
            EXPECT_EQ(PlayerForm().Text1->Caption(), QLatin1String(step.time));
        }
        EXPECT_TRUE(ShowsTitle(PlayerForm().Label7->Caption(), QString::fromLatin1(step.title)))
            << PlayerForm().Label7->Caption().toStdString();
        EXPECT_EQ(client->Metadata().value(QStringLiteral("xesam:url")).toString(),
                  QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The volume the desktop sets is the volume bar's: the bar moves and the sound follows it,
// and a move of the bar by the user is announced.
TEST_F(DesktopControlTest, TheDesktopsVolumeIsTheVolumeBars)
{
    for (const auto& [set, bar] :
         {std::pair{0.5, -1145}, std::pair{1.0, 0}, std::pair{0.0, -2290}}) {
        client->Set(QStringLiteral("Volume"), set);
        EXPECT_EQ(PlayerForm().VScroll1->Value(), bar) << set;
        EXPECT_EQ(Sound().Volume(), bar) << set;
    }
    // The announcements of the values set come in first.
    ASSERT_TRUE(WaitFor([&] {
        const QVariantList announced = client->Values(QStringLiteral("Volume"));
        return !announced.isEmpty() && announced.last().toDouble() == 0.0;
    }));
    client->changes.clear();
    PlayerForm().VScroll1->SetValue(-229);
    ASSERT_TRUE(WaitFor([&] { return !client->Values(QStringLiteral("Volume")).isEmpty(); }));
    EXPECT_DOUBLE_EQ(client->Values(QStringLiteral("Volume")).last().toDouble(), 0.9);
    EXPECT_EQ(Controller().Volume(), -229);
}

} // namespace
} // namespace zel
