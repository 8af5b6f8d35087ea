// The built-in 8 x 8 bitmap font: printable ASCII, 32 to 126.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

// The rows of the glyph of ch, top row first, bit 7 the leftmost column. Characters outside
// 32..126 give the blank glyph.
const std::array<std::uint8_t, 8>& glyph8x8(unsigned char ch);

}  // namespace plat
