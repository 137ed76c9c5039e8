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
#include <string>
#include <vector>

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
    if (mode == "length")
        return TagLibLength(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: %s make FOLDER COUNT [plain|covers] | bare FILE... | taglib FILE... | "
                 "length FILE...\n",
                 argv[0]);
    return 2;
}
