#pragma once

namespace zel {

// Lets the pending window events run once, like one pass of the event loop.
void DoEvents();

} // namespace zel
