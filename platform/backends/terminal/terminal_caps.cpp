// What a terminal can show, and chafa set up for it: the environment and locale as the terminal
// database sees them, the colour sequences chafa's entry lacks, the symbols, the canvas settings
// and the colours each colour number is fed to chafa as. (The depth terminfo gives is in
// terminal_info.cpp.)
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/backends/terminal/terminal_chafa.h"
#include "platform/backends/terminal/terminal_picture.h"
#include "platform/render/palette.h"

namespace plat::term {
namespace {

// Each colour number's pen among the 16 ANSI colours (red and blue change places).
constexpr std::array<int, 16> kAnsiPen = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool contains_ci(std::string_view hay, std::string_view needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != hay.end();
}

ChafaCanvasMode canvas_mode(Depth depth) {
    switch (depth) {
        case Depth::direct:
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        case Depth::indexed256:
            return CHAFA_CANVAS_MODE_INDEXED_240;
        case Depth::indexed16:
            return CHAFA_CANVAS_MODE_INDEXED_16;
        case Depth::indexed8:
            break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_8;
}

}  // namespace

const char* Env::get(const char* name) const {
    const std::size_t n = std::strlen(name);
    for (char** e = envp; e && *e; ++e)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
    return nullptr;
}

bool locale_is_utf8(const Env& env) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = env.get(name);
        if (v && *v) return contains_ci(v, "utf-8") || contains_ci(v, "utf8");
    }
    return false;
}
bool under_multiplexer(const Env& env) {
    for (const char* name : {"TMUX", "STY"}) {
        const char* v = env.get(name);
        if (v && *v) return true;
    }
    const char* term = env.get("TERM");
    return term && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0);
}

void add_colour_sequences(ChafaTermInfo* info, Depth depth) {
    // Some of chafa's entries lack the sequences of colours the terminal says it has.
    if (depth == Depth::direct &&
        !chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT, "\033[38;2;%1;%2;%3m",
                                nullptr);
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_BG_DIRECT, "\033[48;2;%1;%2;%3m",
                                nullptr);
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT,
                                "\033[38;2;%1;%2;%3;48;2;%4;%5;%6m", nullptr);
    }
    if (depth == Depth::indexed256 &&
        !chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_256, "\033[38;5;%1m", nullptr);
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_BG_256, "\033[48;5;%1m", nullptr);
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256, "\033[38;5;%1;48;5;%2m",
                                nullptr);
    }
}

ChafaSymbolMap* new_symbol_map(const Caps& caps) {
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    ChafaSymbolTags tags = CHAFA_SYMBOL_TAG_SPACE;
    if (caps.utf8) {
        // The console font has the half blocks and the full block, not the quadrants.
        tags = caps.linux_console
                   ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                     CHAFA_SYMBOL_TAG_HALF)
                   : ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK);
    }
    chafa_symbol_map_add_by_tags(symbols, tags);
    chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_WIDE);
    return symbols;
}
ChafaCanvasConfig* new_canvas_config(const Caps& caps, ChafaSymbolMap* symbols) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(caps.depth));
    chafa_canvas_config_set_pixel_mode(
        config, caps.pixels == PixelMode::kitty    ? CHAFA_PIXEL_MODE_KITTY
                : caps.pixels == PixelMode::sixels ? CHAFA_PIXEL_MODE_SIXELS
                                                   : CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(config, symbols);
    // The page has exact colours: no contrast or saturation boost, no dithering, and a cell's
    // colours are the middle of its pixels' (one of the page's colours), not their average.
    // Then a cell depends on its own pixels alone and can be drawn without its neighbours.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    return config;
}

std::array<std::uint32_t, 16> chafa_palette(const Caps& caps) {
    std::array<std::uint32_t, 16> palette{};
    for (int c = 0; c < 16; ++c)
        palette[std::size_t(c)] = std::uint32_t(kPalette[c][0]) << 16 |
                                  std::uint32_t(kPalette[c][1]) << 8 | kPalette[c][2];
    // With 16 or 8 pens chafa picks them by its own idea of their colours; feeding it each colour
    // number as chafa's colour of the matching ANSI pen gives that pen exactly (with 8, the pen
    // of the colour's darker twin).
    const bool pens16 = caps.depth == Depth::indexed16, pens8 = caps.depth == Depth::indexed8;
    if ((!pens16 && !pens8) || caps.pixels != PixelMode::symbols) return palette;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, 16, 1);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(caps.depth));
    ChafaCanvas* probe = chafa_canvas_new(config);
    const unsigned char black[3] = {0, 0, 0};
    chafa_canvas_draw_all_pixels(probe, CHAFA_PIXEL_RGB8, black, 1, 1, 3);
    for (int c = 0; c < 16; ++c) {
        const int pen = pens16 ? kAnsiPen[std::size_t(c)] : kAnsiPen[std::size_t(c)] & 7;
        chafa_canvas_set_raw_colors_at(probe, c, 0, pen, pen);
        gint fg = 0, bg = 0;
        chafa_canvas_get_colors_at(probe, c, 0, &fg, &bg);
        palette[std::size_t(c)] = static_cast<std::uint32_t>(fg) & 0xFFFFFF;
    }
    chafa_canvas_unref(probe);
    chafa_canvas_config_unref(config);
    return palette;
}

}  // namespace plat::term
