#pragma once

#include "base/error.h"
#include "metadata/tagwrite.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zel {

// The ID3v1 tag as the tag editor reads and writes it, with its own reading rules (they
// differ from Mp3Info's) and with writes that check, under the same open, that the file
// still is as the editor showed it.

inline constexpr qsizetype TagLength = 128;
inline constexpr qsizetype TagTextWidth = 30; // title, artist, album, comment
inline constexpr qsizetype TagYearWidth = 4;
inline constexpr quint8 NoGenre = 255;

// The five texts and the genre byte of a tag.
struct EditorTag {
    QString Title = {};
    QString Artist = {};
    QString Album = {};
    QString Year = {};
    QString Comment = {};
    quint8 Genre = NoGenre;

    bool operator==(const EditorTag&) const = default;
};

// The tag in the file's last 128 bytes, when they begin with "TAG" in any letter case.
// Each text is taken with its leading and trailing spaces removed and is then cut before
// its first zero byte, so spaces that stand before zero padding stay. Nothing for a file
// without a tag, one shorter than 128 bytes, a path that names no regular file, or a file
// that cannot be read. Reads the 128 bytes and nothing else.
std::optional<EditorTag> ReadEditorTag(const QString& path);
// As above; `unreadable` also tells why a regular file could not be opened or read (its
// rights, a read error), where the answer says nothing of whether it has a tag.
std::optional<EditorTag> ReadEditorTag(const QString& path, std::optional<Error>& unreadable);

// The 128 bytes "Save" writes: "TAG", then title, artist, album, year and comment in
// Windows-1252, each left-aligned and cut or padded with spaces to its width, and last
// the genre byte. A character the code page lacks is written as "?".
QByteArray EditorTagBytes(const EditorTag& tag);

// The tag "Add ID3" appends: "TAG", 124 zero bytes and the genre byte 255.
QByteArray EmptyTagBytes();

// Each writer below opens the file once, checks it and writes under that open (see
// WriteSongTags). When the file cannot be opened, read or written it throws Error, having
// left every byte of the file as it was.

// Writes the 128 bytes over the file's last 128, only when those still begin with the
// tag marker, and brings the song's ID3v2 tag in step with `update`.
TagChange OverwriteTag(const QString& path, const QByteArray& tag, const Id3v2Update& update = {});

// Appends the 128 bytes after the audio, only when the file still has no tag: after its
// last byte, or over a blanked tag behind the audio.
TagChange AppendTag(const QString& path, const QByteArray& tag);

// Cuts the file's last 128 bytes off, only when they still begin with the tag marker.
TagChange CutTag(const QString& path);

// What saving the editor's fields asks of the song's ID3v2 tag: the five texts and the
// genre; a genre the editor shows none of (255) leaves the ID3v2 genre alone, since most
// genre names have no ID3v1 number.
Id3v2Update Id3v2UpdateFor(const EditorTag& tag);

// "Save": the fields over the file's tag, and its ID3v2 tag in step with them.
TagChange SaveEditorTag(const QString& path, const EditorTag& tag);

} // namespace zel
