// What the renderer's tests share: where the ink is on a page, boxes shown as text, and a
// screen with nothing drawn and nothing marked changed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/render/screen.h"

namespace render_test {

using plat::kHeight;
using plat::kWidth;
using plat::Rect;
using plat::Screen;

constexpr int kW = kWidth, kH = kHeight;

// The pixels of colour c on the active page, as (x, y) pairs.
inline std::vector<std::pair<int, int>> pixels_of(const Screen& s, int c) {
    std::vector<std::pair<int, int>> v;
    const plat::Page& pg = s.page(s.active());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (pg.at(x, y) == c) v.emplace_back(x, y);
    return v;
}

// The bounding box of the pixels that are not colour 0.
inline Rect ink_box(const Screen& s, int p) {
    Rect r;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (s.page(p).at(x, y) != 0) r.add(x, y, x, y);
    return r;
}

inline int count_ink(const Screen& s) {
    int n = 0;
    for (auto v : s.page(s.active()).px) n += v != 0;
    return n;
}

inline bool covers(const Rect& outer, const Rect& inner) {
    return inner.empty() || (!outer.empty() && outer.x0 <= inner.x0 && outer.y0 <= inner.y0 &&
                             outer.x1 >= inner.x1 && outer.y1 >= inner.y1);
}

inline std::string show(const Rect& r) {
    return "(" + std::to_string(r.x0) + "," + std::to_string(r.y0) + ")-(" + std::to_string(r.x1) +
           "," + std::to_string(r.y1) + ")";
}

// A screen with both pages black and nothing marked changed.
struct Clean : ::testing::Test {
    Screen s;
    Clean() {
        s.take_dirty(0);
        s.take_dirty(1);
    }
};

}  // namespace render_test
