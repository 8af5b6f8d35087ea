// The screen the graphics calls draw on, for tools and harnesses that look at the pages the game
// drew (the icon, the fuzzers). Null while graphics are not open.
#pragma once

#include "platform/render/screen.h"

namespace plat {

Screen* graphics_screen();

}  // namespace plat
