#pragma once

#include "metadata/mpegheader.h"
#include "platform/listitems.h"

#include <QString>

#include <array>

namespace zel {

class MusicFile;

// Answers questions about one music file: assigning FileName reads the file's ID3v1 tag
// (its last 128 bytes) and analyses its first MPEG-1 Layer III frame header; the held
// tag can be changed and written back. It never shows anything: failures leave values at
// their reset values, and the file operations answer false.
//
// Reset values: FileName "", the tag texts "", Genre 12 ("Other"), every number 0,
// every MPEG text and InfoString "". No file stays open between calls.
class Mp3Info {
public:
    Mp3Info();

    // A multi-line summary of the MPEG analysis, lines joined by CR LF; "" when the
    // analysis found no frame or ended early.
    const QString& InfoString() const { return mpeg_.InfoString; }
    // The length of the file in bytes; 0 for a file of 2 GB or more.
    qint32 FileBytes() const { return mpeg_.FileBytes; }
    // The play length from the file size and the first frame's bit rate, rounded down;
    // 0 when unknown or above 32767.
    qint16 Seconds() const { return mpeg_.Seconds; }
    // 1, 2, 25 (for 2.5) or 0.
    qint16 MpegVersion() const { return mpeg_.MpegVersion; }
    // 1, 2, 3 or 0.
    qint16 LayerVersion() const { return mpeg_.LayerVersion; }
    // The first frame's bit rate in kbit/s.
    qint16 kbits() const { return mpeg_.kbits; }
    // The frame count of a Xing header right behind the first frame's side data, else 0.
    qint32 Frames() const { return mpeg_.Frames; }
    qint32 Hz() const { return mpeg_.Hz; }
    // "Stereo", "Joint Stereo", "Dual Channel" or "Single Channel".
    const QString& Mode() const { return mpeg_.Mode; }
    // "Yes" or "No" each; CrCs is "Yes" when the frames carry a CRC.
    const QString& PrivateBit() const { return mpeg_.PrivateBit; }
    const QString& CrCs() const { return mpeg_.CrCs; }
    const QString& Copyrighted() const { return mpeg_.Copyrighted; }
    const QString& Original() const { return mpeg_.Original; }
    // "None", "50/15", "Reserved" or "CCITT J 17".
    const QString& EMPHASIS() const { return mpeg_.EMPHASIS; }
    // 1 for a single channel, else 2 (0 before any analysis).
    qint16 CHANNELS() const { return mpeg_.CHANNELS; }

    // The file now described, or "" when the last assignment named no ordinary file.
    const QString& FileName() const { return fileName_; }
    // Resets every value, then reads the tag and the first frame header of an ordinary
    // file (a regular file whose name does not begin with "."); other paths are never
    // opened. Reads only the last 128 bytes, the first 5001 and, for a frame near the
    // end of those, up to 47 more for its Xing frame count; the file is opened once.
    void SetFileName(const QString& path);

    // The held tag's texts with trailing spaces removed; zero characters written by other
    // programs stay part of the text.
    QString Title() const;
    QString Artist() const;
    QString Album() const;
    QString Year() const;
    QString Comments() const;
    quint8 Genre() const;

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

    // Writes "TAG" and the held tag over the file's tag, or appends them when it has
    // none; no other byte changes. False when nothing or not everything was written; a
    // failed append is cut off again so the file keeps its old end.
    bool WriteTag();

    // Zeroes the marker and the five texts of the file's tag, keeping the genre byte and
    // the length. False when there is no file or no tag, or on a failure.
    bool ClearTag();

    // The system's error code (errno) behind the last WriteTag or ClearTag that answered
    // false, for a caller that says why; 0 when it succeeded or had no such cause (no
    // file was named, the file has no tag to clear).
    int LastError() const { return lastError_; }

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
    // Analyses the first frame header. `front` holds the first bytes of the open file,
    // `frontSize` of them read; its capacity covers a frame at the last offset searched.
    void ReadMpegHeader(MusicFile& file, char* front, qsizetype frontSize);
    void ResetInfo();
    // Whether the path names an existing regular file whose name does not begin with ".";
    // opens such a file for the caller when it can, so that the path is looked up once.
    static bool FilePresent(MusicFile& file, const QString& path, bool forWriting = false);
    // Opens FileName for a write, noting why it could not be.
    bool OpenForWriting(MusicFile& file);
    // Notes the error of a failed step (EIO when the system gave none) and answers false.
    bool Failed(int error);

    QString TagText(qsizetype offset, qsizetype width) const;
    void SetTagText(qsizetype offset, qsizetype width, const QString& text);

    QString fileName_;
    int lastError_ = 0;
    TagRecord tagRecord_{};
    bool tagRead_ = false;
    MpegInfo mpeg_;
};

} // namespace zel
