#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace zel {

// Why the player will not open what the desktop asked it to open (MPRIS OpenUri): a
// D-Bus error name and a message for the caller.
struct SongRefusal {
    QString errorName;
    QString message;
};

// The local file an absolute file: URI of this machine names (or an absolute file name,
// as some callers send one), or why it is refused. A
// relative name would be read against the player's own working folder, which the caller
// knows nothing of; a NUL (also as %00) would cut the name short on its way to the
// system, so that another file played. Neither is ever guessed at.
std::variant<QString, SongRefusal> SongPathOfUri(const QString& uri);

// Whether the file is a song the player could open: an ordinary file, readable, that
// begins as an MP3, WAV or WMA file does. Reads its first bytes only and never waits on a
// pipe or a device.
std::optional<SongRefusal> CheckSongFile(const QString& path);

// Whether the first bytes of a file are those of an MP3 (an ID3v2 tag or an MPEG audio
// frame), a WAV (RIFF) or a WMA (ASF) file.
bool LooksLikeSong(const QByteArray& head);

} // namespace zel
