/*
 * Proposes tag fields from a song's file name, and a file name from its tags. ProposeNewTag lays
 * the song's ID3v2 fields over its defaults and asks ProposeArtistTitle only for an artist or
 * title still empty. ProposeTagName goes the other way, filling each text from ID3v2 and then
 * ID3v1, and TagNameBoxes cuts its result in two for display. The functions keep no state between
 * calls.
 */
#include "tools/tagproposal.h"

#include "base/error.h"
#include "base/helpers.h"
#include "metadata/id3v2tag.h"
#include "tools/nameproposal.h"
#include "tools/namerules.h"

namespace zel {

namespace {

// Exactly four characters give an empty text. Fewer throw, because left() with a negative length
// would return the whole text.
QString WithoutLastFour(const QString& text)
{
    if (text.size() < 4)
        throw Error(ErrorNumber::InvalidArgument, QStringLiteral("ZEL Mp3"),
                    QStringLiteral("Invalid procedure call or argument"));
    return text.left(text.size() - 4);
}

// Only the space character goes; a tab stays, unlike with trimmed().
QString WithoutTrailingSpaces(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QString WithoutLeadingSpaces(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

constexpr quint8 OtherGenre = 12;

} // namespace

ArtistTitle ProposeArtistTitle(const QString& fileName)
{
    const QString cleaned = CleanSongName(CleanSongName(MendedName(fileName)));
    const qsizetype dash = cleaned.indexOf(QLatin1Char('-'));
    ArtistTitle proposal;
    if (dash < 0) {
        proposal.Title = WithoutLastFour(cleaned);
        return proposal;
    }
    // With "abba - waterloo.mp3" as the cleaned name the dash is at 5: "abba " and " waterloo.mp3"
    // lose their inner spaces, and the title loses its ".mp3" last.
    proposal.Artist = CapitaliseWords(WithoutTrailingSpaces(cleaned.left(dash)));
    proposal.Title = WithoutLastFour(CapitaliseWords(WithoutLeadingSpaces(cleaned.mid(dash + 1))));
    return proposal;
}

NewTagProposal ProposeNewTag(const QString& path)
{
    NewTagProposal proposal;
    EditorTag& tag = proposal.Fields;
    tag.Comment = QString::fromLatin1(NewTagComment);
    tag.Genre = OtherGenre;
    if (const std::optional<Id3v2Fields> fields = ReadId3v2Fields(path)) {
        tag.Title = fields->Title;
        tag.Artist = fields->Artist;
        tag.Album = fields->Album;
        tag.Year = fields->Year;
        // An empty comment or an unnumbered genre must not wipe out the defaults set above.
        if (!fields->Comment.isEmpty())
            tag.Comment = fields->Comment;
        if (const quint8 genre = GenreNumberOfName(fields->Genre); genre != NoGenre)
            tag.Genre = genre;
    }
    if (!tag.Title.isEmpty() && !tag.Artist.isEmpty())
        return proposal;
    try {
        // A throw comes before either assignment, so the tag's own texts survive a failure.
        const ArtistTitle named = ProposeArtistTitle(FileNameOf(path));
        if (tag.Artist.isEmpty())
            tag.Artist = named.Artist;
        if (tag.Title.isEmpty())
            tag.Title = named.Title;
    } catch (const Error& error) {
        proposal.Failure = error;
    }
    return proposal;
}

TagName ProposeTagName(const QString& path)
{
    TagName proposal;
    if (const std::optional<Id3v2Fields> fields = ReadId3v2Fields(path)) {
        // Trimmed before the test for emptiness, so a blank ID3v2 text gives way to the ID3v1 one.
        proposal.Artist = fields->Artist.trimmed();
        proposal.Title = fields->Title.trimmed();
    }
    // ID3v1 only for what ID3v2 lacks: it holds 30 characters of a field at most, in one
    // code page, so where both have a text the ID3v2 one is the whole of it.
    if (proposal.Artist.isEmpty() || proposal.Title.isEmpty()) {
        if (const std::optional<EditorTag> tag = ReadEditorTag(path)) {
            if (proposal.Artist.isEmpty())
                proposal.Artist = tag->Artist;
            if (proposal.Title.isEmpty())
                proposal.Title = tag->Title;
        }
    }
    if (proposal.Artist.isEmpty() && proposal.Title.isEmpty())
        proposal.Refusal = QString::fromLatin1(NoTagNameText);
    else
        proposal.Name =
            proposal.Artist + QStringLiteral(" - ") + proposal.Title + QStringLiteral(".mp3");
    return proposal;
}

QStringList TagNameBoxes(const TagName& proposal)
{
    if (!proposal.Refusal.isEmpty())
        return {proposal.Refusal};
    // Joined, the two boxes read the same as Name, so both must keep the same separator and
    // extension.
    return {proposal.Artist + QStringLiteral(" - "), proposal.Title + QStringLiteral(".mp3")};
}

} // namespace zel
