#include "platform/replacefile.h"

#include <QSaveFile>

#include <memory>

namespace zel {

bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    return ReplaceFiles({{path, bytes}});
}

bool ReplaceFiles(const std::vector<std::pair<QString, QByteArray>>& files)
{
    std::vector<std::unique_ptr<QSaveFile>> written;
    written.reserve(files.size());
    const auto cancel = [&written] {
        for (const auto& out : written)
            out->cancelWriting();
        return false;
    };
    for (const auto& [path, bytes] : files) {
        auto out = std::make_unique<QSaveFile>(path);
        out->setDirectWriteFallback(false);
        // Unbuffered, so that a short write (disk full, size limit) shows in write()'s
        // result rather than being lost in a flush at commit.
        if (!out->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return cancel();
        written.push_back(std::move(out));
        if (written.back()->write(bytes) != bytes.size() ||
            written.back()->error() != QFileDevice::NoError)
            return cancel();
    }
    bool all = true;
    for (const auto& out : written) {
        // A commit that fails (the disk gave up while syncing) leaves its old file; the
        // files after it are kept back too, so that the fewest possible differ.
        if (!all || !out->commit()) {
            out->cancelWriting();
            all = false;
        }
    }
    return all;
}

} // namespace zel
