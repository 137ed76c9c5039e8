#pragma once

#include <QByteArray>
#include <QString>

namespace zel {

// Tag text is stored one byte per character in Windows-1252. The five bytes the code page
// leaves unassigned map to the control characters of the same number, so every byte
// reads as one character and writes back unchanged.

QString FromCp1252(const char* bytes, qsizetype length);
inline QString FromCp1252(const QByteArray& bytes)
{
    return FromCp1252(bytes.constData(), bytes.size());
}

// One byte per character of the text; a character the code page lacks becomes "?".
QByteArray ToCp1252(const QString& text);

} // namespace zel
