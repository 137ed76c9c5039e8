#pragma once

#include "base/error.h"
#include "base/listitems.h"
#include "metadata/id3v2tag.h"
#include "metadata/mpegheader.h"

#include <QString>

#include <array>
#include <optional>

namespace zel {

class MusicFile;
struct SongFacts;

// A tag text as a person reads it: the text before its first zero character, without
// trailing spaces. Most taggers fill the rest of a field with zero bytes, which the
// getters below keep, as does an ID3v1.1 comment's track number.
QString WithoutTagPadding(const QString& tagText);

// Answers questions about one music file: assigning FileName reads the file's ID3v1 tag
// (its last 128 bytes) and what the song holds: its first MPEG audio frame header behind
// any ID3v2 tag, its play length and rates (also of a WAV or WMA file); the held tag can
// be changed and written back. It never shows anything: failures leave values at
// their reset values, and the file operations answer false.
//
// Reset values: FileName "", the tag texts "", Genre 12 ("Other"), every number 0,
// every MPEG text and InfoString "". No file stays open between calls.
class Mp3Info {
public:
    Mp3Info();

    // A multi-line summary of the MPEG analysis, lines joined by CR LF; "" when the
    // file holds no MPEG frame.
    const QString& InfoString() const { return mpeg_.InfoString; }
    // The length of the file in bytes.
    qint64 FileBytes() const { return mpeg_.FileBytes; }
    // The play length in whole seconds, rounded down: from the frame count of a Xing,
    // Info or VBRI header where the file holds a plausible one; else, for a song whose
    // rate varies, from its frames counted one header at a time; else from the audio
    // bytes (the file less its tags) and the bit rate. A WAV's from its data chunk (and a
    // compressed one's sample count), a WMA's from its header. 0 when unknown.
    qint32 Seconds() const { return mpeg_.Seconds; }
    // 1, 2, 25 (for 2.5) or 0.
    qint16 MpegVersion() const { return mpeg_.MpegVersion; }
    // 1, 2, 3 or 0.
    qint16 LayerVersion() const { return mpeg_.LayerVersion; }
    // The bit rate in kbit/s: a constant rate's, or the average of a song of varying rate;
    // a WAV's or WMA's from its header, or from its bytes over a compressed format's
    // length. At most 32767.
    qint16 kbits() const { return mpeg_.kbits; }
    // The frame count of a Xing, Info or VBRI header in the first frame, else 0.
    qint32 Frames() const { return mpeg_.Frames; }
    // The sampling rate.
    qint32 Hz() const { return mpeg_.Hz; }
    // "Stereo", "Joint Stereo", "Dual Channel" or "Single Channel"; for a WAV or WMA file
    // of more channels their count, "6 channels".
    const QString& Mode() const { return mpeg_.Mode; }
    // "Yes" or "No" each; CrCs is "Yes" when the frames carry a CRC.
    const QString& PrivateBit() const { return mpeg_.PrivateBit; }
    const QString& CrCs() const { return mpeg_.CrCs; }
    const QString& Copyrighted() const { return mpeg_.Copyrighted; }
    const QString& Original() const { return mpeg_.Original; }
    // "None", "50/15", "Reserved" or "CCITT J 17".
    const QString& EMPHASIS() const { return mpeg_.EMPHASIS; }
    // 1 for a single channel, else 2 (0 before any analysis); a WAV's or WMA's count.
    qint16 CHANNELS() const { return mpeg_.CHANNELS; }

    // The file now described, or "" when the last assignment named no ordinary file.
    const QString& FileName() const { return fileName_; }
    // Resets every value, then reads the tag and the song's facts of an ordinary file (a
    // regular file whose name does not begin with "."); other paths are never opened.
    // Reads the first 4096 bytes, 4096 at the end of an ID3v2 tag, the last 128, and
    // only where those do not hold it the next frame or header; a song without a frame
    // count 4096 bytes halfway through, and one of varying rate each frame's header. Junk
    // before the first frame costs a search of its first 64 KiB and a few reads past
    // them. The file is opened once.
    void SetFileName(const QString& path);

    // The held tag's texts with trailing spaces removed; zero characters written by other
    // programs stay part of the text.
    QString Title() const;
    QString Artist() const;
    QString Album() const;
    QString Year() const;
    QString Comments() const;
    quint8 Genre() const;
    // The track number of an ID3v1.1 tag: the comment's last byte, where the byte before
    // it is zero (the comment then ends at its 28th character). 0 for a tag without one.
    quint8 Track() const;

    // Change the held tag only: the text in Windows-1252, cut to the field's width (30
    // characters, 4 for the year) or padded with spaces. A character the code page lacks
    // is held as "?".
    void SetTitle(const QString& text);
    void SetArtist(const QString& text);
    void SetAlbum(const QString& text);
    void SetYear(const QString& text);
    void SetComments(const QString& text);
    void SetGenre(quint8 genre);

    // Whether the file is at least 128 bytes long and its last 128 begin with "TAG" in
    // any letter case. False for no file and on any failure.
    bool HasTag() const;
    // HasTag's answer as the last FileName assignment read it, in the same pass as every
    // other value, without opening the file again.
    bool TagRead() const { return tagRead_; }

    // Writes "TAG" and the held tag over the file's tag, or after the audio when it has
    // none: after its last byte, or over a tag ClearTag blanked; and brings the fields
    // given in `update` in step in the song's ID3v2 tag, where it has one. No other byte
    // changes. False when nothing or not everything was written, and then the file is as
    // it was.
    bool WriteTag(const Id3v2Update& update = {});
    // Whether the last WriteTag wrote the ID3v1 tag only, leaving an ID3v2 tag it could
    // not read with certainty as it was (see TagChange::Id3v2Unsafe).
    bool Id3v2Unsafe() const { return id3v2Unsafe_; }

    // Zeroes the marker and the five texts of the file's tag, keeping the genre byte and
    // the length; a tag whose blanked place a later write could not find again (behind an
    // APEv2 or Lyrics3 block, or bytes not known to be the audio's end) is cut off
    // instead (see BlankSongTag). False when there is no file or no tag, or on a failure.
    bool ClearTag();

    // Why the last WriteTag or ClearTag answered false, for a caller that says why; none
    // when it succeeded or had no such cause (no file was named, no tag to clear).
    const std::optional<Error>& LastError() const { return lastError_; }

    // The name at a position of the genre list: 0 is "", n is genre n - 1, so 13 gives
    // "Other". Positions outside 0 to 148 give "".
    QString GenreText(qint16 position) const;

    // Fills the box with the 149 texts of the genre list and selects genre `which`, or
    // the empty first item when `which` is outside 0 to 147.
    void FillComboGenre(ListItems& combo, qint16 which) const;

    // A byte count as a short size text (see FormatFileSizeText).
    QString FormatFileSize(double bytes) const;

private:
    // The tag after its marker, as in the file: title, artist, album, year, comment,
    // genre byte.
    using TagRecord = std::array<char, 125>;

    void LoadFileInfo(MusicFile& file);
    // Fills the MPEG values from what the file was found to hold.
    void ReadMpegHeader(const SongFacts& facts);
    void ResetInfo();
    // Whether the path names an existing regular file whose name does not begin with ".";
    // opens such a file for the caller when it can, so that the path is looked up once.
    static bool FilePresent(MusicFile& file, const QString& path, bool forWriting = false);
    // Notes why a write failed and answers false.
    bool Failed(const Error& error);

    QString TagText(qsizetype offset, qsizetype width) const;
    void SetTagText(qsizetype offset, qsizetype width, const QString& text);

    QString fileName_;
    std::optional<Error> lastError_;
    TagRecord tagRecord_{};
    bool tagRead_ = false;
    bool id3v2Unsafe_ = false;
    MpegInfo mpeg_;
};

} // namespace zel
