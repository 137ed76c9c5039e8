/*
 * Converts file names between bytes and QString without losing bytes that are not UTF-8, and
 * builds absolute paths and URIs from such text. FileNameText turns each stray byte into a lone
 * surrogate; FileNameBytes finds those units through StrayByteAt and writes the bytes back. The
 * path functions work on the text and ask the system only for the current folder.
 */
#include "base/filenames.h"

#include <QDir>

#include <cerrno>
#include <unistd.h>

namespace zel {

namespace {

// Only bytes from 0x80 up are added to this, so byte 0xE9 becomes U+DCE9.
constexpr char16_t StrayBase = 0xDC00;
constexpr char16_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, 0 when the byte there starts none:
// overlong forms, encoded surrogates, code points above U+10FFFF and cut sequences are
// not valid.
qsizetype ValidSequenceAt(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    const qsizetype left = bytes.size() - at;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && IsContinuation(byte(at + 1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(byte(at + 1)) || !IsContinuation(byte(at + 2)))
            return 0;
        const unsigned char second = byte(at + 1);
        // After 0xE0 a second byte below 0xA0 is overlong. After 0xED one from 0xA0 up encodes a
        // surrogate, which must not pass as a character because it could be confused with a stray
        // byte's unit.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(byte(at + 1)) || !IsContinuation(byte(at + 2)) ||
            !IsContinuation(byte(at + 3)))
            return 0;
        const unsigned char second = byte(at + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString FileNameText(QByteArrayView native)
{
    // Decoded here rather than by QString::fromUtf8, which drops a byte order mark at the
    // start: a name may begin with U+FEFF.
    QString text(native.size(), Qt::Uninitialized);
    // One unit per byte is always room enough, since four bytes give at most two units; the
    // truncate at the end drops what was not filled.
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(native[i]); };
    qsizetype at = 0;
    while (at < native.size()) {
        const unsigned char lead = byte(at);
        if (lead < 0x80) {
            *out++ = lead;
            ++at;
            continue;
        }
        const qsizetype length = ValidSequenceAt(native, at);
        // Only one byte is consumed, so the next is tested afresh: E2 82 41 gives U+DCE2, U+DC82
        // and "A".
        if (length == 0) {
            *out++ = StrayBase + lead;
            ++at;
            continue;
        }
        // The mask strips the length bits from the lead byte: for C3 A9 it leaves 3, and 3 * 64 +
        // 0x29 gives U+00E9.
        char32_t code = lead & (0x7F >> length);
        for (qsizetype i = 1; i < length; ++i)
            code = (code << 6) | (byte(at + i) & 0x3F);
        if (code >= 0x10000) {
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
        } else {
            *out++ = static_cast<char16_t>(code);
        }
        at += length;
    }
    text.truncate(out - reinterpret_cast<const char16_t*>(text.constData()));
    return text;
}

QByteArray FileNameBytes(QStringView text)
{
    if (!HasStrayBytes(text))
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    // Start of the text not yet written. Characters between stray bytes are converted as one
    // slice, which keeps surrogate pairs whole.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int stray = StrayByteAt(text, i);
        if (stray < 0)
            continue;
        bytes += text.sliced(run, i - run).toUtf8();
        bytes += static_cast<char>(stray);
        run = i + 1;
    }
    bytes += text.sliced(run).toUtf8();
    return bytes;
}

bool HasStrayBytes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (StrayByteAt(text, i) >= 0)
            return true;
    }
    return false;
}

QString DisplayName(const QString& text)
{
    if (!HasStrayBytes(text))
        return text;
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (StrayByteAt(text, i) >= 0)
            shown[i] = QChar(Replacement);
    }
    return shown;
}

QString AbsoluteFolderPath(const QString& path)
{
    return AbsoluteFilePath(path.isEmpty() ? QStringLiteral(".") : path);
}

QString AbsoluteFilePath(const QString& path)
{
    if (path.isEmpty())
        return path;
    // QDir::cleanPath works on the text alone; QDir::currentPath and QFileInfo would
    // pass the name through Qt's lossy conversion.
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    QByteArray here(4096, '\0');
    // ERANGE means the buffer was too small, so it doubles and tries again; any other failure
    // falls back to Qt's current path.
    while (::getcwd(here.data(), static_cast<size_t>(here.size())) == nullptr) {
        if (errno != ERANGE)
            return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
        here.resize(here.size() * 2);
    }
    return QDir::cleanPath(FileNameText(here.constData()) + QLatin1Char('/') + path);
}

QString ParentFolder(const QString& path)
{
    const QString absolute = AbsoluteFilePath(path);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    // A slash at 0 means the parent is the root; an empty path, which has no slash, gives "/" too.
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}

QString FileUri(const QString& path)
{
    // The characters a URI's path holds as they are (RFC 3986 pchar and "/").
    static const QByteArray plain = QByteArrayLiteral("/!$&'()*+,;=:@");
    // Qt leaves letters, digits and "-._~" alone by itself, so the list names only the rest. A
    // stray U+DCE9 comes out as %E9.
    return QStringLiteral("file://") +
           QString::fromLatin1(FileNameBytes(path).toPercentEncoding(plain));
}

} // namespace zel
