/*
 * Checks the word FileAttributeText gives for a path against real files whose mode bits are set
 * with chmod. The first test covers the mode bits, then a link, a folder, a pipe and paths that
 * name nothing. The second asks again from a child process running as another user and compares
 * the texts it reports back.
 */
#include "desktop/fileattributes.h"

#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

TEST(FileAttributeTextTest, ReadOnlyOnlyWhenNobodyMayWrite)
{
    test::TempFolder folder;
    struct Case {
        const char* name;
        mode_t mode;
        const char* text;
    };
    // One write bit for owner, group or others is enough for "Normal": 0446 has one only in its
    // last digit, 0200 only in its first, while 0444 and 0400 have none.
    const Case files[] = {
        {"normal.mp3", 0644, "Normal"},        {"read only.mp3", 0444, "Read Only"},
        {"owner only.mp3", 0400, "Read Only"}, {"others write.mp3", 0446, "Normal"},
        {"write only.mp3", 0200, "Normal"},    {".hidden.mp3", 0444, "Read Only"},
    };
    for (const Case& c : files) {
        const QString path = test::WriteBytes(folder.File(QString::fromUtf8(c.name)), "song");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        EXPECT_EQ(FileAttributeText(path), QString::fromUtf8(c.text)) << c.name;
    }

    // The relative target resolves within the link's own folder, and the answer is that of the
    // 0444 file it leads to.
    const QString linked = folder.File(QStringLiteral("link.mp3"));
    ASSERT_EQ(::symlink("read only.mp3", QFile::encodeName(linked).constData()), 0);
    EXPECT_EQ(FileAttributeText(linked), QStringLiteral("Read Only"));

    // Without any write bit, a folder or a pipe still reads "Normal".
    const QString locked = folder.File(QStringLiteral("locked folder"));
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    EXPECT_EQ(FileAttributeText(locked), QStringLiteral("Normal"));

    const QString pipe = folder.File(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0444), 0);
    EXPECT_EQ(FileAttributeText(pipe), QStringLiteral("Normal"));

    EXPECT_EQ(FileAttributeText(folder.File(QStringLiteral("gone.mp3"))), QStringLiteral("Normal"));
    EXPECT_EQ(FileAttributeText(QString()), QStringLiteral("Normal"));
}

// The word is about everybody's rights, not the asker's: the same for root and for a user
// who may write nothing of it.
TEST(FileAttributeTextTest, TheSameWhoeverAsks)
{
    test::TempFolder folder;
    const QString normal = test::WriteBytes(folder.File(QStringLiteral("normal.mp3")), "song");
    const QString readOnly = test::WriteBytes(folder.File(QStringLiteral("read only.mp3")), "song");
    ASSERT_EQ(::chmod(QFile::encodeName(normal).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    test::OpenToEverybody(folder.Path());

    const auto report = test::RunInLimitedChild(test::DropToNobody, [&] {
        test::ChildReport out;
        out.Add(QStringLiteral("normal"), FileAttributeText(normal));
        out.Add(QStringLiteral("readOnly"), FileAttributeText(readOnly));
        return out;
    });
    // Mode 0644 lets others only read, so a test of the child's own rights would give "Read Only"
    // here.
    EXPECT_EQ(report.Value(QStringLiteral("normal")), QStringLiteral("Normal"));
    EXPECT_EQ(report.Value(QStringLiteral("readOnly")), QStringLiteral("Read Only"));
}

} // namespace
} // namespace zel
