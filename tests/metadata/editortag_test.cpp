/*
 * These tests put small MP3 files into a temporary folder and check how the 128-byte tag at their
 * end is read, formatted, overwritten, appended and cut, comparing whole files so that a stray
 * change to the audio shows. Reading yields an optional tag, the writers return a TagChange when
 * the disk holds what they expect or not, and system errors arrive as thrown Error objects. The
 * tests about rights and full disks do their writes under another user and pass findings back as
 * text, where an empty report means success. The last two tests follow EditorTagEdits, which
 * remembers the fields shown and derives from them what goes into ID3v2.
 */
#include "metadata/editortag.h"

#include "metadata/cp1252.h"
#include "metadata/id3v2tag.h"
#include "metadata/mp3bytes.h"
#include "metadata/musicfile.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace zel {

// Lets failures show a tag's fields.
void PrintTo(const EditorTag& tag, std::ostream* out)
{
    *out << '{' << tag.Title.toStdString() << '|' << tag.Artist.toStdString() << '|'
         << tag.Album.toStdString() << '|' << tag.Year.toStdString() << '|'
         << tag.Comment.toStdString() << '|' << int(tag.Genre) << '}';
}

namespace {

using test::Bytes;
using test::Cbr128;
using test::Tag;
using test::TagFields;

// googletest builds a new fixture object for each test, so the folder starts empty each time and
// tests can reuse a name such as song.mp3 without seeing another's file. Within one test, writing
// the same name again replaces the contents, which the case loops rely on.
class EditorTagTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        return test::WriteBytes(folder.File(name), bytes);
    }

    // A few hundred bytes of audio: a frame header, then a pattern that shows any shift.
    static QByteArray Audio(qsizetype size = 1000)
    {
        QByteArray bytes = Bytes(size, {{0, Cbr128}});
        // Neighbouring bytes differ by 7, so the pattern can't spell a tag marker by chance. As 7
        // is odd, the values repeat only after 256 bytes: audio moved by 128 bytes, a tag's
        // length, would differ from the original.
        for (qsizetype i = 4; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7);
        return bytes;
    }

    static QByteArray SomeTag()
    {
        return Tag({.title = "Song", .artist = "Band", .year = "2001", .genre = 17});
    }

    test::TempFolder folder;
};

// The order of the two steps matters. Trimming comes first and sees only outer spaces; the cut at
// the first zero follows. Spaces that stand before a zero are therefore not at the end when
// trimming happens, and they survive.
TEST_F(EditorTagTest, ReadingTrimsSpacesThenCutsAtTheFirstZero)
{
    struct Case {
        const char* name;
        QByteArray tail;
        EditorTag expected;
    };
    // The zeros fill the title field behind "Song  ", leaving no room for padding spaces. Trimming
    // then finds a zero at the end and removes nothing, and the cut leaves the six characters
    // "Song  ".
    const QByteArray zeros(26, '\0');
    const Case cases[] = {
        {"space padding",
         Tag({.title = "Song", .artist = "Band", .genre = 8}),
         {.Title = "Song", .Artist = "Band", .Genre = 8}},
        {"leading spaces go",
         Tag({.title = "   Song", .year = " 99"}),
         {.Title = "Song", .Year = "99"}},
        {"zero padding",
         Tag({.title = "Song", .album = "Disc", .pad = '\0'}),
         {.Title = "Song", .Album = "Disc", .Year = "", .Genre = 255}},
        {"spaces before zeros stay",
         Tag({.title = QByteArray("Song  ") + zeros}),
         {.Title = "Song  "}},
        {"text after a zero is dropped",
         Tag({.comment = QByteArray("one\0two", 7)}),
         {.Comment = "one"}},
        {"lower-case marker", Tag({.title = "Quiet", .marker = "tag"}), {.Title = "Quiet"}},
        {"mixed-case marker", Tag({.title = "Mixed", .marker = "tAg"}), {.Title = "Mixed"}},
        {"Windows-1252 text",
         Tag({.title = "Caf\xE9 \x80", .genre = 148}),
         {.Title = QString::fromUtf8("Café €"), .Genre = 148}},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("song.mp3"), Audio() + c.tail);
        const std::optional<EditorTag> tag = ReadEditorTag(path);
        // A missing tag ends the test here, because the next line dereferences the optional.
        ASSERT_TRUE(tag) << c.name;
        EXPECT_EQ(*tag, c.expected) << c.name;
    }
}

// A tag counts only when the file has at least 128 bytes and its last 128 begin with the marker.
// Files that can't be read as a song, such as a missing one or a folder, give an empty optional
// too instead of an error.
TEST_F(EditorTagTest, FilesWithoutATagGiveNothing)
{
    // The smallest file that has a tag: 128 bytes and no audio. It is the counterpart of the
    // 127-byte case below.
    const QString tagOnly = Write(QStringLiteral("tag only.mp3"), SomeTag());
    EXPECT_TRUE(ReadEditorTag(tagOnly));

    // In the "one byte off" case the added "x" moves the last 128 bytes on by one, so they start
    // with "AG" instead of "TAG".
    const std::pair<const char*, QString> cases[] = {
        {"no marker", Write(QStringLiteral("plain.mp3"), Audio())},
        {"127 bytes", Write(QStringLiteral("short.mp3"), SomeTag().mid(1))},
        {"marker one byte off", Write(QStringLiteral("off.mp3"), Audio() + SomeTag() + "x")},
        {"empty file", Write(QStringLiteral("empty.mp3"), QByteArray())},
        {"missing file", folder.File(QStringLiteral("missing.mp3"))},
        {"folder", folder.Path()},
        {"empty path", QString()},
    };
    for (const auto& [name, path] : cases)
        EXPECT_FALSE(ReadEditorTag(path)) << name;
}

TEST_F(EditorTagTest, ReadingTakesOnlyTheLast128Bytes)
{
    // With 50000 bytes of audio the tag starts at offset 50000, which is the one range the log may
    // show.
    const QString path = Write(QStringLiteral("song.mp3"), Audio(50000) + SomeTag());
    FileAccessLog log;
    {
        // The log records while this scope lives. It ends before the checks, so they see the
        // finished counts, the close included.
        const ScopedFileAccessLog scope(log);
        ASSERT_TRUE(ReadEditorTag(path));
    }
    EXPECT_EQ(log.opens, 1);
    EXPECT_EQ(log.closes, 1);
    ASSERT_EQ(log.reads.size(), 1u);
    EXPECT_EQ(log.reads[0], (FileAccessLog::Range{50000, 128}));
}

// Title, artist, album and comment take 30 bytes and the year 4. Longer text loses its end and
// shorter text is filled with spaces: the year "19999" is stored as "1999", and 31 letters of
// comment as 30.
TEST_F(EditorTagTest, SavedBytesArePaddedWithSpacesAndCut)
{
    struct Case {
        const char* name;
        EditorTag tag;
        QByteArray expected;
    };
    // A default EditorTag must give the same bytes as a default test tag. In the last case é and €
    // have Windows-1252 bytes, E9 and 80, while Ω has none and becomes a question mark.
    const Case cases[] = {
        {"all fields",
         {.Title = "Song",
          .Artist = "Band",
          .Album = "Disc",
          .Year = "1999",
          .Comment = "Hi",
          .Genre = 8},
         Tag({.title = "Song",
              .artist = "Band",
              .album = "Disc",
              .year = "1999",
              .comment = "Hi",
              .genre = 8})},
        {"empty fields, no genre", {}, Tag({})},
        {"cut to the widths",
         {.Title = QString(40, QLatin1Char('t')),
          .Year = "19999",
          .Comment = QString(31, QLatin1Char('c'))},
         Tag({.title = QByteArray(30, 't'), .year = "1999", .comment = QByteArray(30, 'c')})},
        {"Windows-1252, and ? for what it lacks",
         {.Title = QString::fromUtf8("Café € Ω"), .Genre = 0},
         Tag({.title = "Caf\xE9 \x80 ?", .genre = 0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorTagBytes(c.tag), c.expected) << c.name;
}

TEST_F(EditorTagTest, TheEmptyTagOfAdd)
{
    // 3 marker bytes, 124 zeros and the genre byte 255 make 128. The fields hold zeros here,
    // unlike the space padding of a saved tag.
    EXPECT_EQ(EmptyTagBytes(), QByteArray("TAG") + QByteArray(124, '\0') + QByteArray(1, '\xFF'));
}

// Overwriting replaces the last 128 bytes, appending adds 128 and cutting removes 128. Comparing
// the complete contents proves that the bytes before the tag keep both their values and their
// places.
TEST_F(EditorTagTest, WritersChangeOnlyTheTag)
{
    const QByteArray audio = Audio();
    const QByteArray newTag = Tag({.title = "New", .genre = 3});

    const QString tagged = Write(QStringLiteral("tagged.mp3"), audio + SomeTag());
    EXPECT_EQ(OverwriteTag(tagged, newTag), TagChange::Done);
    EXPECT_EQ(test::ReadBytes(tagged), audio + newTag);

    // A lower-case marker is accepted as an existing tag, so the save replaces it instead of
    // reporting a changed file. Afterwards the marker is the upper-case one of the new tag.
    const QString lowerCase = Write(QStringLiteral("lower.mp3"), audio + Tag({.marker = "tag"}));
    EXPECT_EQ(OverwriteTag(lowerCase, newTag), TagChange::Done);
    EXPECT_EQ(test::ReadBytes(lowerCase), audio + newTag);

    const QString plain = Write(QStringLiteral("plain.mp3"), audio);
    EXPECT_EQ(AppendTag(plain, EmptyTagBytes()), TagChange::Done);
    EXPECT_EQ(test::ReadBytes(plain), audio + EmptyTagBytes());

    // Shorter than a tag: the whole file is audio.
    const QString tiny = Write(QStringLiteral("tiny.mp3"), "TAG");
    EXPECT_EQ(AppendTag(tiny, newTag), TagChange::Done);
    EXPECT_EQ(test::ReadBytes(tiny), QByteArray("TAG") + newTag);

    const QString cut = Write(QStringLiteral("cut.mp3"), audio + SomeTag());
    EXPECT_EQ(CutTag(cut), TagChange::Done);
    EXPECT_EQ(test::ReadBytes(cut), audio);
}

// Each writer looks at the file again before it writes: overwriting and cutting need a tag at the
// end, appending needs that there is none. Otherwise the answer is FileChanged, a return value and
// not an exception, and the file keeps its bytes. Without this an overwrite would destroy 128
// bytes of audio, and an append would put a second tag behind the first.
TEST_F(EditorTagTest, AFileChangedOnDiskIsLeftAlone)
{
    const QByteArray audio = Audio();
    const QByteArray newTag = Tag({.title = "New"});
    struct Case {
        const char* name;
        QByteArray contents;
        std::function<TagChange(const QString&)> write;
    };
    const auto overwrite = [&](const QString& path) { return OverwriteTag(path, newTag); };
    const auto append = [&](const QString& path) { return AppendTag(path, EmptyTagBytes()); };
    // The 100-byte files are shorter than a tag, so there is no position 128 bytes before their
    // end to look at.
    const Case cases[] = {
        {"save after the tag was removed", audio, overwrite},
        {"save on a file cut below a tag's length", audio.left(100), overwrite},
        {"add after a tag was added", audio + SomeTag(), append},
        {"add after a lower-case tag was added", audio + Tag({.marker = "tag"}), append},
        {"remove after the tag was removed", audio, CutTag},
        {"remove on a file cut below a tag's length", audio.left(100), CutTag},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("song.mp3"), c.contents);
        EXPECT_EQ(c.write(path), TagChange::FileChanged) << c.name;
        EXPECT_EQ(test::ReadBytes(path), c.contents) << c.name;
    }
}

TEST_F(EditorTagTest, AFileThatCannotBeOpenedIsReportedAndNotCreated)
{
    const QString missing = folder.File(QStringLiteral("vanished.mp3"));
    // The lambdas drop the returned TagChange, since here the outcome is expected as an exception.
    const std::function<void(const QString&)> writers[] = {
        [](const QString& p) { OverwriteTag(p, EmptyTagBytes()); },
        [](const QString& p) { AppendTag(p, EmptyTagBytes()); },
        [](const QString& p) { CutTag(p); },
    };
    for (const auto& write : writers) {
        try {
            write(missing);
            ADD_FAILURE() << "no error for a vanished file";
        } catch (const Error& error) {
            EXPECT_EQ(error.Number(), ErrorNumber::FileNotFound);
            EXPECT_EQ(error.Source(), QStringLiteral("ZEL Mp3"));
            EXPECT_EQ(error.Description(), QStringLiteral("File not found"));
        }
        // A writer that opened the file in a creating mode would leave an empty song behind.
        EXPECT_FALSE(QFile::exists(missing));
        // A folder exists but can't be opened for writing. Only the type of the error is checked
        // here, not its number.
        EXPECT_THROW(write(folder.Path()), Error);
    }
}

// Permission bits don't hold root back, so the writes run as an unprivileged user. Two obstacles
// are tried: files with mode 0444, and a writable file in a folder that this user can't enter.
// Both must give PermissionDenied, and the contents are compared afterwards with the test's own
// rights.
TEST_F(EditorTagTest, NoRightsLeaveTheFileAsItWas)
{
    const QByteArray audio = Audio();
    const QByteArray tagged = audio + SomeTag();
    const QString readOnlyTagged = Write(QStringLiteral("read-only tagged.mp3"), tagged);
    const QString readOnly = Write(QStringLiteral("read-only.mp3"), audio);
    const QString lockedFolder = folder.File(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(lockedFolder));
    const QString inLocked = test::WriteBytes(lockedFolder + QStringLiteral("/song.mp3"), tagged);
    // The other user must be able to get into the temporary folder; otherwise the folder's rights
    // would cause the errors and the files' modes would go untested.
    test::OpenToEverybody(folder.Path());
    chmod(QFile::encodeName(readOnlyTagged).constData(), 0444);
    chmod(QFile::encodeName(readOnly).constData(), 0444);
    // The file itself is writable by everybody, so the 0700 on its folder is what stops the write.
    chmod(QFile::encodeName(inLocked).constData(), 0666);
    chmod(QFile::encodeName(lockedFolder).constData(), 0700);

    const QString report = test::RunAsNobody([&] {
        QStringList problems;
        // Runs one write and notes a problem if it succeeds or throws an Error with another
        // number. It collects instead of stopping, so one report can name several failed cases.
        const auto expectError = [&](const char* what, int number,
                                     const std::function<void()>& write) {
            try {
                write();
                problems << QStringLiteral("%1 succeeded").arg(QLatin1StringView(what));
            } catch (const Error& error) {
                if (error.Number() != number)
                    problems << QStringLiteral("%1 gave %2")
                                    .arg(QLatin1StringView(what))
                                    .arg(error.Number());
            }
        };
        expectError("save on a read-only file", ErrorNumber::PermissionDenied,
                    [&] { OverwriteTag(readOnlyTagged, EmptyTagBytes()); });
        expectError("remove on a read-only file", ErrorNumber::PermissionDenied,
                    [&] { CutTag(readOnlyTagged); });
        expectError("add on a read-only file", ErrorNumber::PermissionDenied,
                    [&] { AppendTag(readOnly, EmptyTagBytes()); });
        expectError("save in a folder without rights", ErrorNumber::PermissionDenied,
                    [&] { OverwriteTag(inLocked, EmptyTagBytes()); });
        expectError("remove in a folder without rights", ErrorNumber::PermissionDenied,
                    [&] { CutTag(inLocked); });
        return problems.join(QStringLiteral("; "));
    });
    EXPECT_EQ(report, QString());
    EXPECT_EQ(test::ReadBytes(readOnlyTagged), tagged);
    EXPECT_EQ(test::ReadBytes(readOnly), audio);
    EXPECT_EQ(test::ReadBytes(inLocked), tagged);
}

// A write that stops halfway must not leave a piece of a tag behind. The size limit lets 1050
// bytes exist: the 1000 of audio and 50 of the tag. The append has to report DiskFull and bring
// the file back to 1000 bytes.
TEST_F(EditorTagTest, AnAppendOnAFullDiskIsCutOffAgain)
{
    const QByteArray audio = Audio();
    const QString path = Write(QStringLiteral("full.mp3"), audio);
    // Everybody may write the file, so the size limit is the obstacle met and not a missing right.
    chmod(QFile::encodeName(path).constData(), 0666);
    test::OpenToEverybody(folder.Path());

    const QString report = test::RunAsNobody([&] {
        // Only 50 of the tag's 128 bytes fit.
        const QString limited = test::LimitFileSize(rlim_t(audio.size() + 50));
        // If the limit can't be set, the text that says why becomes the report and fails the test,
        // as the append would then prove nothing.
        if (!limited.isEmpty())
            return limited;
        try {
            AppendTag(path, EmptyTagBytes());
            return QStringLiteral("the append reported success");
        } catch (const Error& error) {
            return error.Number() == ErrorNumber::DiskFull
                       ? QString()
                       : QStringLiteral("error %1 instead of a full disk").arg(error.Number());
        }
    });
    EXPECT_EQ(report, QString());
    EXPECT_EQ(test::ReadBytes(path), audio);
}

// Save asks ID3v2 for the fields whose text the user changed, and no other.
TEST(EditorTagEditsTest, OnlyChangedFieldsGoToId3v2)
{
    const EditorTag shown{"Title", "Artist", "Album", "1999", "Comment", 17};
    struct Case {
        const char* name;
        std::function<void(EditorTag&)> edit;
        Id3v2Update update;
    };
    // An emptied text is a request holding an empty string, which differs from a field left unset.
    // Choosing no genre asks for nothing, so an existing ID3v2 genre frame stays.
    const Case cases[] = {
        {"nothing changed", [](EditorTag&) {}, {}},
        {"the artist", [](EditorTag& t) { t.Artist = "Band"; }, {.Artist = QStringLiteral("Band")}},
        {"a field emptied", [](EditorTag& t) { t.Album.clear(); }, {.Album = QString()}},
        {"the genre", [](EditorTag& t) { t.Genre = 30; }, {.Genre = 30}},
        {"no genre chosen", [](EditorTag& t) { t.Genre = NoGenre; }, {}},
        {"title and year",
         [](EditorTag& t) {
             t.Title = "New";
             t.Year = "2001";
         },
         {.Title = QStringLiteral("New"), .Year = QStringLiteral("2001")}},
    };
    for (const Case& c : cases) {
        EditorTagEdits edits;
        // The fields shown are the baseline. Changes compares the edited tag with them, so they
        // have to be set first.
        edits.Shown(shown);
        EditorTag edited = shown;
        c.edit(edited);
        const Id3v2Update update = edits.Changes(edited);
        EXPECT_EQ(update.Title, c.update.Title) << c.name;
        EXPECT_EQ(update.Artist, c.update.Artist) << c.name;
        EXPECT_EQ(update.Album, c.update.Album) << c.name;
        EXPECT_EQ(update.Year, c.update.Year) << c.name;
        EXPECT_EQ(update.Comment, c.update.Comment) << c.name;
        EXPECT_EQ(update.Genre, c.update.Genre) << c.name;
    }
}

// Changing the artist of a song whose ID3v2 title ID3v1 can only shorten keeps that title
// whole; the saved fields are what the editor shows next, so a second Save changes nothing.
TEST_F(EditorTagTest, SavingOneFieldKeepsTheOthersWholeInId3v2)
{
    // The title has 35 characters. Its ID3v1 form has a question mark for the snowman and ends
    // after 30 characters with "than t", so writing that form into ID3v2 would lose text.
    const QString title =
        QString::fromUtf8("\u00dcn\u00efc\u00f8d\u00e9 \u2603 title, longer than thirty");
    // Encoding byte 1 announces UTF-16, and FF FE says that the low byte comes first: the snowman,
    // U+2603, follows as 03 26.
    QByteArray utf16("\x01\xFF\xFE", 3);
    for (const QChar c : title) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    const QByteArray frames = test::Id3v2Frame("TIT2", utf16) +
                              test::TextFrame("TALB", "An album whose name runs past thirty");
    // The ID3v1 tag has no album although ID3v2 has one. The editor thus shows an empty album, and
    // since the user leaves it so, the save must not take it as a wish to remove the frame.
    const QString path = Write(QStringLiteral("song.mp3"),
                               test::Id3v2(3, frames, 200) + test::Frames(4) +
                                   Tag({.title = ToCp1252(title).left(30), .genre = 17}));
    EditorTagEdits edits;
    edits.Shown(*ReadEditorTag(path));
    EditorTag edited = edits.Shown();
    edited.Artist = QStringLiteral("Band");
    ASSERT_EQ(edits.Save(path, edited), TagChange::Done);
    const std::optional<Id3v2Fields> fields = ReadId3v2Fields(path);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->Title, title);
    EXPECT_EQ(fields->Album, QStringLiteral("An album whose name runs past thirty"));
    EXPECT_EQ(fields->Artist, QStringLiteral("Band"));
    EXPECT_EQ(ReadEditorTag(path)->Artist, QStringLiteral("Band"));
    // A successful Save makes the edited fields the new baseline, so comparing them again finds no
    // difference.
    EXPECT_EQ(edits.Shown(), edited);
    EXPECT_TRUE(edits.Changes(edited).IsEmpty());
}

} // namespace
} // namespace zel
