/*
 * Drives the tag editor window on songs in a temporary folder and checks what the window shows,
 * which bytes the file holds afterwards and which message boxes were recorded. Open() chooses the
 * song first and then shows the window. Until the window is closed, a later Open() gives the same
 * one, so an earlier reference stays good and the old song's contents must be replaced. Many songs
 * are built as Audio() plus Tag(), so the expected file can be written down byte for byte. In many
 * tests the button handlers are called directly, which passes by the enabled state of the buttons.
 */
#include "ui/windows/tagedit.h"

#include "app/application.h"
#include "base/messages.h"
#include "base/timer.h"
#include "metadata/editortag.h"
#include "metadata/mp3bytes.h"
#include "metadata/mp3info.h"
#include "sound/mediaplayer.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/formframe.h"
#include "ui/desktop/tray.h"
#include "ui/windows/mp3frm.h"

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/runningapp.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <functional>

#include <sys/stat.h>

namespace zel {
namespace {

using test::Bytes;
using test::Cbr128;
using test::Tag;
using test::TagFields;
using test::WaitFor;

// A real song the player can open, made once for the whole test program.
const QString& RealSong()
{
    // Both statics are set up on the first call, the folder before the path that is made inside
    // it. They are destroyed in reverse order at the end of the program, so the song stays usable
    // for the tests that copy it.
    static const test::TempFolder folder;
    static const QString path = [] {
        const QString song = folder.File(QStringLiteral("tone.mp3"));
        test::MakeMp3(song, 1.0, {QStringLiteral("-b"), QStringLiteral("128")});
        return song;
    }();
    return path;
}

// The player started as the program starts it, with every box answered by a recorder,
// and the tag editor opened on songs of a temporary folder.
class TagEditTest : public test::RunningApp {
protected:
    void SetUp() override
    {
        RunningApp::SetUp();
        Start();
    }

    // Opens the editor on the song as the name tools window does.
    TagEdit& Open(const QString& path)
    {
        // The song is chosen before the window is fetched, so a window made by this call already
        // has a song to show. The path need not exist: one test opens a missing file on purpose.
        app->ChooseSong(path);
        TagEdit& window = app->TagEditor().Get();
        window.show();
        return window;
    }

    // A name used before is overwritten, which lets the loops below reuse "song.mp3" for one case
    // after another.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        return test::WriteBytes(songs.File(name), bytes);
    }

    // A copy of the real song, with the given tail behind its audio.
    QString RealCopy(const QString& name, const QByteArray& tail = {})
    {
        return Write(name, test::ReadBytes(RealSong()) + tail);
    }

    // Bytes that the MPEG frame reads as a song: 128 kbit/s frames, cut at the size.
    static QByteArray Audio(qsizetype size = 1000)
    {
        // The division rounds down, so one more frame is made to be sure of reaching the size, and
        // left() cuts the surplus. The last frame is therefore usually incomplete, which is fine
        // for header checks but not for playing; tests that play use RealCopy().
        return test::Frames(int(size / test::Cbr128Length) + 1).left(size);
    }

    // The upper frames of the pairs are shown and cover the lower ones.
    static bool ShowsTag(TagEdit& w)
    {
        // isVisible() does not care whether another widget covers this one, so the lower frames
        // may report visible here as well. It is false for the children of a hidden window, so the
        // window has to be shown before this can hold.
        return test::Form(w).frmID3->isVisible() && test::Form(w).frmButtons->isVisible() &&
               test::Form(w).cmdSave->isVisible();
    }
    static bool ShowsNoTag(TagEdit& w)
    {
        // Not simply the opposite of ShowsTag(): "Add ID3" must be visible too. A song that cannot
        // be read shows the notice without that button and so passes neither check, and a hidden
        // window passes neither as well.
        return !test::Form(w).frmID3->isVisible() && !test::Form(w).frmButtons->isVisible() &&
               test::Form(w).frmNoTag->isVisible() && test::Form(w).Frame4->isVisible() &&
               test::Form(w).cmdAdd->isVisible();
    }
};

TEST_F(TagEditTest, TheWindowAsItOpens)
{
    TagEdit& w = Open(Write(QStringLiteral("song.mp3"), Audio() + Tag({.title = "Song"})));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vorby MP3 ID3 Tag Editor"));
    EXPECT_TRUE(w.windowFlags() & Qt::Tool); // kept off the taskbar
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A twip is 1/1440 inch, so 15 of them make one pixel at 96 dots per inch.
    EXPECT_EQ(w.pos(), screen.topLeft() + QPoint(1, 1)); // 15 twips
    EXPECT_EQ(w.size(), QSize(434, 212));
    // The upper frame of each pair lies over the lower one.
    const std::pair<QWidget*, QWidget*> pairs[] = {
        {test::Form(w).frmID3, test::Form(w).frmNoTag},
        {test::Form(w).frmMPEG, test::Form(w).frmNoMPEG},
        {test::Form(w).frmButtons, test::Form(w).Frame4}};
    for (const auto& [upper, lower] : pairs) {
        EXPECT_EQ(upper->geometry().topLeft(), lower->geometry().topLeft());
        // childAt() gives the innermost child at the point, which may be a label or field inside
        // the upper frame, so an ancestor of the hit counts as well. A hit inside the lower frame
        // would mean that the pair is stacked the wrong way round.
        QWidget* hit = w.childAt(lower->geometry().center());
        EXPECT_TRUE(hit == upper || upper->isAncestorOf(hit)) << lower->geometry().center().x();
    }

    // The genre list: every item, sorted, carrying its number.
    ASSERT_EQ(test::Form(w).Genre->count(), 149);
    EXPECT_EQ(test::Form(w).Genre->itemText(0), QStringLiteral("A Cappella"));
    EXPECT_EQ(test::Form(w).Genre->itemText(95), QStringLiteral("Other"));
    // The list is sorted by name, so the row is not the genre number: "Other" stands in row 95 and
    // carries number 12. Code that needs the number must take the item's data. The 149 rows stand
    // for the numbers 0 to 148.
    EXPECT_EQ(test::Form(w).Genre->itemData(95).toInt(), 12);
    EXPECT_EQ(test::Form(w).Genre->itemText(148), QStringLiteral("Vocal"));

    // Typing stops at the widths of the fields.
    for (QLineEdit* field : {test::Form(w).Title, test::Form(w).Artist, test::Form(w).Album,
                             test::Form(w).Comment, test::Form(w).Year}) {
        // The opened song has filled some of these fields, so each is emptied before 40 keys are
        // sent to it. That is more than any of the fields holds: ID3v1 gives 30 bytes to title,
        // artist, album and comment, and 4 to the year.
        field->clear();
        QTest::keyClicks(field, QString(40, QLatin1Char('7')));
    }
    EXPECT_EQ(test::Form(w).Title->text(), QString(30, QLatin1Char('7')));
    EXPECT_EQ(test::Form(w).Comment->text(), QString(30, QLatin1Char('7')));
    EXPECT_EQ(test::Form(w).Year->text(), QStringLiteral("7777"));
}

TEST_F(TagEditTest, ASongWithoutATagShowsTheNoticeAndOneWideAdd)
{
    TagEdit& w = Open(Write(QStringLiteral("plain.mp3"), Audio()));
    EXPECT_TRUE(ShowsNoTag(w));
    EXPECT_EQ(test::Form(w).labNoTag->Caption(),
              QStringLiteral("This MP3 doesn't contain ID3 Tag"));
    EXPECT_FALSE(test::Form(w).cmdSave->isVisible());
    EXPECT_FALSE(test::Form(w).cmdCancel->isVisible());
    EXPECT_FALSE(test::Form(w).cmdRemove->isVisible());
    EXPECT_EQ(test::Form(w).cmdAdd->width(), test::Form(w).Frame4->width());

    // A file too short for a tag counts as one without.
    Open(Write(QStringLiteral("tiny.mp3"), Tag({.title = "Song"}).mid(1)));
    // Tag() makes 128 bytes and mid(1) drops the first, so the file has 127 bytes, one less than
    // an ID3v1 tag needs. Reading 128 bytes back from its end would start before the file does.
    EXPECT_TRUE(ShowsNoTag(w));
    EXPECT_TRUE(boxes.boxes.empty());
}

// A song that cannot be read says so, instead of reading as one without a tag and
// offering to add one; the next song that can be read shows as usual. Root reads every
// file, so the editor works as nobody here.
TEST_F(TagEditTest, AnUnreadableSongSaysSoAndOffersNoAdd)
{
    // The other user must be able to get into the folder; otherwise the plain song would fail to
    // open too, and not just the locked one.
    test::OpenToEverybody(songs.Path());
    const QString locked = Write(QStringLiteral("locked.mp3"), Audio() + Tag({.title = "Song"}));
    // The file is written first and loses its permissions afterwards. It does hold a tag, so a
    // notice that it has none would be untrue as well as misleading.
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    const QString plain = Write(QStringLiteral("plain.mp3"), Audio());
    // The checks inside add a text to a list instead of using EXPECT, and the joined list comes
    // back as the result. An empty string means that each of them held; otherwise the final
    // comparison prints what went wrong.
    const QString problems = test::RunAsNobody([&] {
        QStringList wrong;
        // Emptied here so that the single box expected below can come from nothing but opening the
        // locked song.
        boxes.boxes.clear();
        TagEdit& w = Open(locked);
        const TagEditForm& form = test::Form(w);
        if (form.labNoTag->Caption() != QStringLiteral("This MP3 can't be read: Permission denied"))
            wrong << QStringLiteral("notice: ") + form.labNoTag->Caption();
        if (!form.frmNoTag->isVisible() || form.frmID3->isVisible())
            wrong << QStringLiteral("the tag's frame shows");
        if (form.cmdAdd->isVisible() || form.cmdSave->isVisible())
            wrong << QStringLiteral("a button offers to change it");
        // The details reader's box names the song too.
        if (boxes.boxes.size() != 1 || !boxes.boxes[0].text.endsWith(QStringLiteral(": ") + locked))
            wrong << QStringLiteral("%1 boxes: %2")
                         .arg(boxes.boxes.size())
                         .arg(boxes.boxes.empty() ? QString() : boxes.boxes[0].text);
        // The same window goes on to a readable song, where ShowsNoTag() also proves that "Add
        // ID3" has come back after being hidden.
        Open(plain);
        if (!ShowsNoTag(w) ||
            form.labNoTag->Caption() != QStringLiteral("This MP3 doesn't contain ID3 Tag"))
            wrong << QStringLiteral("the next song: ") + form.labNoTag->Caption();
        return wrong.join(QStringLiteral("; "));
    });
    EXPECT_EQ(problems, QString());
}

TEST_F(TagEditTest, TheTagIsShownByTheEditorsRules)
{
    struct Case {
        const char* name;
        QByteArray tag;
        const char* title;
        const char* artist;
        const char* year;
        QString genre; // the selected item; empty for none
    };
    // Spaces around a text and zero bytes behind it are not shown, and a marker in small letters
    // still counts as a tag. Genre 8 selects Jazz, while 255 and 149 select nothing, because the
    // names end at 148.
    const Case cases[] = {
        {"spaces", Tag({.title = "  Song  ", .artist = "Band", .year = "1999", .genre = 8}), "Song",
         "Band", "1999", QStringLiteral("Jazz")},
        {"zero padding", Tag({.title = "Song", .artist = "Band", .genre = 12, .pad = '\0'}), "Song",
         "Band", "", QStringLiteral("Other")},
        {"lower-case marker", Tag({.title = "Quiet", .genre = 148, .marker = "tag"}), "Quiet", "",
         "", QStringLiteral("Turbo Folk")},
        {"no genre", Tag({.title = "None", .genre = 255}), "None", "", "", QString()},
        {"a number without a name", Tag({.title = "Odd", .genre = 149}), "Odd", "", "", QString()},
    };
    // The cases share one window, so the empty expectations count too: "Band" from the second case
    // must be gone when the third, which has no artist, is shown.
    for (const Case& c : cases) {
        TagEdit& w =
            Open(Write(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), Audio() + c.tag));
        EXPECT_TRUE(ShowsTag(w)) << c.name;
        EXPECT_EQ(test::Form(w).Title->text(), QString::fromLatin1(c.title)) << c.name;
        EXPECT_EQ(test::Form(w).Artist->text(), QString::fromLatin1(c.artist)) << c.name;
        EXPECT_EQ(test::Form(w).Year->text(), QString::fromLatin1(c.year)) << c.name;
        EXPECT_EQ(test::Form(w).Genre->currentText(), c.genre) << c.name;
        // An empty current text could also come from an item without a name, so the index is
        // checked too: below zero means that no item is selected.
        EXPECT_EQ(test::Form(w).Genre->currentIndex() < 0, c.genre.isEmpty()) << c.name;
    }
}

TEST_F(TagEditTest, AddAppendsAnEmptyTagAndProposesArtistAndTitle)
{
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
    };
    // The proposals come from the file name: the part before the dash becomes the artist and the
    // part after it the title, each word with a capital. Without a dash the whole name is the
    // title, with underscores turned into spaces, and the artist stays empty.
    const Case cases[] = {
        {"the band - a song.mp3", "The Band", "A Song"},
        {"my_first_song.mp3", "", "My First Song"},
    };
    for (const Case& c : cases) {
        const QByteArray audio = Audio(1000);
        const QString path = Write(QString::fromLatin1(c.name), audio);
        TagEdit& w = Open(path);
        // The album field is out of sight while the song has no tag, but it can still hold text.
        // Add must clear it, or a later Save would write the old album into this song.
        test::Form(w).Album->setText(QStringLiteral("left over"));
        w.cmdAddClick();
        EXPECT_TRUE(boxes.boxes.empty()) << c.name;
        const QByteArray bytes = test::ReadBytes(path);
        // The 1000 bytes of audio plus one tag of 128 bytes.
        ASSERT_EQ(bytes.size(), 1128) << c.name;
        EXPECT_EQ(bytes.left(1000), audio) << c.name;
        // The marker, 124 zero bytes and the genre 255 for none, together 3 + 124 + 1 = 128 bytes.
        // The proposed fields checked below are not among them: they are in the window and reach
        // the file with Save.
        EXPECT_EQ(bytes.mid(1000),
                  QByteArray("TAG") + QByteArray(124, '\0') + QByteArray(1, '\xFF'))
            << c.name;

        EXPECT_TRUE(ShowsTag(w)) << c.name;
        EXPECT_EQ(test::Form(w).Artist->text(), QString::fromLatin1(c.artist)) << c.name;
        EXPECT_EQ(test::Form(w).Title->text(), QString::fromLatin1(c.title)) << c.name;
        EXPECT_EQ(test::Form(w).Album->text(), QString()) << c.name;
        EXPECT_EQ(test::Form(w).Year->text(), QString()) << c.name;
        EXPECT_EQ(test::Form(w).Comment->text(), QStringLiteral("Tagged With ZEL Mp3")) << c.name;
        EXPECT_EQ(test::Form(w).Genre->currentText(), QStringLiteral("Other")) << c.name;
        // Row 95 is "Other" in the sorted list, although the file itself says 255. The genre in
        // the window is a proposal like the comment.
        EXPECT_EQ(test::Form(w).Genre->currentIndex(), 95) << c.name;
    }
}

TEST_F(TagEditTest, AddOnANameTooShortForAnExtensionKeepsWhatWasDone)
{
    // The name has three characters, fewer than an extension such as ".mp3" with its dot, so
    // cutting an extension off it fails.
    const QString path = Write(QStringLiteral("a.b"), Audio());
    TagEdit& w = Open(path);
    w.cmdAddClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("ZEL Mp3 - 5 - Invalid procedure call or argument: ") + path);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("ZEL Mp3"));
    // The failure comes after the tag was appended and the comment proposed, and neither is taken
    // back. The file is left with a complete empty tag and the window shows it, so the two still
    // agree.
    EXPECT_EQ(test::ReadBytes(path), Audio() + EmptyTagBytes());
    EXPECT_TRUE(ShowsTag(w));
    EXPECT_EQ(test::Form(w).Comment->text(), QStringLiteral("Tagged With ZEL Mp3"));
}

TEST_F(TagEditTest, SaveWritesTheFieldsSpacePadded)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after; // saved unchanged
    };
    // Saving without an edit still brings the tag into one form: the marker in capitals and the
    // texts filled up with spaces, so "Song" is followed by 26 of them to make 30 bytes. Genre 255
    // must stay 255, although no item is selected for it.
    const Case cases[] = {
        {"no genre stays no genre", Tag({.title = "Song", .genre = 255}),
         Tag({.title = "Song", .genre = 255})},
        {"zero-padded title", Tag({.title = "Song", .pad = '\0'}), Tag({.title = "Song"})},
        {"lower-case marker", Tag({.title = "Song", .marker = "tag"}), Tag({.title = "Song"})},
    };
    for (const Case& c : cases) {
        const QString path =
            Write(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), Audio() + c.before);
        TagEdit& w = Open(path);
        w.cmdSaveClick();
        EXPECT_TRUE(boxes.boxes.empty()) << c.name;
        EXPECT_EQ(test::ReadBytes(path), Audio() + c.after) << c.name;
    }
}

TEST_F(TagEditTest, AnEditedTagReadsBackWithTagLib)
{
    // TagLib is an independent reader of the result. The song starts with genre 17, so finding 8
    // at the end proves that Save wrote the new choice.
    const QString path = RealCopy(QStringLiteral("real.mp3"), Tag({.title = "Old", .genre = 17}));
    const qint64 length = QFileInfo(path).size();
    TagEdit& w = Open(path);
    test::Form(w).Title->setText(QStringLiteral("New Title"));
    test::Form(w).Artist->setText(QStringLiteral("Somebody"));
    test::Form(w).Year->setText(QStringLiteral("2024"));
    // The row is looked up by name because rows follow the alphabet. If Save wrote the row instead
    // of the item's number, the genre checks below would not find 8.
    test::Form(w).Genre->setCurrentIndex(test::Form(w).Genre->findText(QStringLiteral("Jazz")));
    w.cmdSaveClick();
    EXPECT_TRUE(boxes.boxes.empty());
    // The same length means that the new tag took the place of the old 128 bytes. A second tag
    // behind it, or a new ID3v2 tag in front, would make the file longer.
    EXPECT_EQ(QFileInfo(path).size(), length);

    // The second argument tells TagLib not to read the audio properties, which are not needed for
    // the tag.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(file.ID3v1Tag());
    EXPECT_EQ(file.ID3v1Tag()->title().to8Bit(true), "New Title");
    EXPECT_EQ(file.ID3v1Tag()->artist().to8Bit(true), "Somebody");
    EXPECT_EQ(file.ID3v1Tag()->year(), 2024u);
    EXPECT_EQ(file.ID3v1Tag()->genreNumber(), 8u);

    // The program's own reader has to agree with TagLib about the saved file.
    Mp3Info info;
    info.SetFileName(path);
    EXPECT_EQ(info.Title(), QStringLiteral("New Title"));
    EXPECT_EQ(info.Genre(), 8);
}

// Other players read the ID3v2 tag: a save keeps it in step, and "Add ID3" on a song
// tagged only there starts from its fields.
TEST_F(TagEditTest, TheId3v2TagIsKeptInStep)
{
    const QString picture = songs.File(QStringLiteral("cover.png"));
    ASSERT_TRUE(test::MakePicture(picture));
    // The listing of the frames ends a picture's line with the SHA-1 of its data. Searching for
    // "=" and the hash therefore finds the cover only if its bytes are unchanged.
    const QString pictureLine =
        QStringLiteral("=") +
        QString::fromLatin1(
            QCryptographicHash::hash(test::ReadBytes(picture), QCryptographicHash::Sha1).toHex());

    const QString both = songs.File(QStringLiteral("both.mp3"));
    ASSERT_TRUE(
        test::MakeMp3(both, 1.0,
                      {QStringLiteral("--tt"), QStringLiteral("Old Title"), QStringLiteral("--ta"),
                       QStringLiteral("Band"), QStringLiteral("--ti"), picture}));
    TagEdit& w = Open(both);
    EXPECT_EQ(test::Form(w).Title->text(), QStringLiteral("Old Title"));
    test::Form(w).Title->setText(QStringLiteral("New Title"));
    w.cmdSaveClick();
    EXPECT_TRUE(boxes.boxes.empty());
    QStringList frames = test::ReadWithMutagen(both);
    EXPECT_TRUE(frames.contains(QStringLiteral("TIT2=New Title")))
        << frames.join(QLatin1Char('\n')).toStdString();
    // Title was the one field edited, so the artist frame must come through the save as it was,
    // and the cover must still be there exactly once.
    EXPECT_TRUE(frames.contains(QStringLiteral("TPE1=Band")));
    EXPECT_EQ(frames.filter(pictureLine).size(), 1);

    const QString plain = songs.File(QStringLiteral("plain.mp3"));
    // Taken from this name, the proposals would be "The Name" and "Not This". Seeing the tagged
    // values instead proves that the ID3v2 fields go before the file name.
    const QString only = songs.File(QStringLiteral("the name - not this.mp3"));
    ASSERT_TRUE(test::MakeMp3(plain, 1.0));
    ASSERT_TRUE(test::AddCoverPicture(plain, picture, only, 4,
                                      {QStringLiteral("title=Tagged Title"),
                                       QStringLiteral("artist=Tagged Band"),
                                       QStringLiteral("genre=Jazz")}));
    Open(only);
    // The editor goes by the ID3v1 tag alone when it decides which frame to show, so a song with
    // just an ID3v2 tag still offers "Add ID3".
    EXPECT_TRUE(ShowsNoTag(w));
    w.cmdAddClick();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(test::Form(w).Title->text(), QStringLiteral("Tagged Title"));
    EXPECT_EQ(test::Form(w).Artist->text(), QStringLiteral("Tagged Band"));
    // The genre comes from the ID3v2 tag too and replaces "Other", which Add proposes when there
    // is nothing to start from.
    EXPECT_EQ(test::Form(w).Genre->currentText(), QStringLiteral("Jazz"));
    EXPECT_EQ(test::Form(w).Comment->text(), QStringLiteral("Tagged With ZEL Mp3"));
    w.cmdSaveClick();
    EXPECT_TRUE(boxes.boxes.empty());
    frames = test::ReadWithMutagen(only);
    EXPECT_TRUE(frames.contains(QStringLiteral("TIT2=Tagged Title")))
        << frames.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(frames.contains(QStringLiteral("TPE1=Tagged Band")));
    EXPECT_TRUE(frames.contains(QStringLiteral("TCON=Jazz")));
    // The proposed comment was not the user's edit: ID3v1 holds it, ID3v2 stays without.
    EXPECT_TRUE(frames.filter(QStringLiteral("COMM:")).isEmpty());
    EXPECT_EQ(frames.filter(pictureLine).size(), 1);
    Mp3Info info;
    info.SetFileName(only);
    EXPECT_EQ(info.Title(), QStringLiteral("Tagged Title"));
    EXPECT_EQ(info.Comments(), QStringLiteral("Tagged With ZEL Mp3"));
}

// A song whose ID3v2 tag cannot be read with certainty: Save writes ID3v1, leaves the
// ID3v2 tag byte for byte and says so.
TEST_F(TagEditTest, AnUncertainId3v2TagIsLeftAndSaid)
{
    const QByteArray frames = test::TextFrame("TIT2", "Old") + test::TextFrame("TALB", "Kept");
    // The tag is built around frames that are three bytes short, and those bytes follow behind it.
    // The last frame thus claims more than the tag holds, so its end cannot be told for sure, and
    // a rewrite might lose data.
    const QByteArray damaged = test::Id3v2(3, frames.left(frames.size() - 3)) + frames.right(3);
    const QString path =
        Write(QStringLiteral("damaged.mp3"), damaged + Audio() + Tag({.title = "Old"}));
    TagEdit& w = Open(path);
    test::Form(w).Title->setText(QStringLiteral("New"));
    w.cmdSaveClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Tag Error"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("damaged.mp3: the ID3v2 tag could not be read "
                                                  "safely; only ID3v1 was written."));
    const QByteArray after = test::ReadBytes(path);
    // The comparison covers the three loose bytes as well, since they are part of what must stay
    // in front of the audio.
    EXPECT_EQ(after.left(damaged.size()), damaged);
    // The message promises that ID3v1 was written, so the new title has to be in the file although
    // the save was reported as incomplete.
    EXPECT_EQ(ReadEditorTag(path)->Title, QStringLiteral("New"));
}

TEST_F(TagEditTest, CancelReadsTheSongAgain)
{
    const QString path =
        Write(QStringLiteral("song.mp3"), Audio() + Tag({.title = "Kept", .genre = 8}));
    TagEdit& w = Open(path);
    test::Form(w).Title->setText(QStringLiteral("Edited"));
    test::Form(w).Genre->setCurrentIndex(0);
    // No user can edit this label. The false text is put there to show that Cancel reads the MPEG
    // details again as well as the tag.
    test::Form(w).labSize->SetCaption(QStringLiteral("Size: stale"));
    w.cmdCancelClick();
    EXPECT_EQ(test::Form(w).Title->text(), QStringLiteral("Kept"));
    EXPECT_EQ(test::Form(w).Genre->currentText(), QStringLiteral("Jazz"));
    // 1000 bytes of audio and 128 of tag are 1128 bytes, and 1128 / 1024 gives 1.1.
    EXPECT_EQ(test::Form(w).labSize->Caption(), QStringLiteral("Size: 1.1 KB"));
    EXPECT_EQ(test::ReadBytes(path), Audio() + Tag({.title = "Kept", .genre = 8}));
}

TEST_F(TagEditTest, RemoveCutsTheTagOnly)
{
    // The size is chosen so that losing the tag would change the caption: 5128 bytes are 5.0 KB,
    // while 5000 bytes are less than 4.9 KB. With a size where both gave the same text, the last
    // check would prove nothing.
    const QByteArray audio = Audio(5000);
    const QString path = Write(QStringLiteral("song.mp3"), audio + Tag({.title = "Song"}));
    TagEdit& w = Open(path);
    const QString size = test::Form(w).labSize->Caption();
    w.cmdRemoveClick();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(test::ReadBytes(path), audio);
    EXPECT_TRUE(ShowsNoTag(w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vorby MP3 ID3 Tag Editor"));
    EXPECT_EQ(test::Form(w).labSize->Caption(), size); // the MPEG frame is not read again
}

// "Remove ID3" and the wide "Add ID3" take each other's place: the second click of a
// double-click on one lands on the other, and must not run it.
TEST_F(TagEditTest, ADoubleClickOnRemoveOrAddRunsItOnce)
{
    const QByteArray audio = Audio(5000);
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // Tag() with zero padding and no fields is the same empty tag that "Add ID3" appends. A second
    // run of the other button would undo the first: the tag would be back after Remove, or gone
    // again after Add.
    const Case cases[] = {
        {"Remove ID3", audio + Tag({.title = "Song"}), audio},
        {"Add ID3", audio, audio + Tag({.pad = '\0'})},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("song.mp3"), c.before);
        TagEdit& w = Open(path);
        // The clicks are aimed at a point of the window, so it has to be on the screen before the
        // point can be hit.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The middle of "Remove ID3", which the wide "Add ID3" covers too.
        test::DoubleClickAt(
            &w, test::Form(w).cmdRemove->mapTo(&w, test::Form(w).cmdRemove->rect().center()));
        EXPECT_EQ(test::ReadBytes(path), c.after) << c.name;
        // A result longer than the audio has a tag behind it, so the frame with the fields must be
        // the one showing.
        EXPECT_EQ(ShowsTag(w), c.after.size() > audio.size()) << c.name;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TagEditTest, TheMpegFrame)
{
    // The captions follow from the size: 16000 / 1024 is 15.6 KB, and 16000 * 8 bits at 128000
    // bits per second last one second.
    TagEdit& w = Open(Write(QStringLiteral("song.mp3"), Audio(16000)));
    EXPECT_TRUE(test::Form(w).frmMPEG->isVisible());
    const std::pair<FormLabel*, const char*> captions[] = {
        {test::Form(w).labSize, "Size: 15.6 KB"},
        {test::Form(w).labLength, "Length: 0:01"},
        {test::Form(w).labLayer, "MPEG 1.0 Layer 3"},
        {test::Form(w).labBitRate, "128Kbit"},
        {test::Form(w).labFreqChan, "44100 Hz  Joint Stereo"},
        {test::Form(w).labCRC, "CRCs: No"},
        {test::Form(w).labCopy, "Copyrighted:  No"},
        {test::Form(w).labOriginal, "Original:  Yes"},
        {test::Form(w).labEmphasis, "Emphasis:  None"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->Caption(), QString::fromLatin1(caption));
        EXPECT_EQ(label->size(), label->sizeHint()) << caption; // sized to its text
    }

    // Without a frame header the notice beneath shows.
    Open(Write(QStringLiteral("noise.mp3"), QByteArray(3000, 'x')));
    // The window showed a proper song just before, so the MPEG frame has to be hidden again and
    // not merely left out. No box appears, because a file that is not MPEG is no error.
    EXPECT_FALSE(test::Form(w).frmMPEG->isVisible());
    EXPECT_TRUE(test::Form(w).frmNoMPEG->isVisible());
    EXPECT_EQ(test::Form(w).labNoMPEG->Caption(), QStringLiteral("Probably not a MP3 file..."));
    EXPECT_TRUE(boxes.boxes.empty());

    // Behind cover art, and of other versions.
    const QString picture = songs.File(QStringLiteral("cover.png"));
    const QString covered = songs.File(QStringLiteral("covered.mp3"));
    const QString low = songs.File(QStringLiteral("low.mp3"));
    ASSERT_TRUE(test::MakePicture(picture));
    ASSERT_TRUE(test::MakeMp3(low, 2.0,
                              {QStringLiteral("--resample"), QStringLiteral("8"),
                               QStringLiteral("-b"), QStringLiteral("16")}));
    // The ID3v2 tag with the cover stands in front of the audio, so the reader must get past it to
    // find the first frame. The sampling rate of 8000 Hz exists in MPEG 2.5 but not in versions 1
    // and 2.
    ASSERT_TRUE(test::AddCoverPicture(low, picture, covered));
    Open(covered);
    EXPECT_TRUE(test::Form(w).frmMPEG->isVisible());
    EXPECT_EQ(test::Form(w).labLength->Caption(), QStringLiteral("Length: 0:02"));
    EXPECT_EQ(test::Form(w).labLayer->Caption(), QStringLiteral("MPEG 2.5 Layer 3"));
    EXPECT_EQ(test::Form(w).labBitRate->Caption(), QStringLiteral("16Kbit"));
    EXPECT_EQ(test::Form(w).labFreqChan->Caption(), QStringLiteral("8000 Hz  Joint Stereo"));

    // A WAV file shows what its headers tell; it has no MPEG header.
    Open(Write(QStringLiteral("tone.wav"), test::ToneWav(3.0, 440.0, 22050, 1)));
    // The frame is shown although there is no MPEG header. What a WAV file cannot tell stays
    // blank: the layer is a single space and "CRCs: " has no answer behind it.
    EXPECT_TRUE(test::Form(w).frmMPEG->isVisible());
    EXPECT_EQ(test::Form(w).labLength->Caption(), QStringLiteral("Length: 0:03"));
    EXPECT_EQ(test::Form(w).labLayer->Caption(), QStringLiteral(" "));
    // 22050 samples per second of 16 bits in one channel are 352800 bits per second, shown rounded
    // as 353.
    EXPECT_EQ(test::Form(w).labBitRate->Caption(), QStringLiteral("353Kbit"));
    EXPECT_EQ(test::Form(w).labFreqChan->Caption(), QStringLiteral("22050 Hz  Mono"));
    EXPECT_EQ(test::Form(w).labCRC->Caption(), QStringLiteral("CRCs: "));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TagEditTest, ThePlayersSongIsNotChanged)
{
    const QByteArray tag = Tag({.title = "Song"});
    // Copies of the real song, because the player has to open them; the frames that Audio() cuts
    // off are not made for that.
    const QString tagged = RealCopy(QStringLiteral("tagged.mp3"), tag);
    const QString plain = RealCopy(QStringLiteral("plain.mp3"));
    const QByteArray taggedBytes = test::ReadBytes(tagged);
    const QByteArray plainBytes = test::ReadBytes(plain);

    TagEdit& w = Open(tagged);
    EXPECT_TRUE(test::Form(w).cmdSave->isEnabled());
    // Giving the player the file is enough to lock it, even though nothing plays yet.
    Sound().SetFileName(tagged);
    // Within a tick of the player taking the song, the editing buttons go grey.
    ASSERT_TRUE(WaitFor([&] { return !test::Form(w).cmdSave->isEnabled(); }));
    EXPECT_FALSE(test::Form(w).cmdRemove->isEnabled());
    EXPECT_FALSE(test::Form(w).cmdAdd->isEnabled());
    // Cancel does nothing but read the song again, so it stays available while the player holds
    // the file.
    EXPECT_TRUE(test::Form(w).cmdCancel->isEnabled());

    // The handlers refuse also when reached while the buttons still showed enabled.
    test::Form(w).Title->setText(QStringLiteral("Changed"));
    w.cmdSaveClick();
    w.cmdRemoveClick();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Can't Edit The Playing Song"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("ReName Error"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Information);
    // Save and Remove refuse with different words, titles and icons, so the two boxes are checked
    // one by one.
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Can't Edit Playing Song"));
    EXPECT_EQ(boxes.boxes[1].title, QStringLiteral("Tag Error"));
    EXPECT_EQ(boxes.boxes[1].icon, MsgIcon::None);
    EXPECT_TRUE(ShowsTag(w));
    EXPECT_EQ(test::ReadBytes(tagged), taggedBytes);

    // The player still holds the tagged song at this moment. The plain one becomes the player's
    // song with the next line, and then "Add ID3" must turn grey.
    Open(plain);
    Sound().SetFileName(plain);
    ASSERT_TRUE(WaitFor([&] { return !test::Form(w).cmdAdd->isEnabled(); }));
    w.cmdAddClick();
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].text, QStringLiteral("Can't Edit Playing Song"));
    EXPECT_EQ(boxes.boxes[2].title, QStringLiteral("Tag Error"));
    EXPECT_TRUE(ShowsNoTag(w));
    EXPECT_EQ(test::ReadBytes(plain), plainBytes);

    // Another song in the player frees this one, and playing it does not change that.
    Sound().SetFileName(tagged);
    // The player now runs a song other than the one in the editor. The check is made while it
    // plays, so a rule that looked just at whether something plays would fail here.
    Sound().Play();
    ASSERT_TRUE(WaitFor([&] { return test::Form(w).cmdAdd->isEnabled(); }));
    EXPECT_TRUE(test::Form(w).cmdSave->isEnabled());
    EXPECT_TRUE(test::Form(w).cmdRemove->isEnabled());
    Sound().Stop();
}

TEST_F(TagEditTest, NothingWakesWhileNothingChanges)
{
    TagEdit& w = Open(Write(QStringLiteral("song.mp3"), Audio() + Tag({.title = "Song"})));
    // Opening the song may itself set the timer going, so the test waits until it has gone to
    // sleep before watching it.
    ASSERT_TRUE(WaitFor([&] { return !test::Form(w).Timer1->Enabled(); }));
    QTest::qWait(50);
    EXPECT_FALSE(test::Form(w).Timer1->Enabled());
    // The player's change wakes the timer for one tick, which then sleeps again.
    QSignalSpy ticks(test::Form(w).Timer1, &Timer::Tick);
    Sound().SetFileName(RealSong());
    ASSERT_TRUE(WaitFor([&] { return ticks.count() > 0; }));
    ASSERT_TRUE(WaitFor([&] { return !test::Form(w).Timer1->Enabled(); }));
    QTest::qWait(50);
    // The extra wait gives a timer that keeps running the chance to tick again, which would push
    // the count above one.
    EXPECT_EQ(ticks.count(), 1);
}

TEST_F(TagEditTest, AFileChangedOnDiskIsLeftAloneAndReadAgain)
{
    const QByteArray audio = Audio();
    const QByteArray tag = Tag({.title = "Theirs", .genre = 8});
    struct Case {
        const char* name;
        QByteArray shown;  // the file when the window read it
        QByteArray onDisk; // after another program changed it
        std::function<void(TagEdit&)> click;
        bool showsTagAfter;
    };
    // Each click goes against what the window last read. Acting on that old view could append a
    // second tag, or cut 128 bytes off a song that no longer has one, leaving 872 of its 1000
    // bytes of audio.
    const Case cases[] = {
        {"save after the tag was removed", audio + Tag({.title = "Mine"}), audio,
         [](TagEdit& w) { w.cmdSaveClick(); }, false},
        {"add after a tag was added", audio, audio + tag, [](TagEdit& w) { w.cmdAddClick(); },
         true},
        {"remove after the tag was removed", audio + Tag({.title = "Mine"}), audio,
         [](TagEdit& w) { w.cmdRemoveClick(); }, false},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        const QString path = Write(QStringLiteral("song.mp3"), c.shown);
        TagEdit& w = Open(path);
        // The file is changed after the window has read it, and the window is not told, so the
        // handler has to notice the difference by itself.
        test::WriteBytes(path, c.onDisk);
        c.click(w);
        EXPECT_EQ(test::ReadBytes(path), c.onDisk) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("changed on disk"))) << c.name;
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Tag Error")) << c.name;
        // After the refusal the window shows the file as it is now, so a second click would act on
        // what the user can see.
        EXPECT_EQ(c.showsTagAfter ? ShowsTag(w) : ShowsNoTag(w), true) << c.name;
        if (c.showsTagAfter) {
            EXPECT_EQ(test::Form(w).Title->text(), QStringLiteral("Theirs")) << c.name;
        }
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Vorby MP3 ID3 Tag Editor")) << c.name;
    }
}

TEST_F(TagEditTest, AVanishedFileIsReportedAndNotCreated)
{
    const QByteArray tagged = Audio() + Tag({.title = "Song"});
    struct Case {
        const char* name;
        QByteArray shown;
        std::function<void(TagEdit&)> click;
    };
    // The window keeps showing what it showed: nothing was added or removed.
    const Case cases[] = {
        {"save", tagged, [](TagEdit& w) { w.cmdSaveClick(); }},
        {"remove", tagged, [](TagEdit& w) { w.cmdRemoveClick(); }},
        {"add", Audio(), [](TagEdit& w) { w.cmdAddClick(); }},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        const QString path = Write(QStringLiteral("song.mp3"), c.shown);
        TagEdit& w = Open(path);
        // The file must be gone before the click. If it could not be removed, the case would test
        // an ordinary save, so the test stops here.
        ASSERT_TRUE(QFile::remove(path));
        c.click(w);
        // Opening a missing path for writing would normally create it, and an empty file or a bare
        // tag would then stand where the song was.
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ZEL Mp3 - 53 - File not found: ") + path)
            << c.name;
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("ZEL Mp3")) << c.name;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Vorby MP3 ID3 Tag Editor")) << c.name;
        // Unlike a file that changed on disk, a missing one gives nothing to read again, so the
        // view from before the click stays: the fields for a tagged song, the notice for a plain
        // one.
        EXPECT_TRUE(c.shown == tagged ? ShowsTag(w) : ShowsNoTag(w)) << c.name;
    }
}

TEST_F(TagEditTest, ASongThatVanishedKeepsTheWindowAsItWas)
{
    TagEdit& w = Open(Write(QStringLiteral("song.mp3"), Audio() + Tag({.title = "Song"})));
    Open(songs.File(QStringLiteral("missing.mp3")));
    // The path moves on to the missing song while the fields still show the earlier one. What the
    // window displays is therefore no proof of which file SongPath() names.
    EXPECT_EQ(w.SongPath(), songs.File(QStringLiteral("missing.mp3")));
    EXPECT_TRUE(ShowsTag(w));
    EXPECT_EQ(test::Form(w).Title->text(), QStringLiteral("Song"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TagEditTest, TheTrayHidesItAndCreatesItHiddenWhereItWasNot)
{
    TrayIcon* tray = TrayIconOf(&Player());
    ASSERT_NE(tray, nullptr);
    // Checked before the tray is used, because the next call is expected to make the window as a
    // side effect.
    EXPECT_FALSE(app->TagEditor().Exists());
    tray->Restore();
    ASSERT_TRUE(app->TagEditor().Exists());
    // The window exists now without having been shown, and before the test has chosen a song.
    // Exists() therefore does not tell whether the user ever opened the editor.
    EXPECT_FALSE(app->TagEditor().Get().isVisible());

    // Shown later for a song chosen since, it shows that song.
    TagEdit& w = Open(Write(QStringLiteral("song.mp3"), Audio() + Tag({.title = "Song"})));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(test::Form(w).Title->text(), QStringLiteral("Song"));
    // Restoring a second time hides the editor that Open() has shown, while the player's window
    // stays visible.
    tray->Restore();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Player().isVisible());
}

TEST_F(TagEditTest, ClosingUnloadsAndTheNextUseLoadsAnew)
{
    TagEdit& first = Open(Write(QStringLiteral("a.mp3"), Audio() + Tag({.title = "A"})));
    // Moved so that the position check at the end proves that the second window is a new one and
    // did not inherit the place of the first.
    first.move(200, 200);
    first.close();
    // Closing does not destroy the window at once; the event loop has to run for that. The
    // reference to the first window must not be used after this wait.
    QTest::qWait(1); // the window goes once its close has run
    EXPECT_FALSE(app->TagEditor().Exists());

    TagEdit& second = Open(Write(QStringLiteral("b.mp3"), Audio() + Tag({.title = "B"})));
    EXPECT_EQ(test::Form(second).Title->text(), QStringLiteral("B"));
    EXPECT_EQ(second.pos(), QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(1, 1));
}

} // namespace
} // namespace zel
