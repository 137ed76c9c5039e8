#include "tools/namerules.h"

namespace zel {

namespace {

bool IsAsciiLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

QChar At(const QString& text, qsizetype i)
{
    return i < text.size() ? text[i] : QChar();
}

QString LowerCaseKeepingLength(const QString& text)
{
    // The simple one-to-one mapping keeps every character in its place.
    QString lower = text;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        if (c.isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toLower(QChar::surrogateToUcs4(c, lower[i + 1]));
            if (QChar::requiresSurrogates(folded)) {
                lower[i] = QChar(QChar::highSurrogate(folded));
                lower[i + 1] = QChar(QChar::lowSurrogate(folded));
            }
            ++i;
        } else {
            lower[i] = c.toLower();
        }
    }
    return lower;
}

void UpperIfAsciiLower(QString& text, qsizetype i)
{
    if (i < text.size() && IsAsciiLower(text[i]))
        text[i] = text[i].toUpper();
}

} // namespace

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
    return SpaceAmpersand(TildesToDashes(CapitaliseWords(UnderscoresToSpaces(text))));
}

} // namespace zel
