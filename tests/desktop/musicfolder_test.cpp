// The folder a start shows while no music folder is stored.

#include "desktop/musicfolder.h"

#include "support/fixtures.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zel {
namespace {

const QString Songs = QStringLiteral("*.mp3;*.wav;*.wma");

TEST(FirstStartFolderTest, TheWorkingFolderWithSongsElseTheMusicFolderWithSongs)
{
    test::TempFolder base;
    const QString working = base.File(QStringLiteral("home"));
    const QString music = base.File(QStringLiteral("home/Music"));
    struct Case {
        const char* what;
        QStringList workingFiles; // names in the working folder
        QStringList musicFiles;   // in the Music folder; none: it does not exist
        QString expected;
    };
    const Case cases[] = {
        {"songs where it starts", {"a.mp3"}, {"b.mp3"}, working},
        {"a start from the menu, in the home folder", {"notes.txt"}, {"b.WMA"}, music},
        {"only other files and hidden songs where it starts",
         {"notes.txt", ".hidden.mp3"},
         {"song.wav"},
         music},
        {"no songs anywhere", {"notes.txt"}, {"cover.jpg"}, working},
        {"no Music folder", {}, {}, working},
    };
    for (const Case& c : cases) {
        QDir(base.Path()).removeRecursively();
        QDir().mkpath(working);
        for (const QString& name : c.workingFiles)
            test::WriteBytes(working + QLatin1Char('/') + name, "x");
        if (!c.musicFiles.isEmpty())
            QDir().mkpath(music);
        for (const QString& name : c.musicFiles)
            test::WriteBytes(music + QLatin1Char('/') + name, "x");
        EXPECT_EQ(FirstStartFolder(working, music, Songs), c.expected) << c.what;
    }
    // A folder whose name merely ends like a song is no song.
    QDir().mkpath(working + QStringLiteral("/album.mp3"));
    QDir().mkpath(music);
    test::WriteBytes(music + QStringLiteral("/b.mp3"), "x");
    EXPECT_EQ(FirstStartFolder(working, music, Songs), music);
}

} // namespace
} // namespace zel
