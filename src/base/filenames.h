#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zel {

// A file's name on Linux is bytes, and archives from older systems hold names in Latin-1
// or Windows-1252 that are not valid UTF-8. The program carries every path as a QString
// that keeps those bytes: what is valid UTF-8 reads as its characters, and every other
// byte b reads as the lone surrogate U+DC00 + b (U+DC80 to U+DCFF), which no valid UTF-8
// can give (the same units as the second half of a surrogate pair are that half, not a
// byte). So the text of a name gives back exactly its bytes, two names that differ in
// one stray byte stay two texts, and the plain string work on paths (joining a folder and
// a name, the extension, the last "/") works on such names too. Qt's own file functions
// would turn the stray bytes into U+FFFD and name another file: every file operation
// takes its path through FileNameBytes.

// The text of a name or path read from the system.
QString FileNameText(QByteArrayView native);

// The bytes of a name or path: the inverse of FileNameText. Any other lone surrogate,
// which has no UTF-8 form, is written "?", as QString::toUtf8 does.
QByteArray FileNameBytes(QStringView text);

// Whether the text holds a byte that is not valid UTF-8.
bool HasStrayBytes(QStringView text);

// The byte a unit of such a text stands for, or -1 when the unit is a character. The unit
// must not be the second half of a surrogate pair, whose units share the range.
inline int StrayByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF ? unit - 0xDC00 : -1;
}

// The byte the unit at `at` stands for, or -1 when it is (part of) a character.
inline int StrayByteAt(QStringView text, qsizetype at)
{
    if (at > 0 && text[at - 1].isHighSurrogate())
        return -1;
    return StrayByte(text[at].unicode());
}

// The text to show: each stray byte as U+FFFD. It has the same length as the name, so a
// place found in the one holds in the other.
QString DisplayName(const QString& text);

// An absolute path for a path (a relative one is taken from the current folder), made
// by string work alone, so that a name with stray bytes stays as it is. "." and ".."
// parts are resolved.
QString AbsoluteFilePath(const QString& path);

// The absolute folder a folder list shows for a path: the current folder for "", else
// as AbsoluteFilePath.
QString AbsoluteFolderPath(const QString& path);

// The folder that holds the path's last part, absolute and by string work alone (as
// AbsoluteFilePath): "/music" for "/music/a.mp3", "/" for "/a.mp3".
QString ParentFolder(const QString& path);

// The file:// URI of an absolute path: every byte but those a URI's path holds as they
// are (letters, digits, "/" and "-._~!$&'()*+,;=:@") percent-encoded, so that a reader
// of the URI gets the name's bytes back, stray bytes included.
QString FileUri(const QString& path);

} // namespace zel
