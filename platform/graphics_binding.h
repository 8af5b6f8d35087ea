// The screen the graphics calls draw on, for tools and harnesses that look at the pages the game
// drew (the icon, the fuzzers). Null while graphics are not open.
#pragma once

#include "platform/screen.h"

namespace plat {

Screen* graphics_screen();
// Forgets the screen: the graphics calls act as after closegraph (at the run's end), or, with
// afresh, as before the first initgraph (for a harness that starts a new run).
void unbind_graphics(bool afresh = false);

}  // namespace plat
