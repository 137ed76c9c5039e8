#pragma once

#include <QByteArray>
#include <QString>

namespace zel {

// Replaces the file's whole content in one step: the bytes go to a new file beside it,
// which takes the old one's place only once every byte is on disk. On any failure the
// old file stays as it was and no stray file is left. Never creates a folder.
bool ReplaceFile(const QString& path, const QByteArray& bytes);

} // namespace zel
