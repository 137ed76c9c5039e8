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

// The fields as the tag editor shows them, against which "Save" tells what the user
// changed. Only a changed field goes into the song's ID3v2 tag, whole; an unchanged one
// keeps its full ID3v2 value (a long or non-Latin title that ID3v1 can only shorten). The
// ID3v1 tag always takes all the fields, in Windows-1252.
class EditorTagEdits {
public:
    // The fields now shown, as the boxes hold them after the song was read (or after
    // "Add ID3" proposed new ones).
    void Shown(const EditorTag& tag) { shown_ = tag; }
    const EditorTag& Shown() const { return shown_; }

    // What saving `edited` asks of ID3v2: each text that differs from the shown one, and
    // the genre when another one was chosen.
    Id3v2Update Changes(const EditorTag& edited) const;

    // "Save": the fields over the file's tag, the changed ones into ID3v2. Once written,
    // `edited` is what the editor shows.
    TagChange Save(const QString& path, const EditorTag& edited);

private:
    EditorTag shown_;
};

} // namespace zel
