#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace zel {

// Ordinary file: a regular file (after following links) whose name does not begin with
// ".". Folders, devices, sockets, pipes and hidden names never count.
bool IsOrdinaryFile(const QString& path);

// True when the name does not begin with ".".
bool IsVisibleName(QStringView name);

// Matches a name against one wildcard pattern: "*" any run of characters, "?" any one
// character; letter case is ignored, as the desktop's file search does.
bool WildcardMatch(QStringView pattern, QStringView name);

// Matches against a list of patterns separated by ";" (as in "*.mp3;*.wav").
bool MatchesAnyPattern(const QStringList& patterns, QStringView name);

// Splits "*.mp3;*.wav" into its patterns, dropping empty ones.
QStringList SplitPatterns(const QString& patterns);

struct DirSearch {
    bool failed = false;  // the folder could not be listed for a reason other than absence
    bool missing = false; // the folder does not exist (or is not a folder)
    int error = 0;        // the system's error code when it failed or is missing
    QStringList names;    // matching ordinary files, in the order the system lists them
};

// Lists the ordinary files of a folder that match any of the patterns, each name as
// FileNameText reads it, also one that is not valid UTF-8. Stops after
// `limit` names when limit > 0. Reads the folder with one pass and asks for a file's
// type only where the folder entry does not tell it.
DirSearch FindOrdinaryFiles(const QString& folder, const QStringList& patterns, int limit = 0);

// Lists the visible subfolders of a folder (links to folders count), in the order the
// system lists them, each name as FileNameText reads it.
DirSearch FindSubFolders(const QString& folder);

} // namespace zel
