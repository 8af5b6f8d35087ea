// The geometry and pixel conversion of the window's picture. Pure, so it can be tested and
// measured without a display.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/screen.h"

namespace plat::window {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// The largest 4:3 box centred in an output of w x h pixels (black bars around it).
Box fit_4x3(int w, int h);

// The whole-number prescale on each axis: the smallest factor that makes the page at least as
// large as the box, at most max_factor and within texture limits (0: none).
struct Prescale {
    int x = 1, y = 1;
};
Prescale prescale_for(const Box& dest, int max_texture_w, int max_texture_h, int max_factor = 8);

// The 16 colour numbers as 0xAARRGGBB.
const std::uint32_t* argb_palette();

// One output pixel's place along an axis: source pixels a and b (b is a or the next one) and
// b's weight in 256ths (0 when b == a).
struct Tap {
    std::uint16_t a = 0, b = 0, w = 0;
};

// The taps of an axis of `logical` source pixels, each repeated `prescale` times and the result
// filtered linearly (sampled at pixel centres) to `out` pixels.
std::vector<Tap> axis_taps(int logical, int prescale, int out);

// The sharp scaler: the page enlarged a whole number of times on each axis, then filtered
// linearly to a w x h box, blending the colours of up to four page pixels. Writes 32-bit pixels
// of any layout with four 8-bit channels; pixels inside a uniform area get the exact colour.
class Scaler {
  public:
    // palette: the 16 colour numbers as the destination's pixel values.
    void configure(int w, int h, const std::uint32_t* palette);
    int width() const { return w_; }
    int height() const { return h_; }
    // The output pixels whose colour depends on the page pixels of r; empty when none do.
    Box reach(const Rect& r) const;
    // Writes the output pixels of reach(r) into dst (the box's top-left pixel, pitch in pixels)
    // and returns them.
    Box draw(const Page& page, const Rect& r, std::uint32_t* dst, int pitch) const;

  private:
    void draw_row(const Page& page, const Tap& ty, int x0, int x1, std::uint32_t* out) const;

    int w_ = 0, h_ = 0;
    std::vector<Tap> xt_, yt_;
    // Per page column and row, the first and last output index that reads it.
    std::vector<int> x_first_, x_last_, y_first_, y_last_;
    // Output rows that sample the page exactly as the row above them.
    std::vector<std::uint8_t> row_repeats_;
    std::array<std::uint32_t, 256> pal_{};
};

// Bands of this many rows are compared separately; within a band, changed columns closer than
// kMergeGap are shown as one rectangle.
constexpr int kBandRows = 16;
constexpr int kMergeGap = 24;

// The parts of box where page differs from shown, the copy last shown: per band of rows, the
// runs of changed columns. Appends them to out and brings shown up to date within box.
void changed_rects(const Page& page, Page& shown, const Rect& box, std::vector<Rect>& out);

}  // namespace plat::window
