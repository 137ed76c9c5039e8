// LoadListFile over arbitrary play-list files: every line becomes one entry, and what a
// save writes loads back as the same entries.

#include "fuzzfile.h"

#include "playlist/liststore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zel::fuzz::MemoryFile file;
    static const QString saved = zel::fuzz::ScratchFolder() + QStringLiteral("/PlayList.zel");
    file.Fill(data, size);

    zel::StringListItems loaded;
    zel::LoadListFile(file.Path(), loaded);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Never more entries than line ends, plus a last line without one.
    FUZZ_CHECK(loaded.ListCount() <= bytes.count('\n') + 1);
    FUZZ_CHECK(size > 0 || loaded.ListCount() == 0);
    for (const QString& entry : loaded.Items())
        FUZZ_CHECK(!entry.contains(QLatin1Char('\n')));

    zel::SaveListFile(saved, loaded);
    zel::StringListItems reloaded;
    zel::LoadListFile(saved, reloaded);
    FUZZ_CHECK(reloaded.Items() == loaded.Items());
    return 0;
}
