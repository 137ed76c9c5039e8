#pragma once

// The sound engine (GStreamer) of the process: started once, on a thread of its own, so
// that its start-up runs while the program sets itself up.

#include "sound/gstholders.h"

#include <QString>

namespace zel {

// Starts the engine on a thread of its own; later calls do nothing. The process waits
// for the start, should it end first.
void PreloadSoundEngine();

// Why the engine could not be started; empty once it runs. Starts it first when that
// has not happened yet and waits for it: for the engine's own threads, never the
// window's.
QString SoundEngineError();

// The sound output a GStreamer description names (ZELMP3_AUDIO_SINK), as one element
// with the description's unlinked input as its own; null with `why` set when the
// description cannot be made. The engine must be running.
GstPtr<GstElement> MakeDescribedOutput(const QString& description, QString& why);

// Whether the start has finished (well or not) within `waitMs`, without starting it.
bool SoundEngineReady(int waitMs);

} // namespace zel
