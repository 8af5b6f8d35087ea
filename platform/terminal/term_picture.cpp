#include "platform/terminal/term_picture.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>

namespace plat::term {
namespace {

// The 16 colours as the screen shows them.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Each colour number's pen among the 16 ANSI colours (red and blue change places).
constexpr std::array<int, 16> kAnsiPen = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The casts matter: tolower() is undefined for a negative char, which a byte above 127 can be.
bool contains_ci(std::string_view hay, std::string_view needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != hay.end();
}

constexpr int kCellPixels = 8;  // chafa's pixels a cell, across and down, with symbols
// Runs of changed cell rows this close are drawn in one go.
constexpr int kJoinGap = 1;

// Takes positions counted from 0, while the terminal counts from 1: row 0, column 4 becomes
// ESC[1;5H.
void append_cursor_to(std::string& out, int row, int col) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(col + 1);
    out += 'H';
}

}  // namespace

// Gives the largest centred box of about 4:3. Cells of unknown size are taken as twice as high as
// wide: 80 x 25 cells give a width of 25 * 2 * 4 / 3, rounded to 67, and a left margin of (80 -
// 67) / 2 = 6.
CellBox fit_picture(int cols, int rows, int cell_w, int cell_h) {
    if (cols <= 0 || rows <= 0) return {};
    // Cell height over width; the picture's cols * cell_w : rows * cell_h must be 4 : 3.
    const double aspect = (cell_w > 0 && cell_h > 0) ? double(cell_h) / cell_w : 2.0;
    int h = rows;
    int w = static_cast<int>(std::lround(h * aspect * 4.0 / 3.0));
    if (w > cols) {
        // The full height would be too wide, so the width rules instead: 60 x 40 cells would need
        // 107 columns, so the box becomes 60 wide and 22.5, rounded to 23, high.
        w = cols;
        h = std::max(1, static_cast<int>(std::lround(w * 3.0 / (4.0 * aspect))));
        h = std::min(h, rows);
    }
    // Very wide cells can round the width down to 0.
    w = std::max(1, w);
    return {(cols - w) / 2, (rows - h) / 2, w, h};
}

// The result points into the environment's own string and is not a copy. The '=' must follow the
// name directly, so that asking for LANG does not find LANGUAGE.
const char* Env::get(const char* name) const {
    const std::size_t n = std::strlen(name);
    for (char** e = envp; e && *e; ++e)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
    return nullptr;
}

// The first variable that is set and not empty decides, even against the ones after it: LC_ALL=C
// with LANG=en_US.UTF-8 gives false.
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
    ChafaCanvasConfig* config = nullptr;  // all but the height: the picture's columns
    // Canvases for runs of cell rows, by height, the most recently used last.
    std::vector<std::pair<int, ChafaCanvas*>> canvases;
    std::array<std::uint32_t, 16> palette{};  // what each colour number is fed to chafa as
    ~Chafa() {
        drop_canvases();
        if (config) chafa_canvas_config_unref(config);
        if (symbols) chafa_symbol_map_unref(symbols);
        if (info) chafa_term_info_unref(info);
    }
    void drop_canvases() {
        for (auto& [h, canvas] : canvases) chafa_canvas_unref(canvas);
        canvases.clear();
    }
    // A canvas of the picture's columns and `rows` cell rows.
    ChafaCanvas* canvas(int cols, int rows) {
        for (std::size_t i = 0; i < canvases.size(); ++i) {
            if (canvases[i].first != rows) continue;
            std::rotate(canvases.begin() + std::ptrdiff_t(i),
                        canvases.begin() + std::ptrdiff_t(i) + 1, canvases.end());
            return canvases.back().second;
        }
        if (canvases.size() >= kKeptCanvases) {
            chafa_canvas_unref(canvases.front().second);
            canvases.erase(canvases.begin());
        }
        chafa_canvas_config_set_geometry(config, cols, rows);
        canvases.emplace_back(rows, chafa_canvas_new(config));
        return canvases.back().second;
    }
    static constexpr std::size_t kKeptCanvases = 8;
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
    // A picture takes a few milliseconds on one thread; more threads cost more processor time
    // in all (each waking up and being handed its share) for a little less wall time.
    chafa_set_n_threads(static_cast<gint>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u)));
}

// Defined here, where Chafa is a complete type, as the unique_ptr needs to delete it.
Picture::~Picture() = default;

void Picture::configure(const CellBox& box, int cell_w, int cell_h) {
    box_ = box;
    need_full_ = true;
    rows_.assign(static_cast<std::size_t>(std::max(box.rows, 0)), std::string());
    chafa_->drop_canvases();
    if (chafa_->config) chafa_canvas_config_unref(chafa_->config);
    chafa_->config = nullptr;
    src_row_.clear();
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
    // The page has exact colours: no contrast or saturation boost. No dithering either: its
    // pattern would start again at the top of every run of rows.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_->config = config;

    if (caps_.pixels == PixelMode::symbols) {
        // chafa works on 8x8 pixels a cell. The page is stretched to that height here, each
        // canvas row showing the page row nearest its centre, so that chafa only scales across:
        // then any run of cell rows drawn on its own comes out as it would in the whole picture.
        const int height = box.rows * kCellPixels;
        src_row_.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            src_row_[static_cast<std::size_t>(y)] =
                static_cast<int>((2 * std::int64_t(y) + 1) * kHeight / (2 * std::int64_t(height)));
    }
}

// Page rows to RGB8 as fed to chafa.
static void to_rgb(const std::array<std::uint32_t, 16>& pal, const std::uint8_t* px, int n,
                   unsigned char* dst) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t rgb = pal[px[i] & 15];
        *dst++ = static_cast<unsigned char>(rgb >> 16);
        *dst++ = static_cast<unsigned char>(rgb >> 8);
        *dst++ = static_cast<unsigned char>(rgb);
    }
}

bool Picture::render(const Page& page, std::string& out) {
    rows_drawn_ = 0;
    if (!chafa_->config) return false;
    const bool full = need_full_ || last_.size() != page.px.size();
    if (!full && std::equal(page.px.begin(), page.px.end(), last_.begin())) return false;
    need_full_ = false;
    if (full) out += "\x1b[0m\x1b[2J";
    if (caps_.pixels != PixelMode::symbols) {
        draw_image(page, out);
        last_.assign(page.px.begin(), page.px.end());
        return true;
    }

    // Which cell rows show a page row that changed; runs of them (joined across short gaps, one
    // chafa call costing more than a few rows) are drawn again.
    std::array<bool, kHeight> changed{};
    for (int y = 0; y < kHeight; ++y) {
        const std::size_t at = std::size_t(y) * kWidth;
        changed[std::size_t(y)] =
            full || std::memcmp(page.px.data() + at, last_.data() + at, kWidth) != 0;
    }
    std::vector<bool> dirty(std::size_t(box_.rows), false);
    for (int y = 0; y < box_.rows * kCellPixels; ++y)
        if (changed[std::size_t(src_row_[std::size_t(y)])])
            dirty[std::size_t(y / kCellPixels)] = true;

    int r = 0;
    while (r < box_.rows) {
        if (!dirty[std::size_t(r)]) {
            ++r;
            continue;
        }
        int end = r + 1;
        for (;;) {
            while (end < box_.rows && dirty[std::size_t(end)]) ++end;
            int next = end;
            while (next < box_.rows && !dirty[std::size_t(next)] && next - end < kJoinGap + 1)
                ++next;
            if (next < box_.rows && dirty[std::size_t(next)] && next - end <= kJoinGap)
                end = next;
            else
                break;
        }
        draw_rows(page, r, end - r, out, full);
        r = end;
    }
    last_.assign(page.px.begin(), page.px.end());
    return true;
}

void Picture::draw_rows(const Page& page, int first, int count, std::string& out, bool full) {
    const int y0 = first * kCellPixels, height = count * kCellPixels;
    const std::size_t stride = std::size_t(kWidth) * 3;
    rgb_.resize(stride * std::size_t(height));
    int converted = -1;
    for (int y = 0; y < height; ++y) {
        unsigned char* dst = rgb_.data() + stride * std::size_t(y);
        const int src = src_row_[std::size_t(y0 + y)];
        if (src == converted)
            std::memcpy(dst, dst - stride, stride);
        else
            to_rgb(chafa_->palette, page.px.data() + std::size_t(src) * kWidth, kWidth, dst);
        converted = src;
    }
    ChafaCanvas* canvas = chafa_->canvas(box_.cols, count);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kWidth, height,
                                 static_cast<gint>(stride));
    GString* text = chafa_canvas_print(canvas, chafa_->info);
    const std::string_view all(text->str, text->len);
    rows_drawn_ += count;

    // chafa ends every row with an attribute reset, so each row stands on its own.
    constexpr std::string_view kReset = "\x1b[0m";
    std::size_t start = 0;
    for (int r = first; r < first + count && start <= all.size(); ++r) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view row = all.substr(start, end - start);
        // The first row of a print opens with a reset that the rows after it do without.
        if (row.starts_with(kReset)) row.remove_prefix(kReset.size());
        std::string& sent = rows_[static_cast<std::size_t>(r)];
        if (full || sent != row) {
            append_cursor_to(out, box_.row + r, box_.col);
            out += row;
            sent.assign(row);
        }
        start = end + 1;
    }
    g_string_free(text, TRUE);
}

void Picture::draw_image(const Page& page, std::string& out) {
    // One image of the whole page, scaled by chafa: the terminal keeps no rows of it to compare.
    rgb_.resize(std::size_t(kWidth) * kHeight * 3);
    to_rgb(chafa_->palette, page.px.data(), kWidth * kHeight, rgb_.data());
    ChafaCanvas* canvas = chafa_->canvas(box_.cols, box_.rows);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kWidth, kHeight,
                                 kWidth * 3);
    GString* text = chafa_canvas_print(canvas, chafa_->info);
    rows_drawn_ = box_.rows;
    if (caps_.pixels == PixelMode::kitty) out += "\x1b_Ga=d\x1b\\";
    append_cursor_to(out, box_.row, box_.col);
    out.append(text->str, text->len);
    g_string_free(text, TRUE);
}

}  // namespace plat::term
