// chafa's side of the terminal picture, shared by the picture and its tests: the terminal's
// description with the colour sequences it needs, the symbols, the canvas settings, the colours
// each colour number is fed as, and which page pixel each of chafa's pixels shows.
#pragma once

#include <chafa.h>

#include <array>
#include <cstdint>

#include "platform/backends/terminal/terminal_picture.h"

namespace plat::term {

// chafa works on 8x8 pixels a cell.
constexpr int kCellPixels = 8;

// Adds to chafa's description of a terminal the colour sequences of depth that it lacks.
void add_colour_sequences(ChafaTermInfo* info, Depth depth);
ChafaSymbolMap* new_symbol_map(const Caps& caps);
// The settings of every canvas for caps, all but the size.
ChafaCanvasConfig* new_canvas_config(const Caps& caps, ChafaSymbolMap* symbols);
// The RGB each colour number is handed to chafa as.
std::array<std::uint32_t, 16> chafa_palette(const Caps& caps);

// The page column (or row) that pixel i of n across (or down) shows: the nearest to its centre.
inline int nearest_source(int i, int n, int page) {
    return static_cast<int>((2 * std::int64_t(i) + 1) * page / (2 * std::int64_t(n)));
}

}  // namespace plat::term
