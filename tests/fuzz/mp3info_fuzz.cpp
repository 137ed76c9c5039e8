// Mp3Info over arbitrary file contents: the tag and song analysis must never read out of
// bounds or fail, its values must follow from the bytes, and a tag write or clear must
// change nothing but the tag's bytes (a clear that could not blank them cuts them off); a write
// after the audio reuses a blanked tag's place only where the analysis proves it lies behind the
// audio.

#include "fuzzfile.h"

#include "metadata/mp3info.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <cstring>

namespace {

constexpr qsizetype TagSize = 128;

bool IsMarker(const QByteArray& bytes, qsizetype at)
{
    return bytes.mid(at, 3).toUpper() == "TAG";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zel::fuzz::MemoryFile file;
    file.Fill(data, size);
    const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype length = original.size();
    const bool tagged = length >= TagSize && IsMarker(original, length - TagSize);
    bool blanked = false;
    {
        zel::MusicFile song;
        FUZZ_CHECK(song.Open(file.Path(), zel::MusicFile::Access::Read) ==
                   zel::MusicFile::OpenResult::Opened);
        blanked = zel::EndsWithBlankedTag(song);
        FUZZ_CHECK(!blanked || (!tagged && original.mid(length - TagSize, TagSize - 1) ==
                                               QByteArray(TagSize - 1, '\0')));
    }

    zel::Mp3Info info;
    info.SetFileName(file.Path());
    FUZZ_CHECK(info.FileName() == file.Path());
    FUZZ_CHECK(info.FileBytes() == length);
    FUZZ_CHECK(info.HasTag() == tagged);
    FUZZ_CHECK(info.Title().size() <= 30 && info.Artist().size() <= 30 &&
               info.Album().size() <= 30 && info.Comments().size() <= 30 &&
               info.Year().size() <= 4);
    FUZZ_CHECK(tagged || info.Genre() == 12);
    FUZZ_CHECK(info.Seconds() >= 0);
    FUZZ_CHECK(info.InfoString().isEmpty() || info.InfoString().count(QStringLiteral("\r\n")) == 9);
    // A frame has one or two channels; a WAV or WMA header any count it holds.
    FUZZ_CHECK(info.CHANNELS() >= 0);
    FUZZ_CHECK(info.MpegVersion() == 0 || info.CHANNELS() == 1 || info.CHANNELS() == 2);
    FUZZ_CHECK(info.kbits() >= 0);

    // The held record goes back unchanged behind a fresh marker.
    QByteArray expectedTag = "TAG";
    if (tagged) {
        expectedTag += original.right(TagSize - 3);
    } else {
        expectedTag += QByteArray(TagSize - 4, ' ');
        expectedTag += char(12);
    }
    FUZZ_CHECK(info.WriteTag());
    const QByteArray written = file.Contents();
    const qsizetype kept = tagged || blanked ? length - TagSize : length;
    FUZZ_CHECK(written.size() == kept + TagSize);
    FUZZ_CHECK(std::memcmp(written.constData(), original.constData(), kept) == 0);
    FUZZ_CHECK(written.right(TagSize) == expectedTag);

    // Clearing zeroes the marker and the texts, and keeps the genre and the length, where
    // the blanked place is found again behind the audio; elsewhere it cuts the tag off.
    bool blankable = false;
    {
        zel::MusicFile song;
        FUZZ_CHECK(song.Open(file.Path(), zel::MusicFile::Access::Read) ==
                   zel::MusicFile::OpenResult::Opened);
        blankable = zel::TagPlaceFollowsAudio(song) ||
                    (kept >= TagSize && IsMarker(written, kept - TagSize));
    }
    zel::Mp3Info again;
    again.SetFileName(file.Path());
    FUZZ_CHECK(again.HasTag());
    FUZZ_CHECK(again.ClearTag());
    const QByteArray cleared = file.Contents();
    FUZZ_CHECK(cleared.size() == (blankable ? written.size() : kept));
    FUZZ_CHECK(std::memcmp(cleared.constData(), written.constData(), kept) == 0);
    if (blankable) {
        FUZZ_CHECK(cleared.mid(kept, TagSize - 1) == QByteArray(TagSize - 1, '\0'));
        FUZZ_CHECK(cleared.back() == written.back());
    }
    FUZZ_CHECK(!again.HasTag());
    FUZZ_CHECK(!again.ClearTag());
    return 0;
}
