/*
 * Builds the texts the name tools offer for a song and the errors they show when nothing changes.
 * A proposal is mended first, then has one dash spaced out, then is cleaned, so the dash is sought
 * in readable text. Moving a track number is separate and neither mends nor cleans. The functions
 * work on strings alone and keep no state.
 */
#include "tools/nameproposal.h"

#include "base/error.h"
#include "base/filenames.h"
#include "metadata/cp1252.h"
#include "tools/namerules.h"

namespace zel {

namespace {

// Only spaces are trimmed, as the name rules count nothing else as one.
QString WithoutTrailingSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString WithoutLeadingSpaces(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

QString SpacedDashAt(const QString& name, qsizetype dash)
{
    // The dash itself is left out of both halves, so "a  -b" with `dash` 3 gives "a - b".
    return WithoutTrailingSpaces(name.left(dash)) + QStringLiteral(" - ") +
           WithoutLeadingSpaces(name.mid(dash + 1));
}

} // namespace

QString MendedName(const QString& fileName)
{
    if (!HasStrayBytes(fileName))
        return fileName;
    QString mended = fileName;
    for (qsizetype i = 0; i < mended.size(); ++i) {
        // Read from the untouched `fileName`; each stray is replaced by one character, so `i` fits
        // both strings.
        const int byte = StrayByteAt(fileName, i);
        if (byte < 0)
            continue;
        QChar& c = mended[i];
        const char code = static_cast<char>(byte);
        const QChar read = FromCp1252(&code, 1).front();
        // The unassigned bytes read as the control characters of their number.
        c = read.unicode() >= 0x80 && read.unicode() < 0xA0 ? QChar(0xFFFD) : read;
    }
    return mended;
}

QString ProposeSongName(const QString& name)
{
    const QString fileName = MendedName(name);
    QString proposal = fileName;
    const qsizetype first = fileName.indexOf(QLatin1Char('-'));
    if (first >= 0) {
        // Dashes after the second are left alone. In "a-b-c-d" the one at 3 is chosen, giving "a-b
        // - c-d" before cleaning.
        const qsizetype second = fileName.indexOf(QLatin1Char('-'), first + 1);
        proposal = SpacedDashAt(fileName, second >= 0 ? second : first);
    }
    return CleanSongName(CleanSongName(proposal));
}

std::optional<QString> MoveTrackNumber(const QString& text)
{
    if (!text.left(6).contains(QLatin1Char('-')))
        return std::nullopt;
    const qsizetype firstSpace = text.indexOf(QLatin1Char(' '));
    const qsizetype secondSpace =
        firstSpace < 0 ? -1 : text.indexOf(QLatin1Char(' '), firstSpace + 1);
    // Searching from the second space passes over the number's own dash: in "01 - Artist -
    // Title.mp3" that space is at 4 and the dash found at 12. A missing space carries -1 through
    // to the throw.
    const qsizetype dash = secondSpace < 0 ? -1 : text.indexOf(QStringLiteral("- "), secondSpace);
    if (dash < 0)
        throw Error(ErrorNumber::InvalidArgument, QStringLiteral("ZEL Mp3"),
                    QStringLiteral("Invalid procedure call or argument"));
    const QString track = text.left(secondSpace + 1);
    // Here `track` is "01 - ", `middle` "Artist -" and `rest` " Title.mp3". As `rest` keeps its
    // leading space, the track's trailing one is trimmed to avoid a double space.
    const QString middle = text.mid(secondSpace + 1, dash + 1 - (secondSpace + 1));
    const QString rest = text.mid(dash + 1);
    return middle + QLatin1Char(' ') + WithoutTrailingSpaces(track) + rest;
}

Error NoTrackNumberToMove()
{
    return Error(0, QStringLiteral("ZEL Mp3"), QString::fromLatin1(NoTrackNumberText));
}

Error NameAlreadyTidy()
{
    return Error(0, QStringLiteral("ZEL Mp3"), QString::fromLatin1(AlreadyTidyText));
}

} // namespace zel
