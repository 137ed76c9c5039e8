/*
 * Small helpers for splitting and joining paths, showing times, reading numbers, testing for files
 * and placing windows. Most are plain string work or arithmetic; FileExists asks the file system,
 * and YieldBriefly runs event handlers through DoEvents.
 */
#include "base/helpers.h"

#include "base/dirsearch.h"
#include "base/error.h"
#include "base/events.h"
#include "base/filenames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace zel {

namespace {

QString TwoDigits(std::int32_t part)
{
    QString text = QString::number(part);
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
    return text;
}

bool HasWildcard(QStringView name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

} // namespace

QString FileNameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole path remains.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FormatPlayTime(std::int32_t seconds)
{
    // C++ division cuts toward zero and the remainder takes the dividend's sign.
    const std::int32_t hours = seconds / 3600;
    // 3723 seconds give 1 hour, 62 % 60 = 2 minutes and 3 seconds, shown as "1:02:03".
    const std::int32_t minutes = (seconds / 60) % 60;
    const std::int32_t secs = seconds % 60;
    if (hours != 0)
        return QString::number(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') +
               TwoDigits(secs);
    return QString::number(minutes) + QLatin1Char(':') + TwoDigits(secs);
}

std::int32_t RoundSeconds(double seconds)
{
    const double rounded = std::nearbyint(seconds); // the default mode rounds halves to even
    // Written as a negated range test so that NaN, which fails every comparison, throws as well.
    // It must come before the cast, which is undefined for values out of range.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        throw Error(ErrorNumber::Overflow, QStringLiteral("ZEL Mp3"), QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(rounded);
}

QString SongPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString WithoutExtension(const QString& name)
{
    // The lower bound of 0 matters for names under four characters: left() with a negative count
    // would return the whole name.
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    // A second point ends the number, so "-2.5.1" reads as -2.5; a sign or point without digits
    // gives 0.
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    return text.mid(start, i - start).toDouble();
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (path.contains(QChar(0)))
        return true; // an invalid name: the search itself fails
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    const QString last = path.mid(slash + 1);
    if (!last.isEmpty() && !HasWildcard(last)) {
        if (!IsVisibleName(last))
            return false;
        struct stat st {};
        if (::stat(FileNameBytes(path).constData(), &st) == 0)
            return S_ISREG(st.st_mode);
        // Errors other than absence, such as a denied folder, count as existing, just as a failed
        // listing does below.
        return !(errno == ENOENT || errno == ENOTDIR);
    }
    // A trailing "/" leaves no last part, so "*" stands in and any visible ordinary file counts.
    // The limit of 1 ends the listing at the first match.
    const QStringList patterns{last.isEmpty() ? QStringLiteral("*") : last};
    const DirSearch search = FindOrdinaryFiles(folder, patterns, 1);
    if (search.failed)
        return true;
    return !search.names.isEmpty();
}

void YieldBriefly()
{
    // Other handlers can run in here, so state a caller read before may have changed on return.
    for (int round = 0; round < 50; ++round) {
        DoEvents();
        DoEvents();
    }
}

QPointF CentredPosition(double screenWidth, double screenHeight, double width, double height)
{
    // On a screen 1080 high, a window 100 high gets its top at 513 - 50 = 463.
    return QPointF(screenWidth / 2 - width / 2, (screenHeight * 0.95) / 2 - height / 2);
}

} // namespace zel
