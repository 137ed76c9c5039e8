#pragma once

// The sound engine's library, loaded when MediaPlayer first needs it or when the
// program asks for it early (see mpvlibrary.cpp).

#include <string>

namespace zel {

// Starts loading the engine's library on a thread of its own, so that the load runs
// while the program sets itself up; the first MediaPlayer waits for it. The process
// waits for the load, should it end first.
void PreloadSoundEngine();

// Why the engine's library could not be loaded; empty once it is. Loads it first when
// that has not happened yet, waiting for a load under way on another thread.
std::string SoundEngineLoadError();

} // namespace zel
