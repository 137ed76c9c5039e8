#include "metadata/songfacts.h"

#include "metadata/musicfile.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zel {

namespace {

constexpr qsizetype ChunkSize = 4096;
constexpr qsizetype TagSize = 128;
// How far behind the tags at its start a song's first frame is sought. Encoders and
// taggers leave padding or a little junk there, never this much.
constexpr qint64 FrameSearchLength = 64 * 1024;
// Some taggers put a second ID3v2 tag behind the first rather than replacing it.
constexpr int MostId3v2Tags = 4;
// RIFF chunks and ASF objects looked at before giving up on a file.
constexpr int MostHeaders = 64;

quint32 Be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

quint32 Le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8;
}

quint32 Le32(const char* p)
{
    return Le16(p) | Le16(p + 2) << 16;
}

quint64 Le64(const char* p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

FrameHeader HeaderAt(const char* p)
{
    return {quint8(p[0]), quint8(p[1]), quint8(p[2]), quint8(p[3])};
}

// The object identifiers of ASF, as the file stores them.
constexpr char AsfHeaderObject[] =
    "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
constexpr char AsfFileProperties[] =
    "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";
constexpr char AsfStreamProperties[] =
    "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65";
constexpr char AsfAudioMedia[] = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";

// Serves the bytes at an offset of the open file from its first chunk or from one more
// chunk read where needed, so that a walk over nearby headers costs a single read.
class ByteSource {
public:
    explicit ByteSource(MusicFile& file)
        : file_(file)
    {}

    qint64 Size() const { return file_.Size(); }
    bool Failed() const { return failed_; }

    // Copies the `length` bytes at `offset` (at most ChunkSize of them) to `out`. False
    // when the file holds fewer of them or a read failed, which Failed() then tells.
    bool Get(qint64 offset, char* out, qsizetype length)
    {
        if (failed_ || offset < 0 || length < 0 || length > ChunkSize || offset > Size() - length)
            return false;
        for (const Chunk* chunk : {&head_, &window_}) {
            if (Holds(*chunk, offset, length)) {
                std::memcpy(out, chunk->bytes.data() + (offset - chunk->at), length);
                return true;
            }
        }
        // Every format's headers begin at the start, so its first chunk is kept.
        Chunk& chunk = head_.at < 0 && offset + length <= ChunkSize ? head_ : window_;
        if (!Load(chunk, &chunk == &head_ ? 0 : offset))
            return false;
        std::memcpy(out, chunk.bytes.data() + (offset - chunk.at), length);
        return true;
    }

    // Makes sure that one chunk holds the `length` bytes at `offset` (or those of them the
    // file holds), so that reads among them cost nothing more.
    void Prefetch(qint64 offset, qsizetype length)
    {
        length = qsizetype(qMin<qint64>(length, Size() - offset));
        if (failed_ || offset < 0 || length <= 0 || Holds(head_, offset, length) ||
            Holds(window_, offset, length))
            return;
        Load(window_, offset);
    }

private:
    struct Chunk {
        qint64 at = -1;
        qsizetype size = 0;
        std::array<char, ChunkSize> bytes;
    };

    static bool Holds(const Chunk& chunk, qint64 offset, qsizetype length)
    {
        return chunk.at >= 0 && offset >= chunk.at && offset + length <= chunk.at + chunk.size;
    }

    bool Load(Chunk& chunk, qint64 offset)
    {
        const qsizetype wanted = qsizetype(qMin<qint64>(ChunkSize, Size() - offset));
        const qint64 got = file_.ReadAt(offset, chunk.bytes.data(), wanted);
        if (got != wanted) {
            failed_ = true;
            chunk.at = -1;
            return false;
        }
        chunk.at = offset;
        chunk.size = wanted;
        return true;
    }

    MusicFile& file_;
    Chunk head_;
    Chunk window_;
    bool failed_ = false;
};

// Whether the frame at `at` is followed by `following` more frames of its stream, or by
// fewer that end the audio exactly: at the end of the file or where an ID3v1 tag starts.
bool FramesFollow(ByteSource& source, const MpegFrame& frame, qint64 at, int following)
{
    qint64 next = at + frame.Length;
    const qint64 size = source.Size();
    for (int i = 0; i < following; ++i) {
        if (next == size)
            return true;
        char marker[3];
        if (next == size - TagSize && source.Get(next, marker, 3) && IsId3v1Marker(marker))
            return true;
        char bytes[4];
        if (!source.Get(next, bytes, 4))
            return false;
        const std::optional<MpegFrame> after = ParseFrameHeader(HeaderAt(bytes));
        if (!after || !after->SameStream(frame))
            return false;
        next += after->Length;
    }
    return true;
}

// A count of none, or of 2^31 frames or more (a song of years), is a damaged header,
// which the song's bytes time better.
void SetFrameCount(SongFacts& facts, quint32 frames, bool variable)
{
    if (frames == 0 || frames > quint32(std::numeric_limits<qint32>::max()))
        return;
    facts.Frames = frames;
    facts.VariableRate = variable;
}

// Reads the header an encoder puts in the first frame: Xing (LAME's VBR) or Info (its
// constant rate) behind the side information, VBRI (Fraunhofer's) 32 bytes in. False when
// the frame holds none.
bool FindFrameCount(ByteSource& source, SongFacts& facts)
{
    const MpegFrame& frame = facts.Frame;
    const qint64 frameEnd = facts.FrameOffset + frame.Length;
    const qint64 xingAt = facts.FrameOffset + 4 + frame.SideInfoSize;
    // Some encoders count a frame's CRC in front of the side information, some do not.
    for (const qint64 at : {xingAt, xingAt + 2}) {
        char bytes[16];
        if (at + 16 > frameEnd || !source.Get(at, bytes, 16))
            continue;
        const bool xing = std::memcmp(bytes, "Xing", 4) == 0;
        if (!xing && std::memcmp(bytes, "Info", 4) != 0)
            continue;
        const quint32 flags = Be32(bytes + 4);
        if (!(flags & 0x01))
            return true; // no count: timed as a constant rate
        SetFrameCount(facts, Be32(bytes + 8), xing);
        return true;
    }
    char vbri[18];
    const qint64 vbriAt = facts.FrameOffset + 36;
    if (vbriAt + 18 <= frameEnd && source.Get(vbriAt, vbri, 18) &&
        std::memcmp(vbri, "VBRI", 4) == 0) {
        SetFrameCount(facts, Be32(vbri + 14), true);
        return true;
    }
    return false;
}

void ReadFrameCount(ByteSource& source, SongFacts& facts)
{
    if (!FindFrameCount(source, facts))
        return;
    // That frame holds no sound, and an encoder may give it a higher bit rate than the
    // stream's, to make room: the frame behind it tells the stream's header.
    char bytes[4];
    if (!source.Get(facts.FrameOffset + facts.Frame.Length, bytes, 4))
        return;
    if (const std::optional<MpegFrame> audio = ParseFrameHeader(HeaderAt(bytes));
        audio && audio->SameStream(facts.Frame))
        facts.Frame = *audio;
}

bool ReadMpeg(ByteSource& source, SongFacts& facts)
{
    const qint64 size = source.Size();
    qint64 start = 0;
    for (int i = 0; i < MostId3v2Tags; ++i) {
        char header[10];
        if (!source.Get(start, header, 10))
            break;
        const qint64 tag = Id3v2TagSize(header, 10);
        if (tag == 0)
            break;
        start += tag;
    }
    if (source.Failed())
        return false;

    // A header right behind the tags needs one frame behind it to be taken; one found
    // further on, past bytes that are no frame, needs two.
    const qint64 limit = qMin(size, start + FrameSearchLength);
    for (qint64 base = start; base < limit; base += ChunkSize - 3) {
        std::array<char, ChunkSize> bytes;
        const qsizetype length = qsizetype(qMin<qint64>(ChunkSize, size - base));
        if (length < 4 || !source.Get(base, bytes.data(), length))
            break;
        for (qsizetype i = 0; i + 4 <= length && base + i < limit; ++i) {
            if (quint8(bytes[i]) != 0xFF || (quint8(bytes[i + 1]) & 0xE0) != 0xE0)
                continue;
            const std::optional<MpegFrame> frame = ParseFrameHeader(HeaderAt(bytes.data() + i));
            if (!frame)
                continue;
            // The next header and an encoder's header in this frame, in one read.
            source.Prefetch(base + i, qsizetype(qMax<qint64>(frame->Length + 4, 64)));
            if (!FramesFollow(source, *frame, base + i, base + i == start ? 1 : 2))
                continue;
            facts.Format = SongFormat::Mpeg;
            facts.Frame = *frame;
            facts.FrameOffset = base + i;
            break;
        }
        if (facts.Format == SongFormat::Mpeg || source.Failed() || base + length >= size)
            break;
    }
    if (source.Failed())
        return false;
    if (facts.Format != SongFormat::Mpeg)
        return true;
    ReadFrameCount(source, facts);
    return !source.Failed();
}

// The play length and rates of MPEG audio, once the tail is known.
void TimeMpeg(SongFacts& facts)
{
    const MpegFrame& frame = facts.Frame;
    facts.AudioEnd = facts.FileBytes - (facts.HasId3v1() ? TagSize : 0);
    const qint64 audioBytes = qMax<qint64>(0, facts.AudioEnd - facts.FrameOffset);
    facts.SampleRate = frame.SampleRate;
    facts.Channels = frame.Channels;
    facts.BitRate = frame.BitRate;
    if (facts.Frames > 0) {
        facts.Seconds = double(facts.Frames) * frame.SamplesPerFrame / frame.SampleRate;
        if (facts.VariableRate)
            facts.BitRate = qint32(std::lround(double(audioBytes) * 8 / facts.Seconds / 1000));
    } else {
        facts.Seconds = double(audioBytes) * 8 / (double(frame.BitRate) * 1000);
    }
}

bool ReadWave(ByteSource& source, SongFacts& facts)
{
    const qint64 size = source.Size();
    char riff[4];
    source.Get(0, riff, 4);
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
    qint64 ds64Data = -1;
    bool haveFormat = false;
    quint32 channels = 0;
    quint32 rate = 0;
    quint32 byteRate = 0;
    quint32 blockAlign = 0;
    qint64 dataAt = -1;
    qint64 dataBytes = 0;
    qint64 at = 12;
    for (int i = 0; i < MostHeaders && at + 8 <= size; ++i) {
        char header[8];
        if (!source.Get(at, header, 8))
            break;
        const qint64 length = Le32(header + 4);
        const qint64 body = at + 8;
        if (std::memcmp(header, "ds64", 4) == 0 && length >= 24) {
            char ds64[24];
            if (source.Get(body, ds64, 24))
                ds64Data = qint64(qMin<quint64>(Le64(ds64 + 8), quint64(size)));
        } else if (std::memcmp(header, "fmt ", 4) == 0 && length >= 16) {
            char format[16];
            if (source.Get(body, format, 16)) {
                haveFormat = true;
                channels = Le16(format + 2);
                rate = Le32(format + 4);
                byteRate = Le32(format + 8);
                blockAlign = Le16(format + 12);
            }
        } else if (std::memcmp(header, "data", 4) == 0) {
            dataAt = body;
            dataBytes = rf64 && length == 0xFFFFFFFF && ds64Data >= 0 ? ds64Data : length;
        }
        if (haveFormat && dataAt >= 0)
            break;
        at = body + length + (length & 1);
    }
    if (source.Failed())
        return false;
    if (!haveFormat || dataAt < 0)
        return true;
    // A recorder that was cut off, or that wrote to a pipe, leaves a data size larger than
    // what follows; the audio then runs to the end of the file.
    dataBytes = qMin(dataBytes, size - dataAt);
    if (byteRate == 0)
        byteRate = rate * blockAlign;
    facts.Format = SongFormat::Wave;
    facts.AudioEnd = dataAt + dataBytes;
    facts.SampleRate = qint32(qMin<quint32>(rate, std::numeric_limits<qint32>::max()));
    facts.Channels = int(channels);
    facts.BitRate = qint32(std::lround(double(byteRate) * 8 / 1000));
    facts.Seconds = byteRate > 0 ? double(dataBytes) / byteRate : 0;
    return true;
}

bool ReadAsf(ByteSource& source, SongFacts& facts)
{
    const qint64 size = source.Size();
    char header[30];
    if (!source.Get(0, header, 30))
        return !source.Failed();
    const qint64 headerEnd = qint64(qMin<quint64>(Le64(header + 16), quint64(size)));
    const quint32 objects = Le32(header + 24);
    bool haveFile = false;
    quint64 fileSize = 0;
    quint64 duration = 0; // in 100 ns
    quint64 preroll = 0;  // in ms, played before the duration's time starts
    bool broadcast = false;
    bool haveAudio = false;
    quint32 channels = 0;
    quint32 rate = 0;
    quint32 byteRate = 0;
    qint64 at = 30;
    for (quint32 i = 0; i < objects && i < MostHeaders && at + 24 <= headerEnd; ++i) {
        char object[24];
        if (!source.Get(at, object, 24))
            break;
        const quint64 length = Le64(object + 16);
        if (length < 24 || length > quint64(headerEnd - at))
            break;
        if (std::memcmp(object, AsfFileProperties, 16) == 0 && length >= 104) {
            char properties[80];
            if (source.Get(at + 24, properties, 80)) {
                haveFile = true;
                fileSize = Le64(properties + 16);
                duration = Le64(properties + 40);
                preroll = Le64(properties + 56);
                broadcast = Le32(properties + 64) & 0x01;
            }
        } else if (std::memcmp(object, AsfStreamProperties, 16) == 0 && !haveAudio &&
                   length >= 78 + 16) {
            char stream[16];
            char format[16];
            if (source.Get(at + 24, stream, 16) && std::memcmp(stream, AsfAudioMedia, 16) == 0 &&
                source.Get(at + 78, format, 16)) {
                haveAudio = true;
                channels = Le16(format + 2);
                rate = Le32(format + 4);
                byteRate = Le32(format + 8);
            }
        }
        at += qint64(length);
    }
    if (source.Failed())
        return false;
    if (!haveFile)
        return true;
    facts.Format = SongFormat::Asf;
    facts.AudioEnd = fileSize > 0 && fileSize <= quint64(size) ? qint64(fileSize) : size;
    // A broadcast's header was written before its length was known.
    if (!broadcast)
        facts.Seconds = qMax(0.0, double(duration) / 1e7 - double(preroll) / 1000);
    facts.SampleRate = qint32(qMin<quint32>(rate, std::numeric_limits<qint32>::max()));
    facts.Channels = int(channels);
    facts.BitRate = qint32(std::lround(double(byteRate) * 8 / 1000));
    return true;
}

// Whether the last frame of an MPEG stream ends where the tail begins: a frame of the
// stream ends there and the frame before it ends where that one starts.
bool FramesEndAt(MusicFile& file, const SongFacts& facts, qint64 end)
{
    const qint64 from = qMax(facts.FrameOffset, end - 2 * ChunkSize);
    std::array<char, 2 * ChunkSize> bytes;
    const qsizetype length = qsizetype(end - from);
    if (length < 8 || file.ReadAt(from, bytes.data(), length) != length)
        return false;
    const auto frameAt = [&](qsizetype i) -> std::optional<MpegFrame> {
        if (i < 0 || i + 4 > length)
            return std::nullopt;
        std::optional<MpegFrame> frame = ParseFrameHeader(HeaderAt(bytes.data() + i));
        if (!frame || !frame->SameStream(facts.Frame))
            return std::nullopt;
        return frame;
    };
    for (qsizetype i = length - 4; i >= 0; --i) {
        const std::optional<MpegFrame> last = frameAt(i);
        if (!last || i + last->Length != length)
            continue;
        for (qsizetype j = i - 4; j >= 0; --j) {
            const std::optional<MpegFrame> before = frameAt(j);
            if (before && j + before->Length == i)
                return true;
        }
    }
    return false;
}

} // namespace

bool IsId3v1Marker(const char* bytes)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(bytes[0]) == 'T' && upper(bytes[1]) == 'A' && upper(bytes[2]) == 'G';
}

bool SongFacts::HasId3v1() const
{
    return TailSize == TagSize && IsId3v1Marker(Tail.data());
}

qint64 Id3v2TagSize(const char* bytes, qsizetype size)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    if (size < 10 || std::memcmp(bytes, "ID3", 3) != 0 || u[3] < 2 || u[3] > 4 || u[4] == 0xFF)
        return 0;
    qint64 length = 0;
    for (int i = 6; i < 10; ++i) {
        if (u[i] & 0x80)
            return 0;
        length = length << 7 | u[i];
    }
    const bool footer = u[3] == 4 && (u[5] & 0x10);
    return 10 + length + (footer ? 10 : 0);
}

bool ReadSongFacts(MusicFile& file, SongFacts& facts)
{
    facts = SongFacts();
    facts.FileBytes = file.Size();
    ByteSource source(file);
    char magic[16] = {};
    const bool probed = source.Get(0, magic, qsizetype(qMin<qint64>(16, file.Size())));
    if (source.Failed())
        return false;
    bool read = true;
    if (probed && file.Size() >= 12 &&
        (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "RF64", 4) == 0) &&
        std::memcmp(magic + 8, "WAVE", 4) == 0)
        read = ReadWave(source, facts);
    else if (probed && file.Size() >= 30 && std::memcmp(magic, AsfHeaderObject, 16) == 0)
        read = ReadAsf(source, facts);
    else
        read = ReadMpeg(source, facts);
    if (!read)
        return false;

    if (facts.FileBytes >= TagSize) {
        if (!source.Get(facts.FileBytes - TagSize, facts.Tail.data(), TagSize))
            return false;
        facts.TailSize = TagSize;
    }
    if (facts.Format == SongFormat::Mpeg)
        TimeMpeg(facts);
    return true;
}

// Whether an APEv2 or Lyrics3 block ends at the place: readers find one only through the
// ID3v1 tag's marker behind it, or at the end of the file.
bool OtherTagEndsAt(MusicFile& file, qint64 end)
{
    char before[32];
    return end >= 32 && file.ReadAt(end - 32, before, 32) == 32 &&
           (std::memcmp(before, "APETAGEX", 8) == 0 ||
            std::memcmp(before + 23, "LYRICS200", 9) == 0 ||
            std::memcmp(before + 23, "LYRICSEND", 9) == 0);
}

bool TagPlaceFollowsAudio(MusicFile& file)
{
    const qint64 size = file.Size();
    const qint64 end = size - TagSize;
    if (end < 0)
        return false;
    if (OtherTagEndsAt(file, end))
        return false;
    SongFacts facts;
    if (!ReadSongFacts(file, facts))
        return false;
    switch (facts.Format) {
    case SongFormat::Mpeg:
        return FramesEndAt(file, facts, end);
    case SongFormat::Wave: {
        // The RIFF container says where it ends; a block behind it is no part of it. An
        // RF64 file keeps that length in its ds64 chunk.
        char riff[28];
        if (file.ReadAt(0, riff, 28) != 28)
            return false;
        if (std::memcmp(riff, "RIFF", 4) == 0)
            return 8 + qint64(Le32(riff + 4)) == end;
        return std::memcmp(riff, "RF64", 4) == 0 && std::memcmp(riff + 12, "ds64", 4) == 0 &&
               Le64(riff + 20) + 8 == quint64(end);
    }
    case SongFormat::Asf:
        return facts.AudioEnd == end;
    case SongFormat::Unknown:
        break;
    }
    return false;
}

bool EndsWithBlankedTag(MusicFile& file)
{
    const qint64 size = file.Size();
    std::array<char, TagSize> tail;
    if (size < TagSize || file.ReadAt(size - TagSize, tail.data(), TagSize) != TagSize)
        return false;
    for (qsizetype i = 0; i < TagSize - 1; ++i) {
        if (tail[i] != 0)
            return false;
    }
    // Behind an APEv2 or Lyrics3 block a blanked tag hides the block from every reader: a
    // write puts the tag back over it.
    return OtherTagEndsAt(file, size - TagSize) || TagPlaceFollowsAudio(file);
}

} // namespace zel
