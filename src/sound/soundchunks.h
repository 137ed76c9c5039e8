#pragma once

#include "sound/gstholders.h"

namespace zel {

// An element that gathers decoded, interleaved sound into pieces of `ms` milliseconds. A
// decoder hands on a few hundredths of a second at a time (an MP3 frame is 26 ms), every
// element after it handles each piece on its own, and the sound output writes each to the
// sound server, waking two threads each time; a tenth of a second at a time costs a
// quarter of that.
// Timestamps, moves (flushes), format changes and the end pass through as they come.
GstPtr<GstElement> MakeSoundGatherer(int ms);

} // namespace zel
