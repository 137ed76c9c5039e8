// The readers run on every mouse move over the song list and on every assignment in the
// name tools' loops, so what they read is part of their contract. Each test proves it
// twice: MusicFile's access log gives the exact ranges, and the kernel's count of bytes
// this process has read (/proc/self/io) shows that nothing went around MusicFile.

#include "metadata/mp3details.h"
#include "metadata/mp3info.h"

#include "metadata/mp3bytes.h"
#include "metadata/musicfile.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

void PrintTo(const FileAccessLog::Range& range, std::ostream* out)
{
    *out << "[" << range.offset << " +" << range.length << "]";
}

namespace {

using test::Bytes;
using test::Cbr128;
using test::Count;
using test::Frames;
using test::Tag;
using test::XingSong;

using Ranges = std::vector<FileAccessLog::Range>;

// The bytes this process has read through system calls so far.
qint64 BytesReadByProcess()
{
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    const QByteArray io(text, got);
    const qsizetype at = io.indexOf("rchar: ");
    return at < 0 ? -1 : io.mid(at + 7, io.indexOf('\n', at) - at - 7).toLongLong();
}

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// Generous room for reading /proc/self/io itself.
constexpr qint64 CounterSlack = 2048;

constexpr qint64 BigSize = qint64(256) * 1024 * 1024;

class IoLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(BytesReadByProcess(), 0) << "/proc/self/io is needed to count reads";
        // Let every lazily loaded part of Qt and the C library do its first reads now.
        const QString warm = test::WriteBytes(folder.File(QStringLiteral("warm.mp3")), Frames(2));
        Mp3Info info;
        info.SetFileName(warm);
        Mp3Details details;
        GetMp3Details(warm, details, SilentSink());
    }

    // A sparse file of `size` bytes with the pieces written at their offsets.
    QString Sparse(const QString& name, qint64 size,
                   std::initializer_list<std::pair<qint64, QByteArray>> pieces)
    {
        const QString path = folder.File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_TRUE(file.resize(size));
        for (const auto& [offset, bytes] : pieces) {
            file.seek(offset);
            file.write(bytes);
        }
        return path;
    }

    test::TempFolder folder;
};

// The first 4096 bytes, the ID3v2 tag's size and 4096 bytes behind it, the last 128, and
// for a song without a frame count 4096 bytes halfway through its audio: through one
// open, whatever the size of the song or of its cover art.
TEST_F(IoLimitsTest, FileNameReadsTheFrontTheFramesBehindTheTagsAndTheTail)
{
    const qint64 tagSize = 800 * 1024;
    const QByteArray tag =
        test::Id3v2(3, test::TextFrame("APIC", QByteArray(tagSize - 30, 'p')), 20);
    // Where the audio's middle is, less its ID3v1 tag.
    const auto middle = [](qint64 audioAt) { return audioAt + (BigSize - 128 - audioAt) / 2; };
    // A count a song of this size can hold, at 128 kbit/s.
    constexpr quint32 Count = 600000;
    struct Case {
        const char* name;
        std::initializer_list<std::pair<qint64, QByteArray>> pieces;
        Ranges reads;
    };
    const Case cases[] = {
        {"no ID3v2",
         {{0, Frames(2)}, {middle(0), Frames(3)}, {BigSize - 128, Tag({.title = "Big"})}},
         {{0, 4096}, {BigSize - 128, 128}, {middle(0), 4096}}},
        {"an ID3v2 tag with 800 KB of cover art",
         {{0, tag},
          {tag.size(), Frames(2)},
          {middle(tag.size()), Frames(3)},
          {BigSize - 128, Tag({.title = "Big"})}},
         {{0, 4096}, {tag.size(), 4096}, {BigSize - 128, 128}, {middle(tag.size()), 4096}}},
        {"a counted first frame across the first 4096 bytes",
         {{4090, XingSong(Count, 2, "Info")}, {BigSize - 128, Tag({.title = "Big"})}},
         {{0, 4096}, {4090, 4096}, {BigSize - 128, 128}}},
    };
    for (const Case& c : cases) {
        const QString path = Sparse(QStringLiteral("big.mp3"), BigSize, c.pieces);
        FileAccessLog log;
        const qint64 before = BytesReadByProcess();
        Mp3Info info;
        {
            ScopedFileAccessLog watch(log);
            info.SetFileName(path);
        }
        const qint64 read = BytesReadByProcess() - before;
        EXPECT_EQ(info.Title(), QStringLiteral("Big")) << c.name;
        EXPECT_EQ(info.kbits(), 128) << c.name;
        EXPECT_EQ(log.opens, 1) << c.name;
        EXPECT_EQ(log.closes, 1) << c.name;
        EXPECT_EQ(log.reads, c.reads) << c.name;
        EXPECT_LE(read, log.BytesRead() + CounterSlack) << c.name;
    }
}

TEST_F(IoLimitsTest, ASmallFileIsReadOnce)
{
    const QString path = test::WriteBytes(folder.File(QStringLiteral("small.mp3")),
                                          Frames(7) + Tag({.title = "Small"}));
    FileAccessLog log;
    Mp3Info info;
    {
        ScopedFileAccessLog watch(log);
        info.SetFileName(path);
    }
    EXPECT_EQ(info.Title(), QStringLiteral("Small"));
    EXPECT_EQ(info.kbits(), 128);
    EXPECT_EQ(log.reads, (Ranges{{0, 7 * 417 + 128}}));
}

TEST_F(IoLimitsTest, TagOperationsTouchOnlyTheTagsBytes)
{
    const QString path = Sparse(QStringLiteral("tagged.mp3"), BigSize,
                                {{0, Frames(2)}, {BigSize - 128, Tag({.title = "Old"})}});
    Mp3Info info;
    info.SetFileName(path);
    info.SetTitle(QStringLiteral("New"));

    FileAccessLog log;
    const qint64 before = BytesReadByProcess();
    {
        ScopedFileAccessLog watch(log);
        EXPECT_TRUE(info.HasTag());
        EXPECT_TRUE(info.WriteTag());
        EXPECT_TRUE(info.ClearTag());
    }
    // The write keeps the old tag's bytes for its journal; the clear looks at the song's
    // first bytes and at the frames before the tag, to know whether a blanked tag there
    // would be found again. Here the bytes before it are no frames: it is cut off.
    EXPECT_LE(BytesReadByProcess() - before, 9 + 3 * 128 + 32 + 4096 + 8192 + CounterSlack);
    EXPECT_EQ(log.opens, 3);
    EXPECT_EQ(log.closes, 3);
    for (const FileAccessLog::Range& range : log.reads)
        EXPECT_TRUE(range.offset + range.length <= 4096 || range.offset >= BigSize - 128 - 8192)
            << range.offset;
    EXPECT_EQ(log.writes, (Ranges{{BigSize - 128, 128}}));
    EXPECT_EQ(QFileInfo(path).size(), BigSize - 128);

    // An untagged song whose end is audio gets the tag after it: one look at the end
    // tells that it is no blanked tag.
    const QString untagged =
        Sparse(QStringLiteral("untagged.mp3"), BigSize, {{0, Frames(2)}, {BigSize - 64, "x"}});
    info.SetFileName(untagged);
    FileAccessLog append;
    {
        ScopedFileAccessLog watch(append);
        EXPECT_TRUE(info.WriteTag());
    }
    EXPECT_EQ(append.reads, (Ranges{{BigSize - 128, 3}, {BigSize - 128, 128}}));
    EXPECT_EQ(append.writes, (Ranges{{BigSize, 128}}));
}

TEST_F(IoLimitsTest, DetailsReadWhatTheFileNameAssignmentReads)
{
    const QByteArray tag = test::Id3v2(4, test::TextFrame("APIC", QByteArray(50000, 'p'), 4));
    const QString path = Sparse(QStringLiteral("details.mp3"), BigSize,
                                {{0, tag}, {tag.size(), XingSong(600000, 2)}});
    FileAccessLog log;
    const qint64 before = BytesReadByProcess();
    Mp3Details details;
    {
        ScopedFileAccessLog watch(log);
        GetMp3Details(path, details, SilentSink());
    }
    EXPECT_LE(BytesReadByProcess() - before, 2 * 4096 + 128 + CounterSlack);
    EXPECT_EQ(details.LengthText, QStringLiteral("15673 seconds"));
    EXPECT_EQ(log.opens, 1);
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.reads, (Ranges{{0, 4096}, {tag.size(), 4096}, {BigSize - 128, 128}}));
}

// A song whose rate varies and that counts no frames has each frame's header read, four
// bytes and none of the sound; one of nothing but noise costs its first 64 KiB and a few
// windows past them, however large it is.
TEST_F(IoLimitsTest, FrameWalksAndSearchesReadOnlyWhatTheyNeed)
{
    const QByteArray rate64 = QByteArray::fromHex("fffb5044");  // 208 bytes
    const QByteArray rate320 = QByteArray::fromHex("fffbe044"); // 1044 bytes
    QByteArray varying;
    for (int i = 0; i < 2000; ++i)
        varying += i % 3 ? Frames(1, rate64, 208) : Frames(1, rate320, 1044);
    const QString walked = test::WriteBytes(folder.File(QStringLiteral("walked.mp3")), varying);
    const QString noise = Sparse(QStringLiteral("noise.mp3"), BigSize, {{BigSize - 10, "x"}});
    // 70 KB of junk between the tag and the audio: past the first 64 KiB.
    const QByteArray tag = test::Id3v2(3, test::TextFrame("TIT2", "Junk"));
    const QString junk =
        test::WriteBytes(folder.File(QStringLiteral("junk.mp3")),
                         tag + QByteArray(70000, 'j') + test::CbrSong(2000000, XingSong(4795, 0)));
    struct Case {
        const char* name;
        QString path;
        qint32 seconds;
        qsizetype mostChunks; // reads of more than a header
        qint64 mostBytes;
    };
    const Case cases[] = {
        {"varying rates, no count", walked, 52, 2, 2 * 4096 + 4 * 2000},
        {"256 MB without a frame", noise, 0, 32, 32 * 4096},
        {"70 KB of junk before the first frame", junk, 125, 32, 32 * 4096},
    };
    for (const Case& c : cases) {
        FileAccessLog log;
        const qint64 before = BytesReadByProcess();
        Mp3Info info;
        {
            ScopedFileAccessLog watch(log);
            info.SetFileName(c.path);
        }
        const qint64 read = BytesReadByProcess() - before;
        EXPECT_EQ(info.Seconds(), c.seconds) << c.name;
        qsizetype chunks = 0;
        for (const FileAccessLog::Range& range : log.reads)
            chunks += range.length > 4 && range.length != 128;
        EXPECT_LE(chunks, c.mostChunks) << c.name;
        EXPECT_LE(log.BytesRead(), c.mostBytes) << c.name;
        EXPECT_LE(read, log.BytesRead() + CounterSlack) << c.name;
        EXPECT_EQ(log.opens, 1) << c.name;
        EXPECT_EQ(log.closes, 1) << c.name;
    }
}

TEST_F(IoLimitsTest, EveryFileIsClosedOnEveryPath)
{
    const QString pipe = folder.File(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QByteArray inputs[] = {
        QByteArray(),
        Bytes(5),
        Bytes(100, {{0, Cbr128}}),
        Bytes(127, {{0, "TAG"}}),
        Frames(5) + Tag({.marker = "tag"}),
        Frames(5) + QByteArray(128, '\0'),
        Bytes(2000) + QByteArray("TAG") + QByteArray(125, '\0'),
        Bytes(2000) + QByteArray("TAG") + QByteArray(125, char(0xFF)),
        Bytes(4999, {}) + Frames(3),
        test::Id3v2(3, test::TextFrame("TIT2", "x"), 100) + Frames(3),
        Bytes(4050, {}) + XingSong(8000, 2),
    };
    QStringList paths = {pipe, folder.Path(), folder.File(QStringLiteral("missing.mp3"))};
    for (qsizetype i = 0; i < qsizetype(std::size(inputs)); ++i)
        paths << test::WriteBytes(folder.File(QStringLiteral("in%1.mp3").arg(i)), inputs[i]);

    const int descriptors = OpenDescriptors();
    FileAccessLog log;
    {
        ScopedFileAccessLog watch(log);
        for (const QString& path : paths) {
            Mp3Info info;
            info.SetFileName(path);
            info.HasTag();
            info.WriteTag();
            info.ClearTag();
            Mp3Details details;
            GetMp3Details(path, details, SilentSink());
        }
    }
    EXPECT_GT(log.opens, 0);
    EXPECT_EQ(log.opens, log.closes);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

} // namespace
} // namespace zel
