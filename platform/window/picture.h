// The geometry and pixel conversion of the window's picture. Pure, so it can be tested and
// measured without a display.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace plat::window {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 box centred in an output of w x h pixels (black bars around it).
Box fit_4x3(int w, int h);

// The whole-number prescale on each axis: the smallest factor that makes the page at least as
// large as the box, at most max_factor and within the renderer's texture limits.
struct Prescale {
    int x = 1, y = 1;
};
Prescale prescale_for(const Box& dest, int max_texture_w, int max_texture_h, int max_factor = 8);

// The 16 colour numbers as 0xAARRGGBB.
const std::uint32_t* argb_palette();

// Converts the box r of page (clipped to it) into dst, an ARGB buffer of the whole page laid
// out 640 pixels a row.
void convert_box(const Page& page, const Rect& r, std::uint32_t* dst);

}  // namespace plat::window
