#pragma once

namespace zel {

// The two options the windows read live. The options window's check boxes are the
// options in force and write these on every change (a greyed box counts as on).
struct PlayerOptions {
    bool ToolTipData = false;   // the song list's hover shows a song's details
    bool Browse4Dialog = false; // "Mp3 Folder" opens the folder picker
};

} // namespace zel
