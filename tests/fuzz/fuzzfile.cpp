/*
 * Keeps one anonymous memory file that Fill rewrites and Contents reads back, while other code
 * opens it by path. A failed create, truncate, write or read ends the process through Broken, so
 * callers get no error to handle.
 */
#include "fuzzfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <unistd.h>

namespace zel::fuzz {

MemoryFile::MemoryFile()
    : fd_(::memfd_create("zelmp3-fuzz", MFD_CLOEXEC))
{
    // The writes keep their journal in the data folder: a scratch one, never the user's.
    if (qEnvironmentVariableIsEmpty("ZELMP3_HOME"))
        qputenv("ZELMP3_HOME", QFile::encodeName(ScratchFolder() + QStringLiteral("/home")));
    if (fd_ < 0)
        Broken("memfd_create", __FILE__, __LINE__);
    // Valid only inside this process and while fd_ stays open.
    path_ = QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

MemoryFile::~MemoryFile()
{
    ::close(fd_);
}

void MemoryFile::Fill(const std::uint8_t* data, std::size_t size)
{
    // Drops the old contents first: 10 bytes after 300 would otherwise keep a 290-byte tail.
    if (::ftruncate(fd_, 0) != 0)
        Broken("ftruncate", __FILE__, __LINE__);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        // A short write just continues at done; zero counts as failure, or the loop could spin
        // forever.
        if (put <= 0)
            Broken("pwrite", __FILE__, __LINE__);
        done += static_cast<std::size_t>(put);
    }
}

QByteArray MemoryFile::Contents() const
{
    // Asks the file itself, since writers using the path may have changed its length since Fill.
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    if (size > 0 && ::pread(fd_, bytes.data(), static_cast<std::size_t>(size), 0) != size)
        Broken("pread", __FILE__, __LINE__);
    return bytes;
}

QString ScratchFolder()
{
    // In memory where the system has it: a save syncs its file, which a disk makes slow.
    static QTemporaryDir folder((QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                     ? QStringLiteral("/dev/shm")
                                     : QDir::tempPath()) +
                                QStringLiteral("/zelmp3-fuzz-XXXXXX"));
    if (!folder.isValid())
        Broken("QTemporaryDir", __FILE__, __LINE__);
    return folder.path();
}

void Broken(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    // Skips static destructors, so the scratch folder stays on after a failed check.
    std::abort();
}

} // namespace zel::fuzz
