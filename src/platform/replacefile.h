#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace zel {

// Replaces the file's whole content in one step: the bytes go to a new file beside it,
// which takes the old one's place only once every byte is on disk. On any failure the
// old file stays as it was and no stray file is left. Never creates a folder.
bool ReplaceFile(const QString& path, const QByteArray& bytes);

// Replaces several files that belong together (path, bytes): every new file is written
// in full beside its old one first, and only then do they take the old ones' places, one
// after the other. When any of them cannot be written, every file stays as it was.
bool ReplaceFiles(const std::vector<std::pair<QString, QByteArray>>& files);

} // namespace zel
