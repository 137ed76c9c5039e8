// A play-list as full as it gets, played in random order through the real window: many
// songs ending in a row, each pick drawn across the whole list, never one of the last
// ten, and the window responsive all along.

#include "app/application.h"
#include "playlist/playorder.h"
#include "sound/mediaplayer.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"

#include "support/fixtures.h"
#include "support/playerfixture.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace zel {
namespace {

using test::WaitFor;

using test::TaggedSong;
using test::WriteBytes;

class FullPlayListTest : public test::PlayerFixture {
protected:
    static constexpr int Entries = 32767; // the most a play-list holds
    static constexpr int Songs = 40;

    void SetUp() override
    {
        for (int i = 0; i < Songs; ++i)
            WriteBytes(folder.File(SongName(i) + QStringLiteral(".mp3")), TaggedSong(SongName(i)));
        QByteArray names;
        QByteArray times;
        for (int i = 0; i < Entries; ++i) {
            names += SongName(i % Songs).toUtf8() + "\r\n";
            times += "0:00\r\n";
        }
        const QString settings = home.File(QStringLiteral("ZEL Mp3/Setting Files"));
        QDir().mkpath(settings);
        WriteBytes(settings + QStringLiteral("/PlayList.zel"), names);
        WriteBytes(settings + QStringLiteral("/PlayTimes.zel"), times);
        PlayerFixture::SetUp();
    }
    QString MusicFolder() const override { return folder.Path(); }
    static QString SongName(int i)
    {
        return QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0'));
    }

    test::TempFolder folder;
};

TEST_F(FullPlayListTest, RandomPlayPicksAcrossTheWholeListAndStaysResponsive)
{
    Start();
    Playlist& window = app->PlaylistWindow();
    ASSERT_EQ(test::Form(window).List1->ListCount(), Entries);
    SongMenu().Click(Menus::PlayList);
    ASSERT_TRUE(window.isVisible());

    // The entry playing when each song ends: the play-list's pick.
    QList<int> picks;
    QStringList wrong;
    QObject::connect(&Sound(), &MediaPlayer::EndOfStream, &window, [&] {
        const int pick = test::Form(window).List1->ListIndex();
        picks << pick;
        if (Playing() != test::Form(window).List1->List(pick) + QStringLiteral(".mp3"))
            wrong << Playing();
    });
    const test::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    app->MenusWindow().Get().mnuPlayListItemsClick(Menus::PlayListRandom); // plays a pick at once
    constexpr int Ends = 200;
    EXPECT_TRUE(WaitFor([&] { return picks.size() >= Ends; }, 240000)) << picks.size();
    app->MenusWindow().Get().mnuPlayListItemsClick(Menus::PlayListRandom);
    Controller().StopCommand();
    std::cout << "[ stress   ] " << picks.size() << " random picks from " << Entries
              << " entries in " << clock.elapsed() << " ms; longest event-loop stall "
              << probe.LongestMs() << " ms\n";
    RecordProperty("LongestStallMs", static_cast<int>(probe.LongestMs()));

    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_EQ(wrong, QStringList());
    // No pick is one of the ten before it, and the picks reach the whole list: its first
    // and its last tenth alike.
    for (qsizetype i = 1; i < picks.size(); ++i) {
        for (qsizetype back = 1; back <= RandomOrder::Slots && back <= i; ++back)
            EXPECT_NE(picks[i], picks[i - back]) << "pick " << i;
    }
    EXPECT_TRUE(std::any_of(picks.begin(), picks.end(), [](int p) { return p < Entries / 10; }));
    EXPECT_TRUE(
        std::any_of(picks.begin(), picks.end(), [](int p) { return p >= Entries - Entries / 10; }));
    EXPECT_LT(probe.LongestMs(), 1000);
}

} // namespace
} // namespace zel
