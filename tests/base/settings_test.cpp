/*
 * Checks reading and writing of the settings file, by single keys and by several at once. Each
 * test works on a file in its own temporary folder: it writes through the settings functions or
 * lays down exact bytes, then compares the values read back, the whole file, or both. Comparing
 * the whole file shows what reading a value cannot: line order, line endings, comments and byte
 * order marks. Failed writes are judged by what is on disk, as the tests get no result from the
 * write calls.
 */
#include "base/settings.h"

#include "base/filenames.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zel {
namespace {

const QString Section = QStringLiteral("VorbyMp3");

// The folder is declared before the file because the file's path is built from it when the members
// are initialised.
class SettingsTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    QString file = folder.File(QStringLiteral("Settings.Zel"));

    // Decodes the file as UTF-8, so tests with other bytes or byte order marks compare the raw
    // bytes instead.
    QString Text() const { return QString::fromUtf8(test::ReadBytes(file)); }
};

TEST_F(SettingsTest, FirstExitWritesSectionAndUpperCaseKeys)
{
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/music"), file);
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-500"), file);
    // The section keeps the case it was given while the keys are stored in upper case. A new file
    // gets plain line feeds.
    EXPECT_EQ(Text(), QStringLiteral("[VorbyMp3]\nMP3PATH=/music\nVOLUME=-500\n"));
}

TEST_F(SettingsTest, KeyFoundWhateverItsCase)
{
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/music"), file);
    for (const char* key : {"Mp3Path", "mp3path", "MP3PATH"})
        EXPECT_EQ(ReadSetting(Section, QString::fromLatin1(key), file), QStringLiteral("/music"))
            << key;
    // The section's name is matched without regard to case as well.
    EXPECT_EQ(ReadSetting(QStringLiteral("vorbymp3"), QStringLiteral("mp3path"), file),
              QStringLiteral("/music"));
}

// A music folder whose name is not UTF-8 is kept by its bytes, and comes back as the
// same folder; every other value is written as ever.
TEST_F(SettingsTest, AFolderThatIsNotUtf8KeepsItsBytes)
{
    // E9 followed by a space, and 93 and 94 with no lead byte before them, are not valid UTF-8.
    // The bytes must survive the way into a QString, out to the file and back.
    const QString folder = FileNameText("/music/caf\xE9 \x93old\x94");
    WriteSetting(Section, QStringLiteral("Mp3Path"), folder, file);
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-500"), file);
    // Compared as raw bytes, since decoding the file as UTF-8 would lose the very bytes in
    // question.
    EXPECT_TRUE(test::ReadBytes(file).contains("=/music/caf\xE9 \x93old\x94"));
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Mp3Path"), file), folder);
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Volume"), file), QStringLiteral("-500"));
}

TEST_F(SettingsTest, MissingFileSectionOrKeyReadsEmpty)
{
    // No file exists yet at this point; the two later reads have a file but lack the section or
    // the key.
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Volume"), file), QString());
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-5"), file);
    EXPECT_EQ(ReadSetting(QStringLiteral("Other"), QStringLiteral("Volume"), file), QString());
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("ShortCut"), file), QString());
}

TEST_F(SettingsTest, SecondWriteReplacesTheValueInPlace)
{
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/a"), file);
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-100"), file);
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/b"), file);
    // The lower-case key finds the stored VOLUME line, so its value changes and no second line
    // appears.
    WriteSetting(Section, QStringLiteral("volume"), QStringLiteral("-200"), file);
    EXPECT_EQ(Text(), QStringLiteral("[VorbyMp3]\nMP3PATH=/b\nVOLUME=-200\n"));
}

TEST_F(SettingsTest, LongValueReadsBackCutTo749Characters)
{
    // The cut is made on reading: of 800 characters 749 come back, while the file holds them all.
    const QString value(800, QLatin1Char('x'));
    WriteSetting(Section, QStringLiteral("Mp3Path"), value, file);
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Mp3Path"), file), value.left(749));
    EXPECT_TRUE(Text().contains(value)); // stored whole
}

TEST_F(SettingsTest, WriteIntoMissingFolderCreatesNothing)
{
    const QString missing = folder.File(QStringLiteral("Setting Files/Settings.Zel"));
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-5"), missing);
    // The write does not make the folder above the file, so the later read finds nothing either.
    EXPECT_FALSE(QDir(folder.File(QStringLiteral("Setting Files"))).exists());
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Volume"), missing), QString());
}

// A settings file that is a pipe would stop the player's load until something writes to
// it, and one that leads to an endless device would fill the memory: neither is opened.
TEST_F(SettingsTest, APipeOrADeviceInTheSettingsPlaceIsNeverOpened)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    const QString device = folder.File(QStringLiteral("Device.Zel"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    // The calls run in a child process, so an open that blocks on the pipe would hold up the child
    // and not the test program itself.
    const test::ChildReport report = test::RunInChild(
        [&] {
            test::ChildReport out;
            for (const QString& path : {file, device}) {
                out.Add(QStringLiteral("read"),
                        ReadSetting(Section, QStringLiteral("Volume"), path));
                WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-5"), path);
            }
            return out;
        },
        5000);
    // One empty value for each path; a shorter list would mean the child did not get through both.
    EXPECT_EQ(report.Values(QStringLiteral("read")), (QStringList{QString(), QString()}));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // left as it was
    // The write neither followed the link nor put a regular file in its place.
    EXPECT_EQ(QFileInfo(device).symLinkTarget(), QStringLiteral("/dev/zero"));
}

// The file's byte order mark stays, as one however many an editor left, and the values
// read the same before a write and after it.
TEST_F(SettingsTest, ByteOrderMarksReadTheSameAfterAWrite)
{
    // The three bytes of the UTF-8 byte order mark.
    const QByteArray mark = "\xEF\xBB\xBF";
    struct Case {
        QByteArray before;
        QString path;
        QByteArray after;
    };
    // One mark stays one and three become one. All of them must be skipped on reading, or the
    // first section's header would not be recognised and its values would read empty.
    const Case cases[] = {
        {mark + "[VorbyMp3]\nMP3PATH=/a\n", QStringLiteral("/a"),
         mark + "[VorbyMp3]\nMP3PATH=/a\nVOLUME=-5\n"},
        {mark + mark + mark + "[VorbyMp3]\nMP3PATH=/a\n", QStringLiteral("/a"),
         mark + "[VorbyMp3]\nMP3PATH=/a\nVOLUME=-5\n"},
    };
    for (const Case& c : cases) {
        test::WriteBytes(file, c.before);
        EXPECT_EQ(ReadSetting(Section, QStringLiteral("Mp3Path"), file), c.path);
        WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-5"), file);
        EXPECT_EQ(test::ReadBytes(file), c.after);
        EXPECT_EQ(ReadSetting(Section, QStringLiteral("Mp3Path"), file), c.path);
        EXPECT_EQ(ReadSetting(Section, QStringLiteral("Volume"), file), QStringLiteral("-5"));
    }
}

TEST_F(SettingsTest, LineBreaksAreRefusedSoNoKeyCanBeInjected)
{
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/a"), file);
    const QString before = Text();
    // Stored as given, this value would add a VOLUME line of its own. The next three calls try a
    // carriage return in the value, then a line feed in the key and in the section.
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/b\nVOLUME=-9"), file);
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/b\r[Other]"), file);
    WriteSetting(Section, QStringLiteral("Vol\nume"), QStringLiteral("1"), file);
    WriteSetting(QStringLiteral("Vorby\nMp3"), QStringLiteral("Volume"), QStringLiteral("1"), file);
    // A refused write is refused whole: the path stays /a and is not cut to /b at the break.
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Volume"), file), QString());
}

TEST_F(SettingsTest, HandWrittenFileIsReadAndKeptIntact)
{
    // Has what a hand may leave: CRLF endings, spaces inside the brackets and around keys and
    // values, two kinds of comment, and a last line without a line break.
    const QByteArray original = "; written by hand\r\n"
                                "[Other]\r\n"
                                "Volume = 7\r\n"
                                "\r\n"
                                "[ vorbymp3 ]\r\n"
                                "# a comment\r\n"
                                "  mp3path  =  /my music  \r\n"
                                ";volume=-1\r\n"
                                "\r\n"
                                "[Last]\r\n"
                                "key=value";
    test::WriteBytes(file, original);
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Mp3Path"), file), QStringLiteral("/my music"));
    // The section's only volume line is commented out, and the 7 under [Other] must not stand in
    // for it.
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Volume"), file), QString());
    EXPECT_EQ(ReadSetting(QStringLiteral("Other"), QStringLiteral("volume"), file),
              QStringLiteral("7"));
    EXPECT_EQ(ReadSetting(QStringLiteral("Last"), QStringLiteral("key"), file),
              QStringLiteral("value"));

    // A new key goes after the section's last line that is not blank, here the commented volume,
    // so the blank line before [Last] stays. An existing key has its line rewritten in place,
    // without its old spacing. A new section first completes the unfinished last line, then adds a
    // blank line and its header. Every added line ends in CRLF like the rest.
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-500"), file);
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/new"), file);
    WriteSetting(QStringLiteral("Fresh"), QStringLiteral("a"), QStringLiteral("1"), file);
    EXPECT_EQ(Text(), QStringLiteral("; written by hand\r\n"
                                     "[Other]\r\n"
                                     "Volume = 7\r\n"
                                     "\r\n"
                                     "[ vorbymp3 ]\r\n"
                                     "# a comment\r\n"
                                     "MP3PATH=/new\r\n"
                                     ";volume=-1\r\n"
                                     "VOLUME=-500\r\n"
                                     "\r\n"
                                     "[Last]\r\n"
                                     "key=value\r\n"
                                     "\r\n"
                                     "[Fresh]\r\n"
                                     "A=1\r\n"));
}

TEST_F(SettingsTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    WriteSetting(Section, QStringLiteral("Mp3Path"), QStringLiteral("/a"), file);
    WriteSetting(Section, QStringLiteral("Volume"), QStringLiteral("-5"), file);
    // Hidden files are asked for because QDir otherwise leaves out names that begin with a dot,
    // and a leftover could have one.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Settings.Zel")});
}

// The exit's keys go in one write, each as a write of its own would store it; a key that
// cannot be stored is left out alone.
TEST_F(SettingsTest, SeveralKeysGoInOneWrite)
{
    struct Case {
        const char* name;
        QByteArray before;
        std::vector<std::pair<QString, QString>> values;
        QByteArray after;
    };
    // In the second case VOLUME keeps its place ahead of TOOLTIPDATA, and MP3PATH lands before the
    // blank line that ends the section. In the third the bad path leaves /a standing while the
    // volume is still stored. In the last nothing can be stored, so the file does not even gain a
    // final line break.
    const Case cases[] = {
        {"a new file",
         "",
         {{"Mp3Path", "/m"}, {"Volume", "-5"}, {"ShortCut", "1"}},
         "[VorbyMp3]\nMP3PATH=/m\nVOLUME=-5\nSHORTCUT=1\n"},
        {"replaced in place, added at the section's end",
         "[VorbyMp3]\nVOLUME=-1\nTOOLTIPDATA=1\n\n[Other]\nx=1\n",
         {{"Mp3Path", "/m"}, {"Volume", "-5"}},
         "[VorbyMp3]\nVOLUME=-5\nTOOLTIPDATA=1\nMP3PATH=/m\n\n[Other]\nx=1\n"},
        {"a value with a line break left out",
         "[VorbyMp3]\nMP3PATH=/a\n",
         {{"Mp3Path", "/b\nVOLUME=-9"}, {"Volume", "-5"}},
         "[VorbyMp3]\nMP3PATH=/a\nVOLUME=-5\n"},
        {"nothing to store",
         "[VorbyMp3]\nMP3PATH=/a",
         {{"Vol\nume", "1"}},
         "[VorbyMp3]\nMP3PATH=/a"},
    };
    for (const Case& c : cases) {
        // Each case starts without the previous one's file; an empty "before" means no file at
        // all, not an empty one.
        QFile::remove(file);
        if (!c.before.isEmpty())
            test::WriteBytes(file, c.before);
        WriteSettings(Section, c.values, file);
        EXPECT_EQ(test::ReadBytes(file), c.after) << c.name;
    }
}

TEST_F(SettingsTest, UnicodeValuesRoundTrip)
{
    // Letters outside ASCII and a symbol must come back unchanged through the file's encoding.
    const QString path = QStringLiteral("/Müsik/Ñandú ♫");
    WriteSetting(Section, QStringLiteral("Mp3Path"), path, file);
    EXPECT_EQ(ReadSetting(Section, QStringLiteral("Mp3Path"), file), path);
}

} // namespace
} // namespace zel
