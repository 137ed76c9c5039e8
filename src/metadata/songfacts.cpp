#include "metadata/songfacts.h"

#include "metadata/musicfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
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

    MusicFile& File() const { return file_; }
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

    // Whether the bytes are held already, so that Get costs no read.
    bool Holds(qint64 offset, qsizetype length) const
    {
        return Holds(head_, offset, length) || Holds(window_, offset, length);
    }

    // The four bytes of a frame header: from a chunk that holds them, else read alone, so
    // that a walk over a song's frames reads their headers and none of the sound.
    bool GetHeader(qint64 offset, char* out)
    {
        if (Holds(offset, 4))
            return Get(offset, out, 4);
        if (failed_ || offset < 0 || offset > Size() - 4)
            return false;
        const qint64 got = file_.ReadAt(offset, out, 4);
        failed_ = got < 0;
        return got == 4;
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

// The frame whose header is at `at`, of the stream `stream` (a free-format stream's length
// comes with it), or nothing.
std::optional<MpegFrame> FrameOfStream(const char* bytes, const MpegFrame* stream)
{
    return ParseFrameHeader(HeaderAt(bytes), stream ? stream->FreeFormatLength : 0);
}

// Whether the frame at `at` is followed by `following` more frames of its stream, or by
// fewer that end the audio exactly: at the end of the file or where an ID3v1 tag starts.
// The frame behind the first is of its version, layer and rate; an encoder writes the
// header of its Xing or Info frame with other mode bits at times. Each one after that
// agrees with the one before in every bit a stream keeps.
bool FramesFollow(ByteSource& source, const MpegFrame& frame, qint64 at, int following)
{
    qint64 next = at + frame.Length;
    const qint64 size = source.Size();
    MpegFrame previous = frame;
    for (int i = 0; i < following; ++i) {
        if (next == size)
            return true;
        char marker[3];
        if (next == size - TagSize && source.Get(next, marker, 3) && IsId3v1Marker(marker))
            return true;
        char bytes[4];
        if (!source.Get(next, bytes, 4))
            return false;
        const std::optional<MpegFrame> after = FrameOfStream(bytes, &frame);
        if (!after || !(i == 0 ? after->SameStream(frame) : after->SameHeaderBits(previous)))
            return false;
        next += after->Length;
        previous = *after;
    }
    return true;
}

// The most a free-format frame may be apart from the next: 640 kbit/s of Layer I at 8 kHz
// and more than any encoder writes.
constexpr qint64 MostFreeFormatLength = 4000;

// A free-format frame tells no length: it is the distance to the next sync word of the
// same header, bit rate index 0 included, less the first frame's padding.
std::optional<MpegFrame> FreeFormatFrameAt(ByteSource& source, qint64 at, const char* header)
{
    const FrameHeader bytes = HeaderAt(header);
    if ((bytes[2] >> 4) != 0)
        return std::nullopt;
    // A length to learn the rest of the header from; the real one follows.
    const std::optional<MpegFrame> probe = ParseFrameHeader(bytes, 1);
    if (!probe)
        return std::nullopt;
    const qint64 padding = probe->Length - 1;
    char window[ChunkSize];
    const qint64 from = at + 4;
    const qsizetype length = qsizetype(qMin<qint64>(MostFreeFormatLength, source.Size() - from));
    if (length < 4 || !source.Get(from, window, length))
        return std::nullopt;
    for (qsizetype i = 0; i + 4 <= length; ++i) {
        if (quint8(window[i]) != 0xFF || (quint8(window[i + 1]) & 0xE0) != 0xE0)
            continue;
        const std::optional<MpegFrame> next =
            ParseFrameHeader(HeaderAt(window + i), qMax<qint64>(1, 4 + i - padding));
        if (next && (quint8(window[i + 2]) >> 4) == 0 && next->SameHeaderBits(*probe))
            return ParseFrameHeader(bytes, 4 + i - padding);
    }
    return std::nullopt;
}

// A header and how much of the stream behind it confirms it.
std::optional<MpegFrame> ConfirmedFrameAt(ByteSource& source, qint64 at, const char* header,
                                          int following)
{
    std::optional<MpegFrame> frame = ParseFrameHeader(HeaderAt(header));
    if (!frame)
        frame = FreeFormatFrameAt(source, at, header);
    if (!frame)
        return std::nullopt;
    // The next header and an encoder's header in this frame, in one read.
    source.Prefetch(at, qsizetype(qMax<qint64>(frame->Length + 4, 64)));
    if (!FramesFollow(source, *frame, at, following))
        return std::nullopt;
    return frame;
}

struct FoundFrame {
    qint64 at = -1;
    MpegFrame frame;
};

// The first frame starting in [from, to) that `following(offset)` frames behind it
// confirm. An ID3v2 tag met on the way is passed over whole: its pictures are full of
// bytes that look like frames.
std::optional<FoundFrame> ScanForFrame(ByteSource& source, qint64 from, qint64 to,
                                       const std::function<int(qint64)>& following)
{
    to = qMin(to, source.Size());
    qint64 base = from;
    while (base < to && !source.Failed()) {
        std::array<char, ChunkSize> bytes;
        const qsizetype length =
            qsizetype(qMin<qint64>(qMin<qint64>(ChunkSize, source.Size() - base), to - base + 3));
        if (length < 4 || !source.Get(base, bytes.data(), length))
            return std::nullopt;
        qint64 skipTo = -1;
        for (qsizetype i = 0; i + 4 <= length && base + i < to; ++i) {
            const char* p = bytes.data() + i;
            if (p[0] == 'I' && p[1] == 'D' && p[2] == '3') {
                char header[10];
                const qint64 tag = source.Get(base + i, header, 10) ? Id3v2TagSize(header, 10) : 0;
                if (tag > 0) {
                    skipTo = base + i + tag;
                    break;
                }
                continue;
            }
            if (quint8(p[0]) != 0xFF || (quint8(p[1]) & 0xE0) != 0xE0)
                continue;
            const qint64 at = base + i;
            if (std::optional<MpegFrame> frame = ConfirmedFrameAt(source, at, p, following(at)))
                return FoundFrame{at, *frame};
            if (source.Failed())
                return std::nullopt;
        }
        if (skipTo >= 0) {
            base = skipTo;
            continue;
        }
        if (base + length >= source.Size())
            break;
        base += length - 3;
    }
    return std::nullopt;
}

// Frames found past bytes that are no frame need more frames behind them, and those found
// far from where the audio was expected more still: junk and pictures hold runs that look
// like a frame or two.
constexpr int FollowingRightBehindTheTags = 1;
constexpr int FollowingAfterJunk = 2;
constexpr int FollowingFarOff = 3;

// The first frame behind `start`, where the tags end. The first 64 KiB are searched byte
// by byte, as other players do. Past them the audio is sought by probing windows at
// doubling distances and at the end; once one holds frames, halving the gap to the last
// window without them brings the search down to a few kilobytes to scan. Audio runs on to
// the end of a song once it starts, so a window inside it always holds a frame start. A
// file of noise costs some twenty reads however large it is.
std::optional<FoundFrame> FindFirstFrame(ByteSource& source, qint64 start)
{
    const qint64 size = source.Size();
    const auto near = [start](qint64 at) {
        return at == start ? FollowingRightBehindTheTags : FollowingAfterJunk;
    };
    const auto far = [](qint64) { return FollowingFarOff; };
    // Most songs start right there: no scan needed.
    char first[4];
    if (source.Get(start, first, 4)) {
        if (std::optional<MpegFrame> frame =
                ConfirmedFrameAt(source, start, first, FollowingRightBehindTheTags))
            return FoundFrame{start, *frame};
    }
    const qint64 nearEnd = qMin(size, start + FrameSearchLength);
    if (std::optional<FoundFrame> found = ScanForFrame(source, start, nearEnd, near))
        return found;
    if (nearEnd >= size || source.Failed())
        return std::nullopt;

    // A window's last header is read with the window itself.
    constexpr qint64 Window = ChunkSize - 3;
    qint64 clear = nearEnd; // no audio starts before this
    std::optional<FoundFrame> hit;
    for (qint64 distance = 2 * FrameSearchLength; !hit; distance *= 2) {
        const bool last = start + distance + 2 * Window >= size;
        const qint64 probe = last ? qMax(clear, size - 2 * Window) : start + distance;
        hit = ScanForFrame(source, probe, last ? size : probe + Window, far);
        if (source.Failed() || (!hit && last))
            return std::nullopt;
        if (!hit)
            clear = probe;
    }
    while (hit->at - clear > 2 * Window) {
        const qint64 middle = clear + (hit->at - clear) / 2;
        if (std::optional<FoundFrame> found = ScanForFrame(source, middle, middle + Window, far))
            hit = found;
        else if (source.Failed())
            return std::nullopt;
        else
            clear = middle;
    }
    if (std::optional<FoundFrame> found = ScanForFrame(source, clear, hit->at, far))
        return found;
    return hit;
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

// What the header an encoder puts in the first frame says.
enum class EncoderHeader {
    None,
    Constant, // LAME's Info: a constant rate, with or without a count
    Variable, // Xing or VBRI: a varying rate, with or without a count
};

// Reads the header an encoder puts in the first frame: Xing (LAME's VBR) or Info (its
// constant rate) behind the side information, VBRI (Fraunhofer's) 32 bytes in.
EncoderHeader FindFrameCount(ByteSource& source, SongFacts& facts)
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
        if (Be32(bytes + 4) & 0x01)
            SetFrameCount(facts, Be32(bytes + 8), xing);
        return xing ? EncoderHeader::Variable : EncoderHeader::Constant;
    }
    char vbri[18];
    const qint64 vbriAt = facts.FrameOffset + 36;
    if (vbriAt + 18 <= frameEnd && source.Get(vbriAt, vbri, 18) &&
        std::memcmp(vbri, "VBRI", 4) == 0) {
        SetFrameCount(facts, Be32(vbri + 14), true);
        return EncoderHeader::Variable;
    }
    return EncoderHeader::None;
}

// Where the sound of an MPEG stream starts, and what its encoder said of it.
struct MpegStream {
    qint64 audioAt = -1;
    EncoderHeader header = EncoderHeader::None;
};

bool ReadMpeg(ByteSource& source, SongFacts& facts, MpegStream& stream)
{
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

    const std::optional<FoundFrame> found = FindFirstFrame(source, start);
    if (source.Failed())
        return false;
    if (!found)
        return true;
    facts.Format = SongFormat::Mpeg;
    facts.Frame = found->frame;
    facts.FrameOffset = found->at;
    const qint64 frameEnd = facts.FrameOffset + facts.Frame.Length;
    stream.header = FindFrameCount(source, facts);
    if (source.Failed())
        return false;
    stream.audioAt = facts.FrameOffset;
    if (stream.header == EncoderHeader::None)
        return true;
    // That frame holds no sound, and an encoder may give it a higher bit rate than the
    // stream's, to make room: the frame behind it tells the stream's header.
    stream.audioAt = frameEnd;
    char bytes[4];
    if (!source.Get(frameEnd, bytes, 4))
        return !source.Failed();
    if (const std::optional<MpegFrame> audio = FrameOfStream(bytes, &facts.Frame);
        audio && audio->SameStream(facts.Frame))
        facts.Frame = *audio;
    return true;
}

// The bit rates, lowest and highest, of the frames an MPEG stream was seen to hold.
struct RateSpread {
    qint32 lowest = 0;
    qint32 highest = 0;

    void Note(qint32 rate)
    {
        lowest = lowest == 0 ? rate : qMin(lowest, rate);
        highest = qMax(highest, rate);
    }
    bool Varies() const { return lowest != highest; }
};

// Notes the rates of the frames from `at` on, as far as the bytes already read hold them.
void NoteHeldRates(ByteSource& source, const MpegFrame& stream, qint64 at, qint64 end,
                   RateSpread& rates)
{
    char bytes[4];
    while (at + 4 <= end && source.Holds(at, 4) && source.Get(at, bytes, 4)) {
        const std::optional<MpegFrame> frame = FrameOfStream(bytes, &stream);
        if (!frame || !frame->SameStream(stream))
            return;
        rates.Note(frame->BitRate);
        at += frame->Length;
    }
}

// Whether the frames of a stream that counts none must be counted: when their rate changes
// in the frames at its start that the first reads hold, or in a window halfway through
// (an encoder of a varying rate gives the silence a song may start with one low rate
// throughout); or when no frame of the stream stands halfway, so the audio ends before
// the file does.
bool MustCountFrames(ByteSource& source, const SongFacts& facts, qint64 audioAt)
{
    RateSpread rates;
    NoteHeldRates(source, facts.Frame, audioAt, facts.AudioEnd, rates);
    if (rates.Varies())
        return true;
    const qint64 middle = audioAt + (facts.AudioEnd - audioAt) / 2;
    if (source.Holds(middle, 4))
        return false; // a short song: its first reads hold it all
    const std::optional<FoundFrame> found =
        ScanForFrame(source, middle, middle + ChunkSize, [](qint64) { return FollowingAfterJunk; });
    if (!found || !found->frame.SameStream(facts.Frame))
        return !source.Failed();
    NoteHeldRates(source, facts.Frame, found->at, facts.AudioEnd, rates);
    return rates.Varies();
}

// How many bytes a walk may search, over the whole song, for the stream again where it
// loses it: damage is a few frames wide; past that the rest of the file is no audio.
constexpr qint64 MostResyncBytes = 4 * FrameSearchLength;

struct FrameWalk {
    qint64 frames = 0;
    qint64 samples = 0;
    qint64 bytes = 0;
    RateSpread rates;
};

// Counts the frames of the stream from `at` to `end`, reading each header and nothing of
// the sound between them.
FrameWalk WalkFrames(ByteSource& source, const MpegFrame& stream, qint64 at, qint64 end)
{
    FrameWalk walk;
    qint64 resync = MostResyncBytes;
    while (at + 4 <= end) {
        char bytes[4];
        if (!source.GetHeader(at, bytes))
            break;
        const std::optional<MpegFrame> frame = FrameOfStream(bytes, &stream);
        if (frame && frame->SameStream(stream)) {
            if (at + frame->Length > end)
                break; // cut off: no whole frame to play
            ++walk.frames;
            walk.samples += frame->SamplesPerFrame;
            walk.bytes += frame->Length;
            walk.rates.Note(frame->BitRate);
            at += frame->Length;
            continue;
        }
        if (resync <= 0)
            break;
        const qint64 to = qMin(end, at + qMin(resync, FrameSearchLength));
        const std::optional<FoundFrame> found =
            ScanForFrame(source, at + 1, to, [](qint64) { return FollowingAfterJunk; });
        resync -= (found ? found->at : to) - at;
        if (!found || !found->frame.SameStream(stream))
            break;
        at = found->at;
    }
    return walk;
}

// Whether a count of frames can be the song's: an average rate within the stream's table,
// with room for what may stand behind the audio. A count of a song cut short or grown by
// junk far beyond that is not.
bool CountFits(const SongFacts& facts, double averageRate)
{
    const auto [lowest, highest] = BitRateRange(facts.Frame);
    return averageRate >= lowest / 2.0 && averageRate <= highest * 2.0;
}

// The play length and rates of MPEG audio, once the tail is known.
bool TimeMpeg(ByteSource& source, SongFacts& facts, const MpegStream& stream)
{
    const MpegFrame& frame = facts.Frame;
    facts.AudioEnd = facts.FileBytes - (facts.HasId3v1() ? TagSize : 0);
    const qint64 audioBytes = qMax<qint64>(0, facts.AudioEnd - facts.FrameOffset);
    facts.SampleRate = frame.SampleRate;
    facts.Channels = frame.Channels;
    facts.BitRate = frame.BitRate;
    bool walk = false;
    if (facts.Frames > 0) {
        facts.Seconds = double(facts.Frames) * frame.SamplesPerFrame / frame.SampleRate;
        const double average = double(audioBytes) * 8 / facts.Seconds / 1000;
        walk = !CountFits(facts, average);
        if (!walk && facts.VariableRate)
            facts.BitRate = qint32(std::lround(average));
    } else {
        walk = stream.header == EncoderHeader::Variable ||
               MustCountFrames(source, facts, stream.audioAt);
    }
    if (source.Failed())
        return false;
    if (walk) {
        const FrameWalk counted = WalkFrames(source, frame, stream.audioAt, facts.AudioEnd);
        if (source.Failed())
            return false;
        if (counted.frames > 0) {
            facts.Seconds = double(counted.samples) / frame.SampleRate;
            facts.BitRate = qint32(std::lround(double(counted.bytes) * 8 / facts.Seconds / 1000));
            facts.VariableRate = counted.rates.Varies();
            return true;
        }
    }
    if (facts.Frames == 0 || walk) {
        // A free-format rate is known to the byte of its frames, closer than its kbit/s.
        const double bitsPerSecond =
            frame.FreeFormatLength > 0
                ? double(frame.FreeFormatLength) * 8 * frame.SampleRate / frame.SamplesPerFrame
                : double(frame.BitRate) * 1000;
        facts.Seconds = double(audioBytes) * 8 / bitsPerSecond;
        facts.VariableRate = false;
    }
    return true;
}

// Whether the four bytes can be a chunk's name: printable ASCII, as every name is.
bool IsChunkName(const char* name)
{
    return std::all_of(name, name + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The format tags of sound stored as plain samples, which the byte rate times exactly.
bool IsPcmFormat(quint32 tag)
{
    constexpr quint32 Pcm = 1;
    constexpr quint32 Float = 3;
    constexpr quint32 ALaw = 6;
    constexpr quint32 MuLaw = 7;
    return tag == Pcm || tag == Float || tag == ALaw || tag == MuLaw;
}

bool ReadWave(ByteSource& source, SongFacts& facts)
{
    const qint64 size = source.Size();
    char riff[4];
    source.Get(0, riff, 4);
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
    qint64 ds64Data = -1;
    bool haveFormat = false;
    quint32 formatTag = 0;
    quint32 channels = 0;
    quint32 rate = 0;
    quint32 byteRate = 0;
    quint32 blockAlign = 0;
    qint64 samples = -1; // the fact chunk's count per channel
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
            char format[40] = {};
            if (source.Get(body, format, qsizetype(qMin<qint64>(length, 40)))) {
                haveFormat = true;
                formatTag = Le16(format);
                channels = Le16(format + 2);
                rate = Le32(format + 4);
                byteRate = Le32(format + 8);
                blockAlign = Le16(format + 12);
                // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
                if (formatTag == 0xFFFE && length >= 40)
                    formatTag = Le16(format + 24);
            }
        } else if (std::memcmp(header, "fact", 4) == 0 && length >= 4) {
            char count[4];
            if (source.Get(body, count, 4))
                samples = Le32(count);
        } else if (std::memcmp(header, "data", 4) == 0) {
            dataAt = body;
            if (rf64 && length == 0xFFFFFFFF && ds64Data >= 0)
                dataBytes = ds64Data;
            else if (length == 0 || length == 0xFFFFFFFF)
                dataBytes = size - body; // written to a pipe: the size was never filled in
            else
                dataBytes = length;
        }
        // A compressed format's sample count may follow its data.
        if (haveFormat && dataAt >= 0 && (IsPcmFormat(formatTag) || samples >= 0))
            break;
        if (dataAt >= 0 && dataAt + dataBytes >= size)
            break;
        at = body + (dataAt == body ? dataBytes : length);
        // A chunk of odd length is followed by a pad byte, which some writers leave out.
        if (length & 1) {
            char next[4];
            if (!(source.Get(at + 1, next, 4) && IsChunkName(next)) && source.Get(at, next, 4) &&
                IsChunkName(next))
                continue;
            ++at;
        }
    }
    if (source.Failed())
        return false;
    if (!haveFormat || dataAt < 0)
        return true;
    // A recorder that was cut off leaves a data size larger than what follows; the audio
    // then runs to the end of the file.
    dataBytes = qMin(dataBytes, size - dataAt);
    if (byteRate == 0)
        byteRate = rate * blockAlign;
    facts.Format = SongFormat::Wave;
    facts.AudioEnd = dataAt + dataBytes;
    facts.SampleRate = qint32(qMin<quint32>(rate, std::numeric_limits<qint32>::max()));
    facts.Channels = int(channels);
    // A compressed format's byte rate is the encoder's estimate, and some write a wrong
    // one; its sample count is exact. 0 and 0xFFFFFFFF are counts never filled in.
    if (!IsPcmFormat(formatTag) && samples > 0 && samples < 0xFFFFFFFF && rate > 0) {
        facts.Seconds = double(samples) / rate;
        facts.BitRate = qint32(std::lround(double(dataBytes) * 8 / facts.Seconds / 1000));
    } else {
        facts.BitRate = qint32(std::lround(double(byteRate) * 8 / 1000));
        facts.Seconds = byteRate > 0 ? double(dataBytes) / byteRate : 0;
    }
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

namespace {

// What the file is and where its audio starts and ends, without the MPEG timing: what a
// tag write needs to know of the song, at the cost of its first bytes alone.
bool ReadSongLayout(ByteSource& source, SongFacts& facts, MpegStream& stream)
{
    MusicFile& file = source.File();
    facts = SongFacts();
    facts.FileBytes = file.Size();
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
        read = ReadMpeg(source, facts, stream);
    if (!read)
        return false;

    if (facts.FileBytes >= TagSize) {
        if (!source.Get(facts.FileBytes - TagSize, facts.Tail.data(), TagSize))
            return false;
        facts.TailSize = TagSize;
    }
    return true;
}

} // namespace

bool ReadSongFacts(MusicFile& file, SongFacts& facts)
{
    ByteSource source(file);
    MpegStream stream;
    if (!ReadSongLayout(source, facts, stream))
        return false;
    if (facts.Format == SongFormat::Mpeg && !TimeMpeg(source, facts, stream))
        return false;
    // Mp3Info holds the rate in 16 bits; the details show what it shows.
    facts.BitRate = qMin(facts.BitRate, qint32(std::numeric_limits<qint16>::max()));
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
    ByteSource source(file);
    MpegStream stream;
    if (!ReadSongLayout(source, facts, stream))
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
