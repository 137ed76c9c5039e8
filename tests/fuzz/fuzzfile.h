#pragma once

// What the fuzz targets share: the fuzzer's bytes as a file the readers can open by path,
// without a disk write per input, and a check that stops the run where a promise breaks.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zel::fuzz {

// An anonymous file in memory, reached through its /proc/self/fd path: a regular file to
// every reader, refilled for each input.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const QString& Path() const { return path_; }
    void Fill(const std::uint8_t* data, std::size_t size);
    QByteArray Contents() const;

private:
    int fd_ = -1;
    QString path_;
};

// A temporary folder for targets that need a real file beside which another can be made.
QString ScratchFolder();

[[noreturn]] void Broken(const char* what, const char* file, int line);

} // namespace zel::fuzz

// Like assert, but also in optimised builds: a broken promise is a finding.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::zel::fuzz::Broken(#condition, __FILE__, __LINE__);                                   \
    } while (false)
