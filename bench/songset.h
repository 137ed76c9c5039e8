#pragma once

// The songs the metadata benchmarks read, and the floor they are measured against: the
// same bytes read with bare system calls. Plain C++, so that the whole-process peer
// (zelmp3-bench-tagreaders) and the in-process benchmarks share them.

#include <string>
#include <vector>

namespace zel::bench {

// Writes `count` songs of 3 s into the folder and returns their paths, or nothing when
// the encoder (lame) failed. Two encodings (constant and variable bit rate) copied with
// the tags a collection holds: a quarter behind an ID3v2.3 tag with 24 KB of cover art,
// a quarter behind an ID3v2.4 tag with 100 KB of it, the rest without; and every song
// but each third one with an ID3v1 tag of its own.
std::vector<std::string> MakeSongSet(const std::string& folder, int count);

// Opens the file and reads what a song's facts need, as zelmp3-tool info does: the first
// 4096 bytes, 4096 at the end of an ID3v2 tag they begin, and the last 128. Returns the
// bytes read; -1 when the file cannot be opened.
long long ReadFloorBytes(const char* path);

} // namespace zel::bench
