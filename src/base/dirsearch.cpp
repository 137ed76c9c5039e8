#include "base/dirsearch.h"

#include "base/filenames.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace zel {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsRegularPath(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolderPath(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a folder for listing; sets `missing` or `failed` when it cannot.
std::unique_ptr<DIR, DirCloser> OpenFolder(QByteArray& base, DirSearch& result)
{
    if (base.contains('\0')) {
        result.failed = true;
        result.error = EINVAL;
        return nullptr;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(base.constData()));
    if (!dir) {
        result.error = errno;
        if (errno == ENOENT || errno == ENOTDIR)
            result.missing = true;
        else
            result.failed = true;
        return nullptr;
    }
    if (!base.endsWith('/'))
        base += '/';
    return dir;
}

// Case-insensitive match of one pattern from position p against the name from n.
bool MatchFrom(QStringView pattern, qsizetype p, QStringView name, qsizetype n)
{
    // Iterative match with one backtrack point per "*", linear in practice.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                          pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool IsVisibleName(QStringView name)
{
    return !name.startsWith(QLatin1Char('.'));
}

bool IsOrdinaryFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (!IsVisibleName(QStringView(path).mid(slash + 1)))
        return false;
    return IsRegularPath(FileNameBytes(path));
}

bool WildcardMatch(QStringView pattern, QStringView name)
{
    // "*.mp3" and the like, the patterns the lists use, are a comparison of the end.
    if (pattern.startsWith(QLatin1Char('*'))) {
        const QStringView rest = pattern.mid(1);
        if (!rest.contains(QLatin1Char('*')) && !rest.contains(QLatin1Char('?')))
            return name.endsWith(rest, Qt::CaseInsensitive);
    }
    return MatchFrom(pattern, 0, name, 0);
}

QStringList SplitPatterns(const QString& patterns)
{
    return patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool MatchesAnyPattern(const QStringList& patterns, QStringView name)
{
    for (const QString& pattern : patterns) {
        if (WildcardMatch(pattern, name))
            return true;
    }
    return false;
}

namespace {

// Lists the visible entries of `folder` that are of `type`: an entry that is a link, or
// whose type the file system does not give, counts when `isKind` says its target is of
// that kind. `take` gets each name, in the folder's own order, until it returns false.
template <class Take>
DirSearch ListEntriesOfKind(const QString& folder, unsigned char type,
                            bool (*isKind)(const QByteArray&), Take take)
{
    DirSearch result;
    QByteArray base = FileNameBytes(folder.isEmpty() ? QStringLiteral(".") : folder);
    const std::unique_ptr<DIR, DirCloser> dir = OpenFolder(base, result);
    if (!dir)
        return result;
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != type && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        if (!take(result, entry->d_name,
                  [&] { return entry->d_type == type || isKind(base + entry->d_name); }))
            break;
    }
    return result;
}

} // namespace

DirSearch FindOrdinaryFiles(const QString& folder, const QStringList& patterns, int limit)
{
    // The pattern first: it costs no system call, the link's check does.
    return ListEntriesOfKind(folder, DT_REG, IsRegularPath,
                             [&](DirSearch& result, const char* bytes, auto isOrdinary) {
                                 const QString name = FileNameText(bytes);
                                 if (MatchesAnyPattern(patterns, name) && isOrdinary())
                                     result.names.append(name);
                                 return limit <= 0 || result.names.size() < limit;
                             });
}

DirSearch FindSubFolders(const QString& folder)
{
    return ListEntriesOfKind(folder, DT_DIR, IsFolderPath,
                             [](DirSearch& result, const char* bytes, auto isFolder) {
                                 if (isFolder())
                                     result.names.append(FileNameText(bytes));
                                 return true;
                             });
}

} // namespace zel
