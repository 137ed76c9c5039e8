#include "base/settings.h"

#include "base/filenames.h"
#include "base/posixfile.h"
#include "base/replacefile.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace zel {

namespace {

struct Profile {
    QStringList lines;
    QString lineEnd = QStringLiteral("\n");
    bool endsWithBreak = true;
    bool byteOrderMark = false;
};

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

std::optional<Profile> Load(const QString& file)
{
    const std::optional<QByteArray> bytes = posix::ReadRegularFile(file);
    if (!bytes)
        return std::nullopt;
    Profile profile;
    // A byte order mark, or a run of them as editors may leave, belongs to the file and
    // goes back as one; QString::fromUtf8 alone would drop just the first, and the section
    // line behind the others would come and go with the writes.
    QByteArrayView content = *bytes;
    while (content.startsWith(ByteOrderMark)) {
        profile.byteOrderMark = true;
        content = content.sliced(3);
    }
    // As a file name reads, so that a music folder whose name is not UTF-8 keeps its bytes.
    QString text = FileNameText(content);
    if (text.contains(QStringLiteral("\r\n")))
        profile.lineEnd = QStringLiteral("\r\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    profile.endsWithBreak = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    profile.lines = text.split(QLatin1Char('\n'));
    if (profile.endsWithBreak)
        profile.lines.removeLast();
    return profile;
}

bool IsComment(QStringView trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// The name of a section line ("[name]"), or nothing for any other line.
std::optional<QString> SectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or nothing for comments, blanks and other lines.
std::optional<QString> KeyOf(const QString& line, QString* value = nullptr)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || IsComment(trimmed) || trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    if (value)
        *value = trimmed.mid(eq + 1).trimmed();
    return trimmed.left(eq).trimmed();
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the section's line, or -1.
qsizetype FindSection(const Profile& profile, const QString& section)
{
    for (qsizetype i = 0; i < profile.lines.size(); ++i) {
        const auto name = SectionName(profile.lines[i]);
        if (name && SameName(*name, section))
            return i;
    }
    return -1;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Stores the entry in place of the key's line, or after the section's last entry, or in a
// new section at the end. True when the section had to be added.
bool SetKey(Profile& profile, const QString& section, const QString& upperKey, const QString& value)
{
    const QString entry = upperKey + QLatin1Char('=') + value;
    const qsizetype start = FindSection(profile, section);
    if (start < 0) {
        if (!profile.lines.isEmpty() && !profile.lines.last().trimmed().isEmpty())
            profile.lines.append(QString());
        profile.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        profile.lines.append(entry);
        return true;
    }
    qsizetype insertAt = start + 1; // after the section's last entry
    for (qsizetype i = start + 1; i < profile.lines.size(); ++i) {
        const QString& line = profile.lines[i];
        if (SectionName(line))
            break;
        const auto name = KeyOf(line);
        if (name && SameName(*name, upperKey)) {
            profile.lines[i] = entry;
            return false;
        }
        if (!line.trimmed().isEmpty())
            insertAt = i + 1;
    }
    profile.lines.insert(insertAt, entry);
    return false;
}

} // namespace

QString ReadSetting(const QString& section, const QString& key, const QString& file)
{
    const auto profile = Load(file);
    if (!profile)
        return QString();
    const QString wanted = key.toLower();
    const qsizetype start = FindSection(*profile, section);
    if (start < 0)
        return QString();
    for (qsizetype i = start + 1; i < profile->lines.size(); ++i) {
        const QString& line = profile->lines[i];
        if (SectionName(line))
            break;
        QString value;
        const auto name = KeyOf(line, &value);
        if (name && SameName(*name, wanted))
            return value.left(SettingReadLimit);
    }
    return QString();
}

void WriteSetting(const QString& section, const QString& key, const QString& value,
                  const QString& file)
{
    WriteSettings(section, {{key, value}}, file);
}

void WriteSettings(const QString& section, const std::vector<std::pair<QString, QString>>& values,
                   const QString& file)
{
    if (HasLineBreak(section))
        return;
    Profile profile;
    if (QFileInfo::exists(file)) {
        auto loaded = Load(file);
        if (!loaded)
            return; // present but unreadable: leave it alone
        profile = std::move(*loaded);
    }
    bool changed = false;
    bool sectionAdded = false;
    for (const auto& [key, value] : values) {
        if (HasLineBreak(key) || HasLineBreak(value) || key.trimmed().isEmpty())
            continue;
        sectionAdded = SetKey(profile, section, key.toUpper(), value) || sectionAdded;
        changed = true;
    }
    if (!changed)
        return;

    QString text = profile.lines.join(profile.lineEnd);
    if (profile.endsWithBreak || sectionAdded)
        text += profile.lineEnd;

    ReplaceFile(file, (profile.byteOrderMark ? QByteArray(ByteOrderMark) : QByteArray()) +
                          FileNameBytes(text));
}

} // namespace zel
