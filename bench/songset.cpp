/*
 * Builds folders of synthetic MP3 files to time against and holds two bare readers that do little
 * more than the file access. Both makers synthesize a WAV in memory, have the lame program encode
 * it, read the result back and write those bytes under many names, so lame runs once per encoding
 * and not once per song. The tagged set joins ID3v2 bytes before the audio and an ID3v1 block
 * after it. The readers take one path each and share no state with the makers. The makers need
 * lame on the PATH and a folder that already exists.
 */
#include "songset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <numbers>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::bench {

namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and the close counts towards success because
    // buffered bytes may only reach the disk there.
    return std::fclose(file) == 0 && ok;
}

// Appends to what bytes already holds, so callers pass an empty string.
bool ReadFile(const std::string& path, std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return true;
}

// Writes the lowest bytes first, as WAV fields need: 44100 in four bytes becomes 44 AC 00 00.
void Le(std::string& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// The header of a 16-bit stereo WAV file of `frames` frames.
std::string StereoWavHeader(unsigned rate, unsigned frames)
{
    std::string out = "RIFF";
    // The size leaves out the first eight bytes of the file. Three seconds at 44100 Hz are 132300
    // frames of 4 bytes, so 529200 bytes of data and 529236 here.
    Le(out, 36 + frames * 4, 4);
    out += "WAVEfmt ";
    Le(out, 16, 4);
    Le(out, 1, 2);
    Le(out, 2, 2);
    Le(out, rate, 4);
    Le(out, rate * 4, 4);
    Le(out, 4, 2);
    Le(out, 16, 2);
    out += "data";
    Le(out, frames * 4, 4);
    return out;
}

// Three seconds of a stereo tone as a WAV file.
std::string ToneWav()
{
    const unsigned rate = 44100;
    const unsigned frames = 3 * rate;
    std::string out = StereoWavHeader(rate, frames);
    for (unsigned i = 0; i < frames; ++i) {
        const auto sample = static_cast<short>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
        Le(out, static_cast<unsigned short>(sample), 2);
        Le(out, static_cast<unsigned short>(sample), 2);
    }
    return out;
}

// 60 s of a stereo tone over noise that swells and fades, which a VBR encoder gives
// rates from low to high.
std::string NoisyToneWav()
{
    const unsigned rate = 44100;
    const unsigned frames = 60 * rate;
    std::string out = StereoWavHeader(rate, frames);
    // A fixed non-zero seed gives the same noise on each run; a zero state would stay zero through
    // the shifts.
    unsigned state = 2463534242u;
    for (unsigned i = 0; i < frames; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * i / (7.0 * rate));
        const double noise = (double(state >> 16) / 32768.0 - 1.0) * 6000 * swell;
        // The peaks add up to at most 8000 + 6000 = 14000, which fits a 16-bit sample.
        const auto sample = static_cast<short>(
            std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate) + noise));
        Le(out, static_cast<unsigned short>(sample), 2);
        Le(out, static_cast<unsigned short>(sample), 2);
    }
    return out;
}

// Runs lame in a child process and waits for it. True means that it exited normally with status 0;
// a failed fork, a signal or a missing program gives false.
bool Encode(const std::string& wav, const std::string& mp3, std::vector<const char*> options)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<const char*> argv{"lame", "--quiet"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(wav.c_str());
        argv.push_back(mp3.c_str());
        argv.push_back(nullptr);
        ::execvp("lame", const_cast<char* const*>(argv.data()));
        // Reached only if lame could not be started. _Exit skips the parent's exit handlers and
        // stdio buffers, which the fork copied.
        std::_Exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Cuts or pads with spaces to exactly width bytes, which keeps the ID3v1 block at its fixed
// length.
std::string Field(const std::string& text, std::size_t width)
{
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// Four bytes of seven bits each, highest first, so value must be below 2^28. 300 becomes 0, 0, 2,
// 44, since 2 * 128 + 44 = 300.
std::string SyncSafe(std::size_t value)
{
    std::string out;
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(char((value >> shift) & 0x7F));
    return out;
}

std::string Id3v2Frame(int major, const std::string& id, const std::string& body)
{
    std::string size;
    // ID3v2.4 stores frame sizes sync-safe, while 2.3 uses a plain 32-bit big-endian number.
    // Neither counts the ten-byte frame header.
    if (major == 4) {
        size = SyncSafe(body.size());
    } else {
        for (int shift = 24; shift >= 0; shift -= 8)
            size.push_back(char((body.size() >> shift) & 0xFF));
    }
    return id + size + std::string(2, '\0') + body;
}

// A tag as taggers leave it: a few texts, the cover art (bytes as varied as a JPEG's)
// and some padding.
std::string Id3v2Tag(int major, int song, std::size_t pictureBytes)
{
    // The length is given because the text holds zero bytes: encoding, MIME type with its end,
    // picture type 3 and an empty description make 14.
    std::string picture("\0image/jpeg\0\3\0", 14);
    // The song number goes into the seed, so the covers differ from song to song.
    unsigned state = 2463534242u + unsigned(song);
    for (std::size_t i = 0; i < pictureBytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        picture.push_back(char(state >> 24));
    }
    const std::string frames =
        Id3v2Frame(major, "TIT2", '\0' + ("Song " + std::to_string(song))) +
        Id3v2Frame(major, "TPE1", '\0' + ("Artist " + std::to_string(song % 97))) +
        Id3v2Frame(major, "TALB", '\0' + ("Album " + std::to_string(song % 31))) +
        Id3v2Frame(major, "APIC", picture);
    const std::size_t padding = 1024;
    // The size in the tag header covers frames and padding but not the header's own ten bytes.
    return "ID3" + std::string(1, char(major)) + std::string(2, '\0') +
           SyncSafe(frames.size() + padding) + frames + std::string(padding, '\0');
}

} // namespace

// Returns the paths in song order, or an empty list as soon as a step fails; songs written before
// that stay in the folder.
std::vector<std::string> MakeSongSet(const std::string& folder, int count, SongTags tags)
{
    const std::string wav = folder + "/source.wav";
    std::string cbr;
    std::string vbr;
    if (!WriteFile(wav, ToneWav()) || !Encode(wav, folder + "/cbr.mp3", {"-b", "192"}) ||
        !Encode(wav, folder + "/vbr.mp3", {"-V", "2"}) || !ReadFile(folder + "/cbr.mp3", cbr) ||
        !ReadFile(folder + "/vbr.mp3", vbr))
        return {};
    for (const char* name : {"/source.wav", "/cbr.mp3", "/vbr.mp3"})
        std::remove((folder + name).c_str());
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Even songs are CBR, odd ones VBR.
        std::string bytes = i % 2 ? vbr : cbr;
        // Mixed gives 2.3 tags to songs 1, 5, 9 and 2.4 tags to 2, 6, 10, and none to the rest.
        // Covers tags every song, two of each version in turn. Plain adds no ID3v2 tag.
        const bool v23 =
            tags == SongTags::Mixed ? i % 4 == 1 : tags == SongTags::Covers && i % 4 < 2;
        const bool v24 =
            tags == SongTags::Mixed ? i % 4 == 2 : tags == SongTags::Covers && i % 4 >= 2;
        if (v23)
            bytes = Id3v2Tag(3, i, 24 * 1024) + bytes;
        else if (v24)
            bytes = Id3v2Tag(4, i, 100 * 1024) + bytes;
        // Outside Plain every third song lacks the ID3v1 block. In Mixed, song 5 has only a 2.3
        // tag and song 11 has no tag at all.
        if (tags == SongTags::Plain || i % 3 != 2) {
            // The fields add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, the length readers
            // look for at the end of a file.
            bytes += "TAG" + Field("Song " + std::to_string(i), 30) +
                     Field("Artist " + std::to_string(i % 97), 30) +
                     Field("Album " + std::to_string(i % 31), 30) +
                     Field(std::to_string(1960 + i % 60), 4) + Field("Made for timing", 30) +
                     char(i % 148);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/song%05d.mp3", i);
        const std::string path = folder + name;
        if (!WriteFile(path, bytes))
            return {};
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> MakeUncountedSongs(const std::string& folder, int count)
{
    const std::string wav = folder + "/noisy.wav";
    std::string song;
    if (!WriteFile(wav, NoisyToneWav()) ||
        !Encode(wav, folder + "/uncounted.mp3", {"-V", "2", "-t"}) ||
        !ReadFile(folder + "/uncounted.mp3", song))
        return {};
    std::remove(wav.c_str());
    std::remove((folder + "/uncounted.mp3").c_str());
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/walk%04d.mp3", i);
        const std::string path = folder + name;
        if (!WriteFile(path, song))
            return {};
        paths.push_back(path);
    }
    return paths;
}

// Counts frames by hopping from header to header. Gives -1 if the file cannot be opened, and 0 if
// it is shorter than 4096 bytes or does not start with a frame, as with an ID3v2 tag.
long long ReadFrameHeaders(const char* path)
{
    // MPEG-1 Layer III, which the songs are: kbit/s by index, 44100 Hz.
    static const int rates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, 0};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long long frames = 0;
    struct stat st {};
    unsigned char front[4096];
    char tail[128];
    if (::fstat(fd, &st) == 0 && ::pread(fd, front, sizeof front, 0) == sizeof front &&
        ::pread(fd, tail, sizeof tail, st.st_size - 128) == sizeof tail) {
        long long at = 0;
        while (at + 4 <= st.st_size) {
            unsigned char header[4];
            // Headers within the first block come from memory; each later one costs a read of four
            // bytes.
            if (at + 4 <= long(sizeof front))
                std::copy(front + at, front + at + 4, header);
            else if (::pread(fd, header, 4, at) != 4)
                break;
            const int kbits = rates[header[2] >> 4];
            // Ends the walk at anything that is no frame, such as the "TAG" of an ID3v1 block.
            // Refusing a zero rate also keeps every step forward.
            if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0 || kbits == 0)
                break;
            // Frame length in whole bytes plus the padding bit: at 192 kbit/s, 27648000 / 44100
            // gives 626, or 627 when padded.
            at += 144 * kbits * 1000 / 44100 + ((header[2] >> 1) & 1);
            ++frames;
        }
    }
    ::close(fd);
    return frames;
}

// Reads only where tags and the first audio lie and returns the bytes read, or -1 if the file
// cannot be opened. A large song without ID3v2 gives 4096 + 128 = 4224.
long long ReadFloorBytes(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char front[4096];
    char tail[128];
    long long total = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        const ssize_t got = ::pread(fd, front, sizeof front, 0);
        total += got;
        if (got >= 10 && front[0] == 'I' && front[1] == 'D' && front[2] == '3') {
            // Undoes the sync-safe size and adds the ten-byte header, giving the offset just after
            // the tag: 0, 0, 2, 44 leads to 310. It is worked out before front is overwritten.
            long long size = 10;
            for (int i = 6; i < 10; ++i)
                size += (long long)(front[i] & 0x7F) << (7 * (9 - i));
            total += ::pread(fd, front, sizeof front, size);
        }
        if (st.st_size >= 128)
            total += ::pread(fd, tail, sizeof tail, st.st_size - 128);
    }
    ::close(fd);
    return total;
}

} // namespace zel::bench
