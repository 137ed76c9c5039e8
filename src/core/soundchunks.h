#pragma once

typedef struct _GstElement GstElement;

namespace zel {

// An element that gathers decoded sound into pieces of `ms` milliseconds before the
// sound output. A decoder hands on a few hundredths of a second at a time (an MP3 frame
// is 26 ms), and the output writes every piece to the sound server on its own, waking
// two threads each time; a tenth of a second at a time wakes them a quarter as often.
// Timestamps, moves (flushes), format changes and the end pass through as they come.
GstElement* MakeSoundGatherer(int ms);

} // namespace zel
