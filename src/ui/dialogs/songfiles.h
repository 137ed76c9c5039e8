#pragma once

#include <QString>

class QWidget;

namespace zel {

// Why a text cannot be the new name of a song in its folder, or "" when it can: the new
// name must be a plain file name, so an empty text, "." and "..", and a text holding "/"
// (which would move the song out of its folder) or a zero character are refused.
QString NewNameProblem(const QString& name);

enum class RenameOutcome {
    Renamed,   // the song has the new name
    Unchanged, // the new name is the old one, letter case included: nothing to do
    Refused,   // not a plain file name; a box said why
    Failed,    // the rename service refused or failed and said why
};

// Renames the song `oldName` in `folder` to `newName` exactly as given (nothing is cleaned,
// no extension is added). A change of letter case alone renames. An existing file of the
// new name is never replaced.
RenameOutcome RenameSong(const QString& folder, const QString& oldName, const QString& newName,
                         QWidget* owner = nullptr);

enum class MoveOutcome {
    NothingToMove,    // no song was named: nothing asked, nothing done
    Cancelled,        // the folder picker was cancelled
    Declined,         // the user answered No
    Moved,            // the song is in the chosen folder and gone from its own
    Failed,           // "Error Moving": the song stays where it was
    CopiedNotRemoved, // the copy is complete, but the song could not be taken away
};

// Moves the song `name` from `folder` to a folder the user picks: the picker ("Select
// Folder", starting at `folder`), the "Mp3 Mover" question, then a copy and, only once
// the copy is complete and has the song's exact length, the song's removal for good. A
// target that is the song's own folder, and a copy that fails, show "Error Moving" and
// leave every file as it was. An empty song's copy counts as failed: it is removed and
// the song stays.
MoveOutcome MoveSong(const QString& folder, const QString& name, QWidget* owner = nullptr);

// Whether the folder's song list must be read again after the move: every outcome past
// the question.
inline bool FolderChanged(MoveOutcome outcome)
{
    return outcome != MoveOutcome::NothingToMove && outcome != MoveOutcome::Cancelled &&
           outcome != MoveOutcome::Declined;
}

} // namespace zel
