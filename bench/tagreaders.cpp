// The floor and the peer for `zelmp3-tool info` as whole processes, and the songs they
// read:
//
//   zelmp3-bench-tagreaders make FOLDER COUNT [plain|covers]
//                                               COUNT songs as MakeSongSet makes them
//                                               (half of them behind ID3v2 tags with
//                                               cover art; or all with an ID3v1 tag and
//                                               none; or all behind a cover's tag), their
//                                               paths on stdout
//   zelmp3-bench-tagreaders bare FILE...        opens each file and reads the bytes
//                                               zelmp3-tool reads (the first 4096, 4096
//                                               behind an ID3v2 tag, the last 128),
//                                               printing nothing: the floor
//   zelmp3-bench-tagreaders taglib FILE...      a small TagLib reader printing the tag
//                                               and the MPEG values, one Name=value a line
//   zelmp3-bench-tagreaders write FILE TITLE    the floor of `zelmp3-tool tag FILE
//                                               --title TITLE`: writes the bytes that
//                                               changes (the ID3v1 tag, and the first
//                                               kilobyte of an ID3v2 tag, where its title
//                                               lies) in place and syncs the file, with no
//                                               checks and no journal
//   zelmp3-bench-tagreaders length FILE...      TagLib's accurate reading of any format
//                                               it knows: seconds (to the millisecond),
//                                               kbit/s, Hz and channels, a line a file
//
// Every reader sees real frame headers, Xing and Info frame counts, and ID3v2 tags.

#include "songset.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Make(const std::string& folder, int count, const std::string& kind)
{
    const zel::bench::SongTags tags = kind == "plain"    ? zel::bench::SongTags::Plain
                                      : kind == "covers" ? zel::bench::SongTags::Covers
                                                         : zel::bench::SongTags::Mixed;
    const std::vector<std::string> paths = zel::bench::MakeSongSet(folder, count, tags);
    if (paths.empty()) {
        std::fprintf(stderr, "cannot make the songs (is lame installed?)\n");
        return 1;
    }
    for (const std::string& path : paths)
        std::printf("%s\n", path.c_str());
    return 0;
}

int Bare(int count, char** paths)
{
    long long total = 0;
    for (int i = 0; i < count; ++i)
        total += std::max(0LL, zel::bench::ReadFloorBytes(paths[i]));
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

int BareWrite(const char* path, const char* title)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 128)
        return 1;
    char tag[128];
    char head[1024];
    bool ok = ::pread(fd, tag, 128, st.st_size - 128) == 128;
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    std::memset(tag + 3, ' ', 30);
    std::memcpy(tag + 3, title, std::min<std::size_t>(30, std::strlen(title)));
    ok = ok && ::pwrite(fd, tag, 128, st.st_size - 128) == 128;
    if (got == ssize_t(sizeof head) && std::memcmp(head, "ID3", 3) == 0)
        ok = ok && ::pwrite(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    ok = ok && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok ? 0 : 1;
}

int TagLibLength(int count, char** paths)
{
    for (int i = 0; i < count; ++i) {
        const TagLib::FileRef file(paths[i], true, TagLib::AudioProperties::Accurate);
        const TagLib::AudioProperties* properties = file.audioProperties();
        if (!properties) {
            std::printf("%s\t-\n", paths[i]);
            continue;
        }
        std::printf("%s\t%.3f\t%d\t%d\t%d\n", paths[i], properties->lengthInMilliseconds() / 1000.0,
                    properties->bitrate(), properties->sampleRate(), properties->channels());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && (argc == 4 || argc == 5))
        return Make(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : "");
    if (mode == "bare")
        return Bare(argc - 2, argv + 2);
    if (mode == "taglib")
        return TagLibInfo(argc - 2, argv + 2);
    if (mode == "write" && argc == 4)
        return BareWrite(argv[2], argv[3]);
    if (mode == "length")
        return TagLibLength(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: %s make FOLDER COUNT [plain|covers] | bare FILE... | taglib FILE... | "
                 "length FILE... | write FILE TITLE\n",
                 argv[0]);
    return 2;
}
