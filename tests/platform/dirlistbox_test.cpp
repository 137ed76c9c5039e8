/*
 * Takes one folder list through a connected session on a real temporary folder tree: opening a
 * folder, opening it again, going down by double-click and up by the Return key, then a failed
 * open. The steps share the list and its signal counter, so each expected path and count depends
 * on the steps before it.
 */
#include "platform/dirlistbox.h"
#include "platform/error.h"

#include "support/fixtures.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zel {
namespace {

QStringList Lines(const ListBox& list)
{
    QStringList lines;
    for (int i = 0; i < list.ListCount(); ++i)
        lines << list.List(i);
    return lines;
}

TEST(DirListBoxTest, ShowsTheWayDownAndTheFoldersBelow)
{
    test::TempFolder top;
    for (const char* name : {"music/b", "music/A", "music/.hidden", "music/c/deeper"})
        ASSERT_TRUE(QDir().mkpath(top.File(QString::fromLatin1(name))));
    test::WriteBytes(top.File(QStringLiteral("music/file.mp3")), "x");
    const QString music = top.File(QStringLiteral("music"));

    DirListBox dir;
    QSignalSpy changes(&dir, &DirListBox::Change);
    dir.SetPath(music + QStringLiteral("/"));
    EXPECT_EQ(dir.Path(), music);
    EXPECT_EQ(changes.count(), 1);
    const int depth = static_cast<int>(music.count(QLatin1Char('/')));
    const QStringList lines = Lines(dir);
    ASSERT_EQ(lines.size(), depth + 1 + 3);
    EXPECT_EQ(lines[0], QStringLiteral("/"));
    EXPECT_EQ(lines[depth], QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("music"));
    const QString inner((depth + 1) * 2, QLatin1Char(' '));
    EXPECT_EQ(lines.mid(depth + 1), (QStringList{inner + "A", inner + "b", inner + "c"}));
    EXPECT_EQ(dir.ListIndex(), depth); // the current folder
    EXPECT_EQ(dir.FolderAt(depth + 3), music + QStringLiteral("/c"));
    EXPECT_EQ(dir.FolderAt(0), QStringLiteral("/"));
    EXPECT_EQ(dir.FolderAt(lines.size()), QString());

    dir.SetPath(music); // the same folder: no change
    EXPECT_EQ(changes.count(), 1);

    // A double-click opens the line's folder, and its parent line leads back up.
    dir.SetListIndex(depth + 3);
    emit dir.DblClick();
    EXPECT_EQ(dir.Path(), music + QStringLiteral("/c"));
    EXPECT_EQ(Lines(dir).last().trimmed(), QStringLiteral("deeper"));
    // The lines above an opened folder keep their index, so "music" is still at depth while "c"
    // now sits one below it.
    dir.SetListIndex(depth);
    QTest::keyClick(&dir, Qt::Key_Return);
    EXPECT_EQ(dir.Path(), music);
    // One for the first open, one for going down, one for coming back.
    EXPECT_EQ(changes.count(), 3);

    try {
        dir.SetPath(top.File(QStringLiteral("gone")));
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const Error& error) {
        EXPECT_EQ(error.Number(), ErrorNumber::PathNotFound);
    }
    EXPECT_EQ(dir.Path(), music);
    dir.SetPath(QStringLiteral("/"));
    EXPECT_EQ(dir.FolderAt(1).count(QLatin1Char('/')), 1); // "/x", never "//x"
}

} // namespace
} // namespace zel
