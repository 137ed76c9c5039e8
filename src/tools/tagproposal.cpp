#include "tools/tagproposal.h"

#include "platform/error.h"
#include "tools/namerules.h"

namespace zel {

namespace {

QString WithoutLastFour(const QString& text)
{
    if (text.size() < 4)
        throw Error(ErrorNumber::InvalidArgument, QStringLiteral("ZEL Mp3"),
                    QStringLiteral("Invalid procedure call or argument"));
    return text.left(text.size() - 4);
}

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

} // namespace

ArtistTitle ProposeArtistTitle(const QString& fileName)
{
    const QString cleaned = CleanSongName(CleanSongName(fileName));
    const qsizetype dash = cleaned.indexOf(QLatin1Char('-'));
    ArtistTitle proposal;
    if (dash < 0) {
        proposal.Title = WithoutLastFour(cleaned);
        return proposal;
    }
    proposal.Artist = CapitaliseWords(WithoutTrailingSpaces(cleaned.left(dash)));
    proposal.Title = WithoutLastFour(CapitaliseWords(WithoutLeadingSpaces(cleaned.mid(dash + 1))));
    return proposal;
}

} // namespace zel
