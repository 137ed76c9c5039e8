// Prints the ID3v1 tag of a file as TagLib reads it, one field a line, for checking by
// hand what the program wrote:
//
//     build/bin/zelmp3-taglib-read "/path/to/a song.mp3"

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: zelmp3-taglib-read FILE\n";
        return 2;
    }
    TagLib::MPEG::File file(argv[1], false);
    if (!file.isValid()) {
        std::cerr << argv[1] << ": TagLib cannot read it\n";
        return 1;
    }
    const TagLib::ID3v1::Tag* tag = file.ID3v1Tag();
    if (!tag || tag->isEmpty()) {
        std::cout << "no ID3v1 tag\n";
        return 0;
    }
    std::cout << "title=" << tag->title().to8Bit(true) << '\n'
              << "artist=" << tag->artist().to8Bit(true) << '\n'
              << "album=" << tag->album().to8Bit(true) << '\n'
              << "year=" << tag->year() << '\n'
              << "comment=" << tag->comment().to8Bit(true) << '\n'
              << "genre=" << tag->genreNumber() << " (" << tag->genre().to8Bit(true) << ")\n";
    return 0;
}
