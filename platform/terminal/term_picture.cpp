#include "platform/terminal/term_picture.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plat::term {
namespace {

// The 16 colours as the screen shows them.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Each colour number's pen among the 16 ANSI colours (red and blue change places).
constexpr std::array<int, 16> kAnsiPen = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool contains_ci(std::string_view hay, std::string_view needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != hay.end();
}

void append_cursor_to(std::string& out, int row, int col) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(col + 1);
    out += 'H';
}

}  // namespace

CellBox fit_picture(int cols, int rows, int cell_w, int cell_h) {
    if (cols <= 0 || rows <= 0) return {};
    // Cell height over width; the picture's cols * cell_w : rows * cell_h must be 4 : 3.
    const double aspect = (cell_w > 0 && cell_h > 0) ? double(cell_h) / cell_w : 2.0;
    int h = rows;
    int w = static_cast<int>(std::lround(h * aspect * 4.0 / 3.0));
    if (w > cols) {
        w = cols;
        h = std::max(1, static_cast<int>(std::lround(w * 3.0 / (4.0 * aspect))));
        h = std::min(h, rows);
    }
    w = std::max(1, w);
    return {(cols - w) / 2, (rows - h) / 2, w, h};
}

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

struct Picture::Chafa {
    ChafaTermInfo* info = nullptr;
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;
    std::array<std::uint32_t, 16> palette{};  // what each colour number is fed to chafa as
    ~Chafa() {
        if (canvas) chafa_canvas_unref(canvas);
        if (config) chafa_canvas_config_unref(config);
        if (symbols) chafa_symbol_map_unref(symbols);
        if (info) chafa_term_info_unref(info);
    }
};

Picture::Picture(char** envp, bool pixel_size_known) : chafa_(std::make_unique<Chafa>()) {
    const Env env(envp);
    chafa_->info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    ChafaTermInfo* info = chafa_->info;

    const char* colorterm = env.get("COLORTERM");
    const bool direct = colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                                      std::strcmp(colorterm, "24bit") == 0);
    if (direct) {
        caps_.depth = Depth::direct;
        // Some entries lack the direct-colour sequences though the terminal says it has them.
        if (!chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
            chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT, "\033[38;2;%1;%2;%3m",
                                    nullptr);
            chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_BG_DIRECT, "\033[48;2;%1;%2;%3m",
                                    nullptr);
            chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT,
                                    "\033[38;2;%1;%2;%3;48;2;%4;%5;%6m", nullptr);
        }
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
        caps_.depth = Depth::indexed256;
    } else {
        caps_.depth = Depth::indexed16;
    }
    if (pixel_size_known &&
        chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        caps_.pixels = PixelMode::kitty;
    else if (pixel_size_known && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        caps_.pixels = PixelMode::sixels;
    caps_.utf8 = locale_is_utf8(env);
    const char* term = env.get("TERM");
    caps_.linux_console = term && std::strncmp(term, "linux", 5) == 0;

    chafa_->symbols = chafa_symbol_map_new();
    ChafaSymbolTags tags = CHAFA_SYMBOL_TAG_SPACE;
    if (caps_.utf8) {
        // The console font has the half blocks and the full block, not the quadrants.
        tags = caps_.linux_console
                   ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                     CHAFA_SYMBOL_TAG_HALF)
                   : ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK);
    }
    chafa_symbol_map_add_by_tags(chafa_->symbols, tags);
    chafa_symbol_map_remove_by_tags(chafa_->symbols, CHAFA_SYMBOL_TAG_WIDE);

    // In 16 colours chafa picks pens by its own idea of their colours; feeding it each colour
    // number as chafa's colour of the matching ANSI pen gives that pen exactly.
    chafa_->palette = kVga;
    if (caps_.depth == Depth::indexed16 && caps_.pixels == PixelMode::symbols) {
        ChafaCanvasConfig* probe_config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(probe_config, 16, 1);
        chafa_canvas_config_set_canvas_mode(probe_config, CHAFA_CANVAS_MODE_INDEXED_16);
        ChafaCanvas* probe = chafa_canvas_new(probe_config);
        const unsigned char black[3] = {0, 0, 0};
        chafa_canvas_draw_all_pixels(probe, CHAFA_PIXEL_RGB8, black, 1, 1, 3);
        for (int c = 0; c < 16; ++c) {
            chafa_canvas_set_raw_colors_at(probe, c, 0, kAnsiPen[c], kAnsiPen[c]);
            gint fg = 0, bg = 0;
            chafa_canvas_get_colors_at(probe, c, 0, &fg, &bg);
            chafa_->palette[c] = static_cast<std::uint32_t>(fg) & 0xFFFFFF;
        }
        chafa_canvas_unref(probe);
        chafa_canvas_config_unref(probe_config);
    }
    rgb_.resize(std::size_t(kWidth) * kHeight * 3);
}

Picture::~Picture() = default;

void Picture::configure(const CellBox& box, int cell_w, int cell_h) {
    box_ = box;
    need_full_ = true;
    rows_.assign(static_cast<std::size_t>(std::max(box.rows, 0)), std::string());
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    if (chafa_->config) chafa_canvas_config_unref(chafa_->config);
    chafa_->canvas = nullptr;
    chafa_->config = nullptr;
    if (box.cols <= 0 || box.rows <= 0) return;

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, box.cols, box.rows);
    if (cell_w > 0 && cell_h > 0) chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
    switch (caps_.depth) {
        case Depth::direct:
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
            break;
        case Depth::indexed256:
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_240);
            break;
        case Depth::indexed16:
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_16);
            break;
    }
    switch (caps_.pixels) {
        case PixelMode::symbols:
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
            break;
        case PixelMode::sixels:
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
            break;
        case PixelMode::kitty:
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
            break;
    }
    chafa_canvas_config_set_symbol_map(config, chafa_->symbols);
    // The page has exact colours: no contrast or saturation boost.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_->config = config;
    chafa_->canvas = chafa_canvas_new(config);
}

void Picture::render(const Page& page, std::string& out, bool full) {
    if (!chafa_->canvas) return;
    const auto& pal = chafa_->palette;
    unsigned char* dst = rgb_.data();
    for (std::uint8_t c : page.px) {
        const std::uint32_t rgb = pal[c & 15];
        *dst++ = static_cast<unsigned char>(rgb >> 16);
        *dst++ = static_cast<unsigned char>(rgb >> 8);
        *dst++ = static_cast<unsigned char>(rgb);
    }
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kWidth, kHeight,
                                 kWidth * 3);
    GString* text = chafa_canvas_print(chafa_->canvas, chafa_->info);
    const std::string_view all(text->str, text->len);
    full = full || need_full_;
    need_full_ = false;

    if (caps_.pixels != PixelMode::symbols) {
        // One image: the terminal keeps no rows of it to compare.
        if (caps_.pixels == PixelMode::kitty) out += "\x1b_Ga=d\x1b\\";
        append_cursor_to(out, box_.row, box_.col);
        out += all;
    } else {
        // chafa ends every row with an attribute reset, so each row stands on its own.
        std::size_t start = 0;
        for (int r = 0; r < box_.rows && start <= all.size(); ++r) {
            std::size_t end = all.find('\n', start);
            if (end == std::string_view::npos) end = all.size();
            const std::string_view row = all.substr(start, end - start);
            std::string& sent = rows_[static_cast<std::size_t>(r)];
            if (full || sent != row) {
                append_cursor_to(out, box_.row + r, box_.col);
                out += row;
                sent.assign(row);
            }
            start = end + 1;
        }
    }
    g_string_free(text, TRUE);
}

}  // namespace plat::term
