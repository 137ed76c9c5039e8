#pragma once

// Song names and the tidy names proposed for them: the proposal's own test and the name
// tools window, which shows the proposal for the song clicked, share one table.

namespace zel::test {

struct NameProposal {
    const char* name;
    const char* proposal;
};

inline constexpr NameProposal NameProposals[] = {
    {"artist-song.mp3", "Artist - Song.mp3"},
    {"01 - some band - a song.mp3", "01 - Some Band - A Song.mp3"},
    {"first-second-third.mp3", "First-second - Third.mp3"},
    {"-song.mp3", " - Song.mp3"},
    {"--song.mp3", "- - Song.mp3"},
    {"my_first_song.MP3", "My First Song.mp3"},
    {"plain_name.MP3", "Plain Name.mp3"},
    {"rock&roll - night.mp3", "Rock & Roll - Night.mp3"},
    {"artist   -   song.mp3", "Artist - Song.mp3"},
    {"a-b-c-d.mp3", "A-b - C-d.mp3"},
    {"song-.mp3", "Song - .mp3"},
    {"", ""}, // no file has this name
};

} // namespace zel::test
