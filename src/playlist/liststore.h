#pragma once

#include "base/listitems.h"

#include <QString>

namespace zel {

// Appends every line of the file to the list, in order, letting pending window events
// run once before each entry. A file that cannot be opened adds nothing. Lines end with
// CR LF (a bare LF, as a hand-edited file may have, ends a line too); a last line without
// an end still counts, and the end after the last line gives no extra entry.
void LoadListFile(const QString& path, ListItems& list);

// Replaces the file with the list's entries, each followed by CR LF. The entries are
// written to a new file that then takes the old one's place, so a save that fails leaves
// the play-list that was there.
void SaveListFile(const QString& path, const ListItems& list);

// The play-list's two files, PlayList.zel (names) and PlayTimes.zel (times), replaced
// as one step: both new, or, when either cannot be written in full or the process is
// killed before the step is done, both as they were. Names and times so stay paired line
// for line. No folder is made.
void SavePlayList(const ListItems& names, const ListItems& times);

// Appends the two play-list files' lines to the names and the times, as LoadListFile
// does, once a save that a killed process left unfinished is completed (or undone) and
// the new files that killed saves of the settings folder left are gone.
void LoadPlayList(ListItems& names, ListItems& times);

// Whether the text can be one entry of a play-list file. A line break (LF or CR) in it
// would end the line early, and the entry would come back as two.
bool FitsOnOneLine(const QString& text);

// Creates the folder when no folder of that path exists; its parent must exist already.
void EnsureFolder(const QString& path);

// Makes sure the data folder and its "Setting Files" folder exist, outer first.
void PrepareSettingsFolder();

// The play-list window's load and the exit rely on the two play-list files existing:
// creates each one empty where it is missing.
void CreateMissingListFiles();

} // namespace zel
