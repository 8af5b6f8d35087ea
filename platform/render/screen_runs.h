// Inside the renderer only: the page's byte runs and the integer helpers the primitives share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/render/screen.h"

namespace plat {

constexpr int kMaxX = kWidth - 1;
constexpr int kMaxY = kHeight - 1;

using i64 = long long;

// Arguments come as the old calls' 16-bit values; anything wider is pinned to that range, so
// that the arithmetic of the primitives cannot overflow.
inline int c16(int v) {
    return std::clamp(v, -32768, 32767);
}

// True when every value is one of those 16-bit ones already, as the game's always are: then c16
// leaves them as they are.
template <class... T>
inline bool fits16(T... v) {
    return ((static_cast<unsigned>(v) + 32768U) | ...) < 65536U;
}

inline i64 floor_div(i64 a, i64 b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline i64 ceil_div(i64 a, i64 b) {
    return -floor_div(-a, b);
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return v;
}
inline void store16(std::uint8_t* p, Bytes16 v) {
    std::memcpy(p, &v, 16);
}

// One colour ready for runs of any length: set up once a shape, not once a run.
struct Splat {
    explicit Splat(std::uint8_t c) : c(c), v8(0x0101010101010101ULL * c) {
        std::memset(&v16, c, 16);
    }
    std::uint8_t c;
    std::uint64_t v8;
    Bytes16 v16;
};

// n bytes of one colour at p, n > 0. The runs are short (a span of a shape): 16-byte moves,
// the last one overlapping the one before, cost less than a call of memset.
inline void fill(std::uint8_t* p, int n, const Splat& s) {
    if (n >= 16) {
        std::uint8_t* const last = p + n - 16;
        for (; p < last; p += 16) store16(p, s.v16);
        store16(last, s.v16);
    } else if (n >= 8) {
        std::memcpy(p, &s.v8, 8);
        std::memcpy(p + n - 8, &s.v8, 8);
    } else if (n >= 4) {
        std::memcpy(p, &s.v8, 4);
        std::memcpy(p + n - 4, &s.v8, 4);
    } else {
        p[0] = p[n / 2] = p[n - 1] = s.c;
    }
}

// A span of row y from x0 to x1, clipped to the page's width. y must be on the page.
inline void span(Page& pg, int y, int x0, int x1, const Splat& s) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kMaxX);
    if (x0 <= x1) fill(&pg.px[static_cast<std::size_t>(y) * kWidth + x0], x1 - x0 + 1, s);
}

}  // namespace plat
