#pragma once

// Internal to the metadata library: not part of its interface, open to its tests.
//
// What Mp3Info and the details reader both tell of a song: its format, its first audio
// frame, its play length and its rates, as other players read them. The reading takes only
// the bytes that say it: the first few kilobytes, the ID3v2 tag's size, a few frames behind
// it, the chunk or object headers of a WAV or WMA file, and the last 128 bytes. A song
// that counts no frames is looked at halfway through too, and one whose rate varies has
// each of its frame headers read.

#include "metadata/mpegheader.h"

#include <QtGlobal>

#include <array>

namespace zel {

class MusicFile;

// Whether the three bytes are the ID3v1 tag's marker, "TAG" in any case.
bool IsId3v1Marker(const char* bytes);

enum class SongFormat {
    Unknown, // no frame, chunk or object that says what the bytes hold
    Mpeg,    // MPEG audio frames, behind any ID3v2 tags
    Wave,    // RIFF (or RF64) WAVE: a "fmt " and a "data" chunk
    Asf,     // ASF (WMA): a header object with its file and stream properties
};

struct SongFacts {
    SongFormat Format = SongFormat::Unknown;
    qint64 FileBytes = 0;

    // MPEG: where the first frame starts, confirmed by the frames behind it (found behind
    // junk or a tag of a wrong size too), and the header of the first frame of sound: that
    // one, or the next one when it holds the encoder's Xing, Info or VBRI header.
    qint64 FrameOffset = -1;
    MpegFrame Frame;
    // Where the audio ends: before an ID3v1 tag, else at the end of the file (MPEG); the
    // end of the data chunk (WAV); the file size the header gives (WMA).
    qint64 AudioEnd = 0;
    // The frame count of a Xing, Info or VBRI header behind the first frame; 0 without.
    qint64 Frames = 0;
    // The rate varies: a count of Xing or VBRI, not LAME's Info of a constant rate; or
    // frames of more than one rate, counted.
    bool VariableRate = false;

    // The play length in seconds and the rates; 0 where the file does not tell them. The
    // length comes from a count of frames, where the song has a plausible one; from its
    // frames counted where their rate varies; else from its bytes and its rate.
    double Seconds = 0;
    // kbit/s: a constant rate's, else the average over the play length; at most 32767,
    // what Mp3Info holds.
    qint32 BitRate = 0;
    qint32 SampleRate = 0;
    int Channels = 0;

    // The last 128 bytes of the file, where an ID3v1 tag stands; TailSize of them read.
    std::array<char, 128> Tail{};
    qsizetype TailSize = 0;

    // Whether the last 128 bytes begin with "TAG" in any letter case.
    bool HasId3v1() const;
};

// Reads the facts of the open file. False when a read failed; what was learnt before the
// failure stays in `facts`.
bool ReadSongFacts(MusicFile& file, SongFacts& facts);

// The total size of the ID3v2 tag these bytes begin, header and footer included, or 0
// when they begin none: "ID3", version 2 to 4, and a size of four 7-bit bytes.
qint64 Id3v2TagSize(const char* bytes, qsizetype size);

// Whether the file's last 128 bytes stand right behind its audio: behind the end of the
// last whole MPEG frame, of a WAV's RIFF or RF64 container or of an ASF file, with no
// APEv2 or Lyrics3 block between.
bool TagPlaceFollowsAudio(MusicFile& file);

// Whether the file's last 128 bytes are a blanked ID3v1 tag that stands after the audio:
// zero bytes but for the last one, where TagPlaceFollowsAudio or right behind an APEv2 or
// Lyrics3 block (as earlier versions blanked it). Only then may a tag write use the place
// again; bytes that may be audio are never written over.
bool EndsWithBlankedTag(MusicFile& file);

} // namespace zel
