#pragma once

#include <QString>

namespace zel {

// The song-name cleaning rules. Each takes a text and gives the changed text; none
// touches a file or can fail. Callers apply CleanSongName twice in a row, because the
// word behind a freshly spaced-out "&" is only capitalised by the second pass.

// The text lower- or upper-cased character by character with the simple one-to-one
// mapping: every character keeps its place, so a position found in the result holds in
// the text too.
QString LowerCaseKeepingLength(const QString& text);
QString UpperCaseKeepingLength(const QString& text);
// Upper-cases `length` characters from position `from` (counted from 0) in place, in the
// same way; a range beyond the text is cut to it.
void UpperCasePart(QString& text, qsizetype from, qsizetype length);

// Every "_" becomes a space.
QString UnderscoresToSpaces(const QString& text);

// Lower-cases the whole text, then upper-cases the first character and the first letter
// after each space, if it is one of a-z. Words beginning with "and", and "of" followed by
// a space, stay lower-case after a space; after " (" the letter is capitalised whatever
// the word. Only the space starts a word.
QString CapitaliseWords(const QString& text);

// Every "~" becomes "-".
QString TildesToDashes(const QString& text);

// Spaces out the first "&" as " & ", unless the text already holds " & ".
QString SpaceAmpersand(const QString& text);

// The four rules above, in that order.
QString CleanSongName(const QString& text);

} // namespace zel
