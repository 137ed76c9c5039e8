/*
 * Checks two genre tables against fixed spellings and against each other. Mp3Info's table starts
 * with an empty entry, so genre n sits at position n + 1 and its names end at 147. The tag
 * editor's table is sorted by name instead, so each item carries its own number, and that list
 * runs to 148. The tests pin the positions first, then use the Mp3Info names as the expected ones
 * wherever the editor has no spelling of its own.
 */
#include "metadata/genres.h"
#include "metadata/mp3info.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace zel {
namespace {

QString InfoName(int genre)
{
    // The shift skips the empty entry: 0 reads position 1, "Blues", and 147 reads position 148,
    // "Synthpop". There is no range check, so 148 would index past the 149 entries.
    return Mp3InfoGenres()[genre + 1].toString();
}

TEST(Mp3InfoGenresTest, SpellingsWherePublishedListsDiffer)
{
    const std::map<int, const char*> spellings = {
        {14, "R&B"},         {29, "Jazz+Funk"},
        {37, "Sound Clip"},  {40, "Alt. Rock"},
        {63, "Jungle"},      {64, "Native American"},
        {67, "Psychadelic"}, {78, "Rock & Roll"},
        {81, "Folk/Rock"},   {84, "Fast-Fusion"},
        {85, "Bebob"},       {90, "Avantgarde"},
        {100, "Humour"},     {119, "Freestyle"},
        {123, "ACappella"},  {129, "Hardcore"},
        {132, "BritPop"},    {133, "Afro-Punk"},
        {134, "Polsk Punk"}, {136, "Christian Gangsta Rap"},
        {146, "JPop"},       {147, "Synthpop"},
        {0, "Blues"},        {12, "Other"},
        {79, "Hard Rock"},   {80, "Folk"},
    };
    ASSERT_EQ(Mp3InfoGenres().size(), 149u);
    EXPECT_TRUE(Mp3InfoGenres()[0].isEmpty());
    for (const auto& [genre, name] : spellings)
        EXPECT_EQ(InfoName(genre), QLatin1StringView(name)) << genre;
}

TEST(Mp3InfoGenresTest, GenreTextByPosition)
{
    const Mp3Info info;
    EXPECT_EQ(info.GenreText(0), QString());
    EXPECT_EQ(info.GenreText(1), QStringLiteral("Blues"));
    EXPECT_EQ(info.GenreText(13), QStringLiteral("Other"));
    EXPECT_EQ(info.GenreText(148), QStringLiteral("Synthpop"));
    EXPECT_EQ(info.GenreText(149), QString());
    EXPECT_EQ(info.GenreText(-1), QString());
    EXPECT_EQ(info.GenreText(32767), QString());
}

TEST(Mp3InfoGenresTest, FillComboGenreSelectsTheGenreOrTheEmptyItem)
{
    const Mp3Info info;
    struct Case {
        qint16 which;
        int selected;
    };
    // The row is the genre plus one, and anything without a row falls back to the empty item at 0:
    // 12 gives 13, while 148 would need row 149 of a list that ends at 148. -1 lands on 0 by the
    // shift itself, but -5 would give -4.
    for (const Case c : {Case{12, 13}, Case{0, 1}, Case{147, 148}, Case{148, 0}, Case{255, 0},
                         Case{-1, 0}, Case{-5, 0}}) {
        // The item already present must be gone after filling, or the count would be 150.
        StringListItems combo(QStringList{QStringLiteral("left over")});
        info.FillComboGenre(combo, c.which);
        ASSERT_EQ(combo.ListCount(), 149) << c.which;
        EXPECT_EQ(combo.List(0), QString());
        EXPECT_EQ(combo.List(1), QStringLiteral("Blues"));
        EXPECT_EQ(combo.List(148), QStringLiteral("Synthpop"));
        EXPECT_EQ(combo.ListIndex(), c.selected) << c.which;
    }
}

// The comparison of a sorted list box: letter case and hyphens do not count; spaces and
// other marks come before digits and letters.
QString SortKey(QStringView name)
{
    // Dropping the hyphen decides real neighbours: "Euro-House" becomes "eurohouse" and follows
    // "eurodance", whereas the hyphen, which sorts before letters, would put it ahead.
    return name.toString().toLower().remove(QLatin1Char('-'));
}

TEST(TagEditorGenresTest, EveryNumberOnceInSortedOrder)
{
    const auto items = TagEditorGenres();
    ASSERT_EQ(items.size(), 149u);
    std::set<int> numbers;
    for (std::size_t i = 0; i < items.size(); ++i) {
        numbers.insert(items[i].Number);
        if (i > 0) {
            EXPECT_LT(SortKey(items[i - 1].Name), SortKey(items[i].Name))
                << items[i - 1].Name.toString().toStdString() << " / "
                << items[i].Name.toString().toStdString();
        }
    }
    // 149 distinct numbers with a lowest of 0 and a highest of 148 leave no gap, so each number
    // occurs exactly once.
    EXPECT_EQ(numbers.size(), 149u);
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), 148);

    EXPECT_EQ(items.front().Name, u"A Cappella");
    EXPECT_EQ(items.back().Name, u"Vocal");
    EXPECT_EQ(items[95].Name, u"Other");
    auto position = [&items](QStringView name) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Name == name)
                return int(i);
        // A missing name cannot pass the neighbour checks below: -1 + 1 would demand that its
        // successor stand at 0, which "A Cappella" holds.
        return -1;
    };
    EXPECT_EQ(position(u"Euro-House"), position(u"Eurodance") + 1);
    EXPECT_EQ(position(u"Euro-Techno"), position(u"Euro-House") + 1);
    EXPECT_EQ(position(u"Jazz+Funk"), position(u"Jazz") + 1);
    EXPECT_EQ(position(u"JPop"), position(u"Jazz+Funk") + 1);
    EXPECT_EQ(position(u"Pop-Folk"), position(u"Pop/Funk") + 1);
}

TEST(TagEditorGenresTest, NamesAreMp3InfosExceptTheEditorsOwn)
{
    const std::map<int, const char*> own = {
        {30, "Fussion"},      {59, "Gangsta Rap"}, {67, "Psychedelic"},
        {78, "Rock & Jazz"},  {115, "Floklore"},   {118, "Rhytmic Soul"},
        {119, "Free Style"},  {123, "A Cappella"}, {126, "Goe"},
        {132, "Britpop"},     {134, "Polskpunk"},  {136, "Christian Gangsta"},
        {144, "Trash Metal"}, {147, "Synth Pop"},  {148, "Turbo Folk"},
    };
    for (const TagEditorGenre& item : TagEditorGenres()) {
        const auto found = own.find(item.Number);
        // The editor's own names must be looked up first. 148 has no Mp3Info name, so its entry in
        // the map also keeps InfoName from being called out of range.
        const QString expected =
            found != own.end() ? QLatin1StringView(found->second) : InfoName(item.Number);
        EXPECT_EQ(item.Name.toString(), expected) << int(item.Number);
    }
    // Items whose number is easy to confuse with a neighbour.
    const std::pair<const char16_t*, int> carried[] = {
        {u"Jazz", 8},         {u"Jazz+Funk", 29},   {u"JPop", 146},    {u"Eurodance", 54},
        {u"Euro-House", 124}, {u"Euro-Techno", 25}, {u"Pop-Folk", 53}, {u"Pop/Funk", 62},
        {u"Turbo Folk", 148}, {u"Afro-Punk", 133},
    };
    for (const auto& [name, number] : carried) {
        // Without this flag a name absent from the list would run no expectation and pass
        // unnoticed.
        bool seen = false;
        for (const TagEditorGenre& item : TagEditorGenres())
            if (item.Name == QStringView(name)) {
                EXPECT_EQ(item.Number, number) << QStringView(name).toString().toStdString();
                seen = true;
            }
        EXPECT_TRUE(seen) << QStringView(name).toString().toStdString();
    }
}

TEST(TagEditorGenresTest, IndexOfTheItemCarryingANumber)
{
    const auto items = TagEditorGenres();
    for (int number = 0; number <= 148; ++number) {
        const int index = TagEditorGenreIndex(static_cast<quint8>(number));
        // A fatal check, because a result of -1 must not reach the subscript on the next line.
        ASSERT_GE(index, 0) << number;
        EXPECT_EQ(items[index].Number, number);
    }
    EXPECT_EQ(TagEditorGenreIndex(12), 95); // "Other"
    for (int none : {149, 200, 254, 255})
        EXPECT_EQ(TagEditorGenreIndex(static_cast<quint8>(none)), -1) << none;
}

} // namespace
} // namespace zel
