#include "platform/replacefile.h"

#include <QSaveFile>

namespace zel {

bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    // Unbuffered, so that a short write (disk full, size limit) shows in write()'s result
    // rather than being lost in a flush at commit.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (out.write(bytes) != bytes.size() || out.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace zel
