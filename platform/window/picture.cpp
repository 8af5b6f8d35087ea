/*
 * Places the 4:3 picture in the window, chooses how far to enlarge the page, and turns colour
 * numbers into ARGB pixels. The box from fit_4x3 is of the kind prescale_for measures, and
 * convert_box looks each pixel up in argb_palette's table.
 */
#include "platform/window/picture.h"

#include <algorithm>

#include "platform/capture.h"

namespace plat::window {

Box fit_4x3(int w, int h) {
    Box b;
    if (w <= 0 || h <= 0) return b;
    // Cross-multiplying avoids fractions: 1920 x 1080 compares 5760 with 4320, so the height is
    // kept, the width becomes 1440 and x is 240.
    if (static_cast<long>(w) * 3 >= static_cast<long>(h) * 4) {
        b.h = h;
        b.w = std::min(w, static_cast<int>((static_cast<long>(h) * 4 + 1) / 3));
    } else {
        b.w = w;
        b.h = std::min(h, static_cast<int>((static_cast<long>(w) * 3 + 2) / 4));
    }
    b.x = (w - b.w) / 2;
    b.y = (h - b.h) / 2;
    return b;
}

Prescale prescale_for(const Box& dest, int max_texture_w, int max_texture_h, int max_factor) {
    auto factor = [&](int size, int logical, int max_texture) {
        // Rounds up: 1440 over 640 gives 3. The limits may lower that, but never below 1.
        int f = (size + logical - 1) / logical;
        f = std::min(f, max_factor);
        if (max_texture > 0) f = std::min(f, max_texture / logical);
        return std::max(f, 1);
    };
    return {factor(dest.w, kWidth, max_texture_w), factor(dest.h, kHeight, max_texture_h)};
}

const std::uint32_t* argb_palette() {
    static const auto table = [] {
        // All 256 byte values have an entry, so convert_box can index with an unmasked pixel.
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const auto* c = kPalette[i & 15];
            t[i] = 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
        }
        return t;
    }();
    return table.data();
}

void convert_box(const Page& page, const Rect& r, std::uint32_t* dst) {
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
    const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
    if (x0 > x1 || y0 > y1) return;
    const std::uint32_t* pal = argb_palette();
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* src = page.px.data() + static_cast<std::size_t>(y) * kWidth;
        std::uint32_t* out = dst + static_cast<std::size_t>(y) * kWidth;
        for (int x = x0; x <= x1; ++x) out[x] = pal[src[x]];
    }
}

}  // namespace plat::window
