// The floor and the peer for `zelmp3-tool info` as whole processes, and the songs they
// read:
//
//   zelmp3-bench-tagreaders make FOLDER COUNT   COUNT tagged songs (every third one
//                                               without a tag), their paths on stdout
//   zelmp3-bench-tagreaders bare FILE...        opens each file and reads the bytes
//                                               zelmp3-tool reads (the first 5001 and
//                                               the last 128), printing nothing: the floor
//   zelmp3-bench-tagreaders taglib FILE...      a small TagLib reader printing the tag
//                                               and the MPEG values, one Name=value a line
//
// The songs are two short encodings (constant and variable bit rate) copied with varied
// ID3v1 tags, so every reader sees real frame headers and a Xing frame count.

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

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

void Le(std::string& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Three seconds of a stereo tone as a WAV file.
std::string ToneWav()
{
    const unsigned rate = 44100;
    const unsigned frames = 3 * rate;
    std::string out = "RIFF";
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
    for (unsigned i = 0; i < frames; ++i) {
        const auto sample = static_cast<short>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
        Le(out, static_cast<unsigned short>(sample), 2);
        Le(out, static_cast<unsigned short>(sample), 2);
    }
    return out;
}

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
        std::_Exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string Field(const std::string& text, std::size_t width)
{
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

int Make(const std::string& folder, int count)
{
    const std::string wav = folder + "/source.wav";
    std::string cbr;
    std::string vbr;
    if (!WriteFile(wav, ToneWav()) || !Encode(wav, folder + "/cbr.mp3", {"-b", "192"}) ||
        !Encode(wav, folder + "/vbr.mp3", {"-V", "2"}) || !ReadFile(folder + "/cbr.mp3", cbr) ||
        !ReadFile(folder + "/vbr.mp3", vbr)) {
        std::fprintf(stderr, "cannot make the songs (is lame installed?)\n");
        return 1;
    }
    for (const char* name : {"/source.wav", "/cbr.mp3", "/vbr.mp3"})
        std::remove((folder + name).c_str());
    for (int i = 0; i < count; ++i) {
        std::string bytes = i % 2 ? vbr : cbr;
        if (i % 3 != 2) {
            bytes += "TAG" + Field("Song " + std::to_string(i), 30) +
                     Field("Artist " + std::to_string(i % 97), 30) +
                     Field("Album " + std::to_string(i % 31), 30) +
                     Field(std::to_string(1960 + i % 60), 4) + Field("Made for timing", 30) +
                     char(i % 148);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/song%05d.mp3", i);
        const std::string path = folder + name;
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

int Bare(int count, char** paths)
{
    char front[5001];
    char tail[128];
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::open(paths[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            total += ::pread(fd, front, sizeof front, 0);
            if (st.st_size >= 128)
                total += ::pread(fd, tail, sizeof tail, st.st_size - 128);
        }
        ::close(fd);
    }
    return total > 0 ? 0 : 1;
}

int TagLibInfo(int count, char** paths)
{
    std::string out;
    const auto line = [&out](const char* name, const std::string& value) {
        out += name;
        out += '=';
        out += value;
        out += '\n';
    };
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += '\n';
        TagLib::MPEG::File file(paths[i], true, TagLib::AudioProperties::Fast);
        line("Path", paths[i]);
        if (const TagLib::ID3v1::Tag* tag = file.ID3v1Tag()) {
            line("Title", tag->title().to8Bit(true));
            line("Artist", tag->artist().to8Bit(true));
            line("Album", tag->album().to8Bit(true));
            line("Year", std::to_string(tag->year()));
            line("Comments", tag->comment().to8Bit(true));
            line("Genre", tag->genre().to8Bit(true));
        }
        line("FileBytes", std::to_string(file.length()));
        if (const TagLib::MPEG::Properties* properties = file.audioProperties()) {
            line("Seconds", std::to_string(properties->lengthInSeconds()));
            line("kbits", std::to_string(properties->bitrate()));
            line("Hz", std::to_string(properties->sampleRate()));
            line("CHANNELS", std::to_string(properties->channels()));
            line("Layer", std::to_string(properties->layer()));
        }
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4)
        return Make(argv[2], std::atoi(argv[3]));
    if (mode == "bare")
        return Bare(argc - 2, argv + 2);
    if (mode == "taglib")
        return TagLibInfo(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: %s make FOLDER COUNT | bare FILE... | taglib FILE...\n", argv[0]);
    return 2;
}
