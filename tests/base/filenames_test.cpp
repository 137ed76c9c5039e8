#include "base/filenames.h"

#include "base/dirsearch.h"
#include "support/fixtures.h"

#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace zel {
namespace {

// Every unit of a text that stands for a stray byte.
QList<int> StrayBytes(const QString& text)
{
    QList<int> bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (StrayByteAt(text, i) >= 0)
            bytes << StrayByteAt(text, i);
    }
    return bytes;
}

TEST(FileNameTextTest, ValidUtf8ReadsAsItsCharacters)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // A byte order mark at the start stays: it is part of the name.
    const Case cases[] = {
        {"plain.mp3", QStringLiteral("plain.mp3")},
        {"\xC3\x9Cn\xC3\xAF \xE2\x99\xAB \xE6\x97\xA5.mp3", QStringLiteral("Ünï ♫ 日.mp3")},
        {"\xF0\x9F\x8E\xB5 note", QStringLiteral("\U0001F3B5 note")},
        {"\xEF\xBB\xBFmark", QStringLiteral("\uFEFFmark")},
        {"\xEF\xBF\xBD spelled", QStringLiteral("\uFFFD spelled")},
        // A pair whose second half lies where stray bytes are kept is still a character.
        {"\xF3\xB3\xB3\xB3", QString::fromUcs4(U"\U000F3CF3")},
        {"", QString()},
    };
    for (const Case& c : cases) {
        const QString text = FileNameText(c.bytes);
        EXPECT_EQ(text, c.text) << c.bytes.toStdString();
        EXPECT_FALSE(HasStrayBytes(text)) << c.bytes.toStdString();
        EXPECT_EQ(FileNameBytes(text), c.bytes) << c.bytes.toStdString();
        EXPECT_EQ(DisplayName(text), text) << c.bytes.toStdString();
    }
}

// Each byte outside a valid sequence stands alone; the valid characters around it read
// as themselves.
TEST(FileNameTextTest, InvalidBytesKeepTheirValue)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QList<int> stray;
        QString shown;
    };
    const Case cases[] = {
        {"Latin-1", "caf\xE9", {0xE9}, QStringLiteral("caf\uFFFD")},
        {"Windows-1252 quotes", "\x93q\x94", {0x93, 0x94}, QStringLiteral("\uFFFDq\uFFFD")},
        {"lone continuation", "\x80", {0x80}, QStringLiteral("\uFFFD")},
        {"overlong slash", "\xC0\xAF", {0xC0, 0xAF}, QStringLiteral("\uFFFD\uFFFD")},
        {"overlong three bytes",
         "\xE0\x80\xAF",
         {0xE0, 0x80, 0xAF},
         QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {"encoded surrogate",
         "\xED\xA0\x80",
         {0xED, 0xA0, 0x80},
         QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80",
         {0xF4, 0x90, 0x80, 0x80},
         QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"cut at the end", "x\xE2\x99", {0xE2, 0x99}, QStringLiteral("x\uFFFD\uFFFD")},
        {"cut before a valid one", "\xE2\xC3\xA9", {0xE2}, QStringLiteral("\uFFFD\u00E9")},
        {"0xFF", "\xFF\xFE", {0xFF, 0xFE}, QStringLiteral("\uFFFD\uFFFD")},
        {"a pair, then a byte",
         "\xF3\xB3\xB3\xB3\xB3",
         {0xB3},
         QString::fromUcs4(U"\U000F3CF3\uFFFD")},
    };
    for (const Case& c : cases) {
        const QString text = FileNameText(c.bytes);
        EXPECT_EQ(StrayBytes(text), c.stray) << c.what;
        EXPECT_TRUE(HasStrayBytes(text)) << c.what;
        EXPECT_EQ(FileNameBytes(text), c.bytes) << c.what;
        EXPECT_EQ(DisplayName(text), c.shown) << c.what;
    }
}

// Names that show alike are still two texts, and each gives back its own bytes.
TEST(FileNameTextTest, LookAlikesStayApart)
{
    const QString one = FileNameText("a\xE9.mp3");
    const QString two = FileNameText("a\xE8.mp3");
    const QString spelled = FileNameText("a\xEF\xBF\xBD.mp3"); // a real U+FFFD
    EXPECT_NE(one, two);
    EXPECT_NE(one, spelled);
    EXPECT_NE(one.compare(two, Qt::CaseInsensitive), 0);
    EXPECT_EQ(DisplayName(one), DisplayName(two));
    EXPECT_EQ(DisplayName(one), spelled);
}

TEST(FileNameTextTest, PathsKeepTheirBytes)
{
    const QString folder = FileNameText("/music/old \xE9 folder");
    EXPECT_EQ(AbsoluteFilePath(folder + QStringLiteral("/../x/./") + FileNameText("s\xE9.mp3")),
              FileNameText("/music/x/s\xE9.mp3"));
    EXPECT_EQ(ParentFolder(folder + FileNameText("/s\xE9.mp3")), folder);
    EXPECT_EQ(ParentFolder(QStringLiteral("/a.mp3")), QStringLiteral("/"));

    // A relative path is taken from the current folder, also one that is not UTF-8.
    test::TempFolder temp;
    const QByteArray here = FileNameBytes(temp.Path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(here.constData(), 0700), 0);
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(here.constData()), 0);
    const QString absolute = AbsoluteFilePath(FileNameText("s\xE9.mp3"));
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(FileNameBytes(absolute), here + "/s\xE9.mp3");
}

TEST(FileUriTest, PercentEncodesTheBytes)
{
    EXPECT_EQ(FileUri(FileNameText("/music/caf\xE9 song.mp3")),
              QStringLiteral("file:///music/caf%E9%20song.mp3"));
    EXPECT_EQ(FileUri(QStringLiteral("/music/Ünï 100%.mp3")),
              QStringLiteral("file:///music/%C3%9Cn%C3%AF%20100%25.mp3"));
    // A reader of URIs gets the bytes back.
    const QUrl url(FileUri(FileNameText("/m/\x93q\x94 #1?.mp3")));
    ASSERT_TRUE(url.isValid());
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
              QByteArray("/m/\x93q\x94 #1?.mp3"));
}

// The folder listing gives every name, each by its own bytes.
TEST(FindOrdinaryFilesTest, ListsNamesThatAreNotUtf8)
{
    test::TempFolder folder;
    QSet<QByteArray> expected;
    for (const test::OddName& name : test::NamesNotUtf8()) {
        test::WriteBytes(folder.File(FileNameText(name.bytes)), "x");
        expected << name.bytes;
    }
    test::WriteBytes(folder.File(FileNameText("a\xEF\xBF\xBD.mp3")), "x");
    expected << "a\xEF\xBF\xBD.mp3";
    const DirSearch search = FindOrdinaryFiles(folder.Path(), {QStringLiteral("*.mp3")});
    QSet<QByteArray> listed;
    for (const QString& name : search.names) {
        listed << FileNameBytes(name);
        EXPECT_TRUE(IsOrdinaryFile(folder.File(name))) << name.toStdString();
    }
    EXPECT_EQ(listed, expected);
}

} // namespace
} // namespace zel
