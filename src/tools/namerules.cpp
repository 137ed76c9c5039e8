/*
 * Changes the letter case and the separators of song names by fixed text rules. CleanSongName
 * chains four of them; CapitaliseWords and the case changers rest on MapKeepingLength, which
 * rewrites characters in place without altering the length. The public rules, UpperCasePart aside,
 * return a new text and leave their argument alone.
 */
#include "tools/namerules.h"

namespace zel {

namespace {

bool IsAsciiLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

QChar At(const QString& text, qsizetype i)
{
    // The null character past the end lets CapitaliseWords look ahead without checking the length:
    // it equals none of the characters sought there.
    return i < text.size() ? text[i] : QChar();
}

// The simple one-to-one mapping keeps every character in its place. Song names are
// mostly ASCII, which is mapped here without the Unicode tables: a search lower-cases a
// whole folder of names.
template <bool Lower>
void MapKeepingLength(QChar* chars, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c < 0x80) {
            // Bit 0x20 is all that separates the two cases of an ASCII letter: 'A' is 0x41 and 'a'
            // is 0x61.
            if (Lower ? (c >= u'A' && c <= u'Z') : (c >= u'a' && c <= u'z'))
                chars[i] = QChar(static_cast<char16_t>(c ^ 0x20));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, chars[i + 1].unicode());
            const char32_t mapped = Lower ? QChar::toLower(ucs4) : QChar::toUpper(ucs4);
            // A result outside the pair form would need one unit instead of two, so the pair is
            // then kept as it is.
            if (QChar::requiresSurrogates(mapped)) {
                chars[i] = QChar(QChar::highSurrogate(mapped));
                chars[i + 1] = QChar(QChar::lowSurrogate(mapped));
            }
            ++i;
        } else if (const char32_t mapped =
                       Lower ? QChar::toLower(char32_t(c)) : QChar::toUpper(char32_t(c));
                   !QChar::requiresSurrogates(mapped)) {
            chars[i] = QChar(static_cast<char16_t>(mapped));
        }
    }
}

void UpperIfAsciiLower(QString& text, qsizetype i)
{
    if (i < text.size() && IsAsciiLower(text[i]))
        text[i] = text[i].toUpper();
}

} // namespace

QString LowerCaseKeepingLength(const QString& text)
{
    QString result = text;
    if (!result.isEmpty())
        MapKeepingLength<true>(result.data(), result.size());
    return result;
}

QString UpperCaseKeepingLength(const QString& text)
{
    QString result = text;
    if (!result.isEmpty())
        MapKeepingLength<false>(result.data(), result.size());
    return result;
}

void UpperCasePart(QString& text, qsizetype from, qsizetype length)
{
    from = qBound(qsizetype(0), from, text.size());
    // The start is bounded first, as the room left is counted from it: in a text of 5, from 3 with
    // length 9 becomes length 2.
    length = qBound(qsizetype(0), length, text.size() - from);
    if (length > 0)
        MapKeepingLength<false>(text.data() + from, length);
}

QString UnderscoresToSpaces(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('_'), QLatin1Char(' '));
    return result;
}

QString TildesToDashes(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('~'), QLatin1Char('-'));
    return result;
}

QString CapitaliseWords(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString result = LowerCaseKeepingLength(text);
    UpperIfAsciiLower(result, 0);
    qsizetype from = 0;
    for (;;) {
        const qsizetype space = result.indexOf(QLatin1Char(' '), from);
        if (space < 0)
            break;
        const qsizetype start = space + 1;
        // The next search begins behind this space, so the loop moves on even where a word is
        // skipped by continue.
        from = start;
        const QChar c = At(result, start);
        if (c == QLatin1Char('a') && At(result, start + 1) == QLatin1Char('n') &&
            At(result, start + 2) == QLatin1Char('d'))
            continue;
        if (c == QLatin1Char('o') && At(result, start + 1) == QLatin1Char('f') &&
            At(result, start + 2) == QLatin1Char(' '))
            continue;
        if (IsAsciiLower(c)) {
            UpperIfAsciiLower(result, start);
        } else if (c == QLatin1Char('(')) {
            // In "song (live)" the space is at 4 and "(" at 5, so the letter at 6 is raised: "Song
            // (Live)".
            UpperIfAsciiLower(result, start + 1);
            from = start + 1;
        }
    }
    return result;
}

QString SpaceAmpersand(const QString& text)
{
    if (text.contains(QStringLiteral(" & ")))
        return text;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text;
    return text.left(amp) + QStringLiteral(" & ") + text.mid(amp + 1);
}

QString CleanSongName(const QString& text)
{
    // Underscores go first because only a space starts a word: "my_song" becomes "My Song", not
    // "My song".
    return SpaceAmpersand(TildesToDashes(CapitaliseWords(UnderscoresToSpaces(text))));
}

} // namespace zel
