#pragma once

// The songs the metadata benchmarks read, and the floor they are measured against: the
// same bytes read with bare system calls. Plain C++, so that the whole-process peer
// (zelmp3-bench-tagreaders) and the in-process benchmarks share them.

#include <string>
#include <vector>

namespace zel::bench {

// Which tags the songs of a set carry.
enum class SongTags {
    Mixed,  // a quarter behind an ID3v2.3 tag with 24 KB of cover art, a quarter behind an
            // ID3v2.4 tag with 100 KB of it, the rest without; every song but each third
            // one with an ID3v1 tag
    Plain,  // an ID3v1 tag each, no ID3v2
    Covers, // half behind an ID3v2.3 tag with 24 KB of cover art, half behind an ID3v2.4
            // tag with 100 KB; every song but each third one with an ID3v1 tag
};

// Writes `count` songs of 3 s into the folder and returns their paths, or nothing when
// the encoder (lame) failed. Two encodings (constant and variable bit rate, by turns)
// copied with the tags of the kind asked for.
std::vector<std::string> MakeSongSet(const std::string& folder, int count,
                                     SongTags tags = SongTags::Mixed);

// Writes `count` copies of one song of variable bit rate without a frame count (LAME's
// -V 2 -t, 60 s of a tone over noise whose loudness changes) and returns their paths, or
// nothing when the encoder failed: the songs whose frames the readers count one by one.
std::vector<std::string> MakeUncountedSongs(const std::string& folder, int count);

// Opens the file, reads its first 4096 bytes and its last 128, then each frame header
// behind the first chunk by itself, four bytes a read, and closes it: the least a count of
// a song's frames costs. Returns the frames counted; -1 when the file cannot be opened.
long long ReadFrameHeaders(const char* path);

// Opens the file and reads what a song's facts need, as zelmp3-tool info does: the first
// 4096 bytes, 4096 at the end of an ID3v2 tag they begin, and the last 128. Returns the
// bytes read; -1 when the file cannot be opened.
long long ReadFloorBytes(const char* path);

} // namespace zel::bench
