// Inside the renderer only: rows of bytes moved between a page and an image in wide pieces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// What a byte becomes on the way: itself, its colour number (the low four bits), or the colour
// number of its inverse.
enum class RowPass { copy, low4, inverted_low4 };

// h rows of w > 0 bytes from src to dst, the rows dst_step and src_step bytes apart; the two do
// not overlap. The widest moves the processor has.
void move_rows(RowPass pass, std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
               std::ptrdiff_t src_step, int w, int h);

// The same in 16-byte moves, which every x86-64 and WebAssembly build has.
void move_rows16(RowPass pass, std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                 std::ptrdiff_t src_step, int w, int h);

// The same in 32-byte moves; false, and nothing moved, where the processor has none.
bool move_rows32(RowPass pass, std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                 std::ptrdiff_t src_step, int w, int h);

}  // namespace plat
