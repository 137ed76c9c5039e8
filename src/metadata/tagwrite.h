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
    // The ID3v1 tag was written, but the song's ID3v2 tag could not be read with
    // certainty (a damaged frame, a size that runs past its frames or the file, bytes that
    // are no frame) and was left as it was rather than rewritten by a guess.
    Id3v2Unsafe,
};

// What the writers say of Id3v2Unsafe.
inline constexpr char Id3v2UnsafeText[] =
    "the ID3v2 tag could not be read safely; only ID3v1 was written";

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
// time. Over an ID3v1.1 tag the track number stays where the new comment leaves its two
// bytes free. Every ID3v2 frame the update does not change stays byte for byte.
//
// A write that fits in place (the ID3v2 tag in its padding) journals the bytes it
// overwrites first (PendingWrite), so that a kill at any moment leaves the old song or the
// new one. A larger ID3v2 tag is written with the rest of the song into a new file that
// takes the old one's place once it is complete, with its owner, group, mode and extended
// attributes; where a new file could not keep those (other names, another owner) the song
// is written anew in place, journaled. The file written is the file read: one swapped in
// meanwhile is refused. Data and folder are synced before it returns. Throws Error when
// the file cannot be opened, read or written, having left every byte of it as it was.
TagChange WriteSongTags(const QString& path, Id3v1Place place, const QByteArray& id3v1,
                        const Id3v2Update& update = {});

// Cuts the file's last 128 bytes off, only when they still begin with the tag marker.
// Throws Error as WriteSongTags does.
TagChange CutSongTag(const QString& path);

// Blanks the file's ID3v1 tag: its marker and texts become zero bytes and the genre byte
// and the length stay, where the blanked place lies right behind the audio and a later
// write finds it again. Behind anything else (an APEv2 or Lyrics3 block, which a blanked
// tag would hide from every reader, or bytes whose end is not known to be the audio's)
// the tag is cut off instead, so that blanking and writing again never grows the file;
// unless that would bring an older tag beneath it to the end.
// FileChanged when the file has no tag. Throws Error as WriteSongTags does.
TagChange BlankSongTag(const QString& path);

} // namespace zel
