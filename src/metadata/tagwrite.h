#pragma once

// The one way the program writes a song's tags: the 128-byte ID3v1 tag at its end and,
// where the song begins with an ID3v2 tag, that tag kept in step. Every write opens the
// file once, checks under that open that the file still is as the program showed it,
// and leaves every byte as it was when it cannot finish.

#include "metadata/id3v2tag.h"

#include <QByteArray>
#include <QString>

namespace zel {

enum class TagChange {
    Done,
    // The file is no longer as the program showed it (its tag is gone, or it has one
    // where none was shown); nothing was written.
    FileChanged,
};

// Where the ID3v1 tag goes.
enum class Id3v1Place {
    OverTag,    // over the file's last 128 bytes, which must still begin with the marker
    AfterAudio, // after the audio, where the file must still have no tag
    Anywhere,   // over the tag when there is one, else after the audio
};

// Writes the 128 bytes of an ID3v1 tag at its place and brings the ID3v2 tag the file
// begins with in step with `update` (a song without one gets none). After the audio
// means after the file's last byte, or over a blanked tag that lies behind the audio
// (see EndsWithBlankedTag), so that blanking and writing again does not add a tag each
// time. An ID3v2 tag that still fits its place (its padding) is written there; a larger
// one is written with the rest of the song into a new file that takes the old one's place
// once it is complete. Throws Error when the file cannot be opened, read or written,
// having left every byte of it as it was.
TagChange WriteSongTags(const QString& path, Id3v1Place place, const QByteArray& id3v1,
                        const Id3v2Update& update = {});

// Cuts the file's last 128 bytes off, only when they still begin with the tag marker.
// Throws Error as WriteSongTags does.
TagChange CutSongTag(const QString& path);

} // namespace zel
