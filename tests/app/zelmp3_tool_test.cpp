// The zelmp3-tool program as scripts see it: its output bytes and exit statuses.

#include "app/toolcommand.h"

#include "base/filenames.h"

#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

const QString Tool = QStringLiteral(ZELMP3_TOOL_PATH);

int RunTool(const QStringList& args, QByteArray* output)
{
    return test::RunProgram(Tool, args, output);
}

// The arguments as the system's bytes, as a shell passes them.
int RunToolWithBytes(const QList<QByteArray>& args, QByteArray* output)
{
    return test::RunProgramWithBytes(FileNameBytes(Tool), args, output);
}

TEST(ZelMp3ToolTest, ReadsAndWritesARealSong)
{
    test::TempFolder folder;
    const QString song = folder.File(QStringLiteral("song.mp3"));
    ASSERT_TRUE(test::MakeMp3(song, 2.0, {QStringLiteral("-b"), QStringLiteral("128")}));

    QByteArray output;
    ASSERT_EQ(RunTool({QStringLiteral("tag"), song, QStringLiteral("--title"),
                       QString::fromUtf8("Caf\u00e9 \u2603"), QStringLiteral("--genre"),
                       QStringLiteral("8")},
                      &output),
              0)
        << output.toStdString();
    ASSERT_EQ(RunTool({QStringLiteral("info"), song}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("\nTitle=Caf\xc3\xa9 ?\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("\nGenre=8\nHasTag=true\n"));
    EXPECT_TRUE(output.contains("\nkbits=128\n"));
    EXPECT_TRUE(output.contains("\nHz=44100\n"));

    ASSERT_EQ(RunTool({QStringLiteral("details"), song}, &output), 0);
    EXPECT_TRUE(output.contains("\nBitRateText=128Kbit\n")) << output.toStdString();
    EXPECT_TRUE(output.contains(
        QStringLiteral("\nSizeText=%1 bytes\n").arg(QFileInfo(song).size()).toUtf8()));
}

// The program writes its lines as UTF-8 bytes itself; each name must come out as the
// escaped text encoded the usual way, whatever characters it holds.
TEST(ZelMp3ToolTest, NamesComeOutEscapedInUtf8)
{
    test::TempFolder folder;
    const QString names[] = {
        QStringLiteral("plain.mp3"),
        QString::fromUtf8("caf\u00e9 \u20ac.mp3"),        // two and three bytes
        QString::fromUtf8("\u65e5\u672c \U0001F3B5.mp3"), // and four, from a surrogate pair
        QStringLiteral("back\\slash\ttab\nline.mp3"),
    };
    for (const QString& name : names) {
        const QString song = test::WriteBytes(folder.File(name), QByteArray(300, 'x'));
        QByteArray output;
        EXPECT_EQ(RunTool({QStringLiteral("info"), song}, &output), 0) << output.toStdString();
        const QByteArray expected = "Path=" + EscapeToolValue(song).toUtf8() + '\n';
        EXPECT_TRUE(output.startsWith(expected)) << output.left(200).toStdString();
        EXPECT_TRUE(output.contains("\nFileName=" + EscapeToolValue(song).toUtf8() + '\n'));
    }

    // A name that is not UTF-8 is read and written by its bytes and printed with each
    // stray byte as \xNN; its look-alike is another file.
    struct Odd {
        QByteArray name;
        QByteArray printed;
    };
    const Odd odd[] = {
        {"caf\xE9 song.mp3", "caf\\xE9 song.mp3"},
        {"\x93quoted\x94.mp3", "\\x93quoted\\x94.mp3"},
        {"overlong \xC0\xAF.mp3", "overlong \\xC0\\xAF.mp3"},
        {"a\xE9\\\x80.mp3", "a\\xE9\\\\\\x80.mp3"},
    };
    for (const Odd& o : odd) {
        const QString song = folder.File(FileNameText(o.name));
        test::WriteBytes(song, QByteArray::fromHex("fffb9044") + QByteArray(2000, '\0'));
        QByteArray output;
        EXPECT_EQ(RunToolWithBytes({"tag", "--title", "T", FileNameBytes(song)}, &output), 0)
            << output.toStdString();
        output.clear();
        EXPECT_EQ(RunToolWithBytes({"info", FileNameBytes(song)}, &output), 0)
            << output.toStdString();
        EXPECT_TRUE(
            output.startsWith("Path=" + FileNameBytes(folder.Path()) + '/' + o.printed + '\n'))
            << output.left(200).toStdString();
        EXPECT_TRUE(output.contains("\nTitle=T\n")) << output.toStdString();
    }
    QByteArray output;
    EXPECT_EQ(RunToolWithBytes(
                  {"info", FileNameBytes(folder.File(FileNameText("caf\xE8 song.mp3")))}, &output),
              1);
    EXPECT_TRUE(output.contains("caf\\xE8 song.mp3: no such file")) << output.toStdString();
}

// A write that fails says why and leaves the file as it was. The file may not be
// written, or may not grow by the tag (a full disk; here a limit on the size of files,
// which the system reports in the same way).
TEST(ZelMp3ToolTest, AFailedWriteSaysWhyAndLeavesTheFile)
{
    test::TempFolder folder;
    test::OpenToEverybody(folder.Path());
    const QByteArray bytes = QByteArray::fromHex("fffb9044") + QByteArray(2000, '\0');
    const QStringList tag = {QStringLiteral("tag"), QStringLiteral("--title"), QStringLiteral("x")};
    struct Case {
        const char* fault;
        const char* reason;
    };
    for (const Case c : {Case{"read-only", "Permission denied"}, Case{"no room", "Disk full"}}) {
        SCOPED_TRACE(c.fault);
        const QString song = test::WriteBytes(folder.File(QStringLiteral("song.mp3")), bytes);
        QString program = Tool;
        QStringList args = QStringList{tag[0], song} + tag.mid(1);
        if (QByteArray(c.fault) == "read-only") {
            test::SetMode(song, 0444);
            // Root writes to read-only files, so the write runs as nobody there.
            if (geteuid() == 0) {
                args =
                    QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups"), Tool} +
                    args;
                program = QStringLiteral("setpriv");
            }
        } else {
            // Files may not grow past 1 KB: appending the tag to 2 KB fails, as on a disk
            // that has no room left, without the signal that would end the program.
            args =
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\""), Tool} +
                args;
            program = QStringLiteral("sh");
        }
        QByteArray output;
        EXPECT_EQ(test::RunProgram(program, args, &output), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(song.toUtf8() + ": cannot write the tag: " + c.reason))
            << output.toStdString();
        EXPECT_EQ(test::ReadBytes(song), bytes);
        QFile::remove(song);
    }
}

TEST(ZelMp3ToolTest, VersionAndUsage)
{
    QByteArray output;
    EXPECT_EQ(RunTool({QStringLiteral("--version")}, &output), 0);
    EXPECT_EQ(output, QStringLiteral("zelmp3-tool %1 Build [%2]\n")
                          .arg(QStringLiteral(ZELMP3_VERSION_TEXT))
                          .arg(ZELMP3_BUILD_NUMBER)
                          .toUtf8());
    EXPECT_EQ(RunTool({}, &output), 2);
    EXPECT_TRUE(output.contains("Usage: zelmp3-tool"));
}

} // namespace
} // namespace zel
