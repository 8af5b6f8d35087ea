// The picture in the terminal: chafa canvases for the page, and only the cells that changed
// written again, the cursor moved and the colours set only where that is cheaper.
#include "platform/backends/terminal/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/backends/terminal/terminal_chafa.h"

namespace plat::term {
namespace {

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

struct Picture::Chafa {
    ChafaTermInfo* info = nullptr;
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvasConfig* config = nullptr;  // all but the geometry
    // Canvases by size, the most recently used last.
    struct Sized {
        int cols, rows;
        ChafaCanvas* canvas;
    };
    std::vector<Sized> canvases;
    std::array<std::uint32_t, 16> palette{};  // what each colour number is fed to chafa as
    ~Chafa() {
        drop_canvases();
        if (config) chafa_canvas_config_unref(config);
        if (symbols) chafa_symbol_map_unref(symbols);
        if (info) chafa_term_info_unref(info);
    }
    void drop_canvases() {
        for (const Sized& c : canvases) chafa_canvas_unref(c.canvas);
        canvases.clear();
    }
    // A canvas of cols x rows cells.
    ChafaCanvas* canvas(int cols, int rows) {
        for (std::size_t i = 0; i < canvases.size(); ++i) {
            if (canvases[i].cols != cols || canvases[i].rows != rows) continue;
            std::rotate(canvases.begin() + std::ptrdiff_t(i),
                        canvases.begin() + std::ptrdiff_t(i) + 1, canvases.end());
            return canvases.back().canvas;
        }
        if (canvases.size() >= kKeptCanvases) {
            chafa_canvas_unref(canvases.front().canvas);
            canvases.erase(canvases.begin());
        }
        chafa_canvas_config_set_geometry(config, cols, rows);
        canvases.push_back({cols, rows, chafa_canvas_new(config)});
        return canvases.back().canvas;
    }
    static constexpr std::size_t kKeptCanvases = 8;
};

Picture::Picture(char** envp, bool pixel_size_known) : chafa_(std::make_unique<Chafa>()) {
    const Env env(envp);
    const char* term = env.get("TERM");
    // Without a terminfo entry, chafa's own idea of the terminal.
    chafa_->info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    ChafaTermInfo* info = chafa_->info;
    caps_.depth = depth_from_terminfo(term, env.get("COLORTERM"))
                      .value_or(chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)
                                    ? Depth::indexed256
                                    : Depth::indexed16);
    add_colour_sequences(info, caps_.depth);
    // A multiplexer passes no image on, whatever the terminal outside it can show and whatever
    // the environment still names (TERM=xterm-kitty set by hand, TERM_PROGRAM inherited from
    // outside): it would show nothing.
    const bool images = pixel_size_known && !under_multiplexer(env);
    if (images && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        caps_.pixels = PixelMode::kitty;
    else if (images && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        caps_.pixels = PixelMode::sixels;
    caps_.utf8 = locale_is_utf8(env);
    caps_.linux_console = term && std::strncmp(term, "linux", 5) == 0;
    chafa_->symbols = new_symbol_map(caps_);
    chafa_->palette = chafa_palette(caps_);
    // A picture of changed cells is small work: more threads would cost more processor time in
    // all (each waking up and being handed its share) for a little less wall time.
    chafa_set_n_threads(1);
}

Picture::~Picture() = default;

void Picture::configure(const CellBox& box, int cell_w, int cell_h) {
    box_ = box;
    need_full_ = true;
    chafa_->drop_canvases();
    if (chafa_->config) chafa_canvas_config_unref(chafa_->config);
    chafa_->config = nullptr;
    src_x_.clear();
    src_y_.clear();
    if (box.cols <= 0 || box.rows <= 0) return;
    const std::size_t cells = std::size_t(box.cols) * std::size_t(box.rows);
    shown_.assign(cells, Cell{});
    dirty_.assign(cells, 0);

    ChafaCanvasConfig* config = new_canvas_config(caps_, chafa_->symbols);
    chafa_canvas_config_set_geometry(config, box.cols, box.rows);
    if (cell_w > 0 && cell_h > 0) chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
    chafa_->config = config;

    if (caps_.pixels == PixelMode::symbols) {
        // Each of chafa's pixels shows the page pixel nearest its centre, so that chafa scales
        // nothing and a cell's pixels are the same wherever on a canvas it is drawn.
        src_x_.resize(std::size_t(box.cols) * kCellPixels);
        src_y_.resize(std::size_t(box.rows) * kCellPixels);
        for (std::size_t i = 0; i < src_x_.size(); ++i)
            src_x_[i] = nearest_source(int(i), int(src_x_.size()), kWidth);
        for (std::size_t i = 0; i < src_y_.size(); ++i)
            src_y_[i] = nearest_source(int(i), int(src_y_.size()), kHeight);
    }
}

namespace {

// A glyph as UTF-8.
void append_utf8(std::string& out, std::uint32_t ch) {
    char buf[8];
    const gint len = g_unichar_to_utf8(ch, buf);
    out.append(buf, std::size_t(len));
}

constexpr std::uint32_t kFullBlock = 0x2588;
// Block symbols and their complements: the one drawn in the ink of the other's paper.
constexpr std::pair<std::uint32_t, std::uint32_t> kComplements[] = {
    {0x2580, 0x2584},  // upper half, lower half
    {0x258C, 0x2590},  // left half, right half
    {0x2587, 0x2594},  // lower seven eighths, upper eighth
    {0x2589, 0x2595},  // left seven eighths, right eighth
    {0x2596, 0x259C}, {0x2597, 0x259B}, {0x2598, 0x259F}, {0x2599, 0x259D},  // quadrants
    {0x259A, 0x259E},
};

// The complement of ch that the terminal can show, or 0.
std::uint32_t complement(std::uint32_t ch, const Caps& caps) {
    if (!caps.utf8) return 0;
    // The console font has only the halves.
    const std::size_t n = caps.linux_console ? 2 : std::size(kComplements);
    for (std::size_t i = 0; i < n; ++i) {
        if (kComplements[i].first == ch) return kComplements[i].second;
        if (kComplements[i].second == ch) return kComplements[i].first;
    }
    return 0;
}

int utf8_length(std::uint32_t ch) {
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

}  // namespace

bool Picture::render(const Page& page, std::string& out, const Rect* drawn) {
    cells_drawn_ = 0;
    if (!chafa_->config) return false;
    const bool full = need_full_ || last_.size() != page.px.size();
    const Rect all{0, 0, kWidth - 1, kHeight - 1};
    const Rect where = full || !drawn ? all : *drawn;
    if (where.empty()) return false;
    // The page rows that differ from the last page, within where.
    std::array<bool, kHeight> row_changed{};
    bool any = full;
    const std::size_t x0 = std::size_t(where.x0), width = std::size_t(where.x1 - where.x0 + 1);
    for (int y = where.y0; y <= where.y1 && !full; ++y) {
        const std::size_t at = std::size_t(y) * kWidth + x0;
        row_changed[std::size_t(y)] =
            std::memcmp(page.px.data() + at, last_.data() + at, width) != 0;
        any = any || row_changed[std::size_t(y)];
    }
    if (!any) return false;
    need_full_ = false;

    const std::size_t before = out.size();
    if (full) {
        out += "\x1b[0m\x1b[2J";
        pen_fg_ = pen_bg_ = -1;
        cursor_ = -1;
        std::fill(shown_.begin(), shown_.end(), Cell{});
        changed_.resize(shown_.size());
        for (std::size_t i = 0; i < changed_.size(); ++i) changed_[i] = static_cast<int>(i);
        last_.assign(page.px.begin(), page.px.end());
    } else {
        if (caps_.pixels == PixelMode::symbols) find_changed(page, where, row_changed.data());
        for (int y = where.y0; y <= where.y1; ++y) {
            const std::size_t at = std::size_t(y) * kWidth + x0;
            if (row_changed[std::size_t(y)])
                std::memcpy(last_.data() + at, page.px.data() + at, width);
        }
    }
    if (caps_.pixels != PixelMode::symbols)
        draw_image(page, out);
    else
        draw_cells(page, out);
    return out.size() != before;
}

void Picture::find_changed(const Page& page, const Rect& where, const bool* row_changed) {
    std::fill(dirty_.begin(), dirty_.end(), 0);
    changed_.clear();
    const int cols = box_.cols;
    // The cells whose columns meet where's.
    int c0 = 0, c1 = cols;
    while (c0 < cols && src_x_[std::size_t(c0 * kCellPixels + kCellPixels - 1)] < where.x0) ++c0;
    while (c1 > c0 && src_x_[std::size_t((c1 - 1) * kCellPixels)] > where.x1) --c1;
    for (int r = 0; r < box_.rows; ++r) {
        std::uint8_t* dirty = dirty_.data() + std::size_t(r) * std::size_t(cols);
        int seen = -1;
        for (int k = 0; k < kCellPixels; ++k) {
            const int y = src_y_[std::size_t(r * kCellPixels + k)];
            if (y == seen || !row_changed[std::size_t(y)]) continue;
            seen = y;
            const std::uint8_t* now = page.px.data() + std::size_t(y) * kWidth;
            const std::uint8_t* was = last_.data() + std::size_t(y) * kWidth;
            for (int c = c0; c < c1; ++c) {
                if (dirty[c]) continue;
                const int* xs = src_x_.data() + std::size_t(c) * kCellPixels;
                for (int j = 0; j < kCellPixels; ++j)
                    if (now[xs[j]] != was[xs[j]]) {
                        dirty[c] = 1;
                        break;
                    }
            }
        }
        for (int c = c0; c < c1; ++c)
            if (dirty[c]) changed_.push_back(r * cols + c);
    }
}

void Picture::draw_cells(const Page& page, std::string& out) {
    const int n = static_cast<int>(changed_.size());
    if (n == 0) return;
    // The changed cells side by side on one canvas, in reading order: the picture's width, or
    // less for a few (in steps, so that canvases can be kept for the sizes that come again).
    constexpr int kStep = 16;
    const int w = n >= box_.cols ? box_.cols : std::min(box_.cols, (n + kStep - 1) / kStep * kStep);
    const int h = (n + w - 1) / w;
    const std::size_t stride = std::size_t(w) * kCellPixels * 3;
    rgb_.assign(stride * std::size_t(h) * kCellPixels, 0);
    const auto& pal = chafa_->palette;
    for (int i = 0; i < n; ++i) {
        const int cell = changed_[std::size_t(i)];
        const int* xs = src_x_.data() + std::size_t(cell % box_.cols) * kCellPixels;
        const int* ys = src_y_.data() + std::size_t(cell / box_.cols) * kCellPixels;
        unsigned char* dst = rgb_.data() + std::size_t(i / w) * kCellPixels * stride +
                             std::size_t(i % w) * kCellPixels * 3;
        for (int ky = 0; ky < kCellPixels; ++ky, dst += stride) {
            const std::uint8_t* src = page.px.data() + std::size_t(ys[ky]) * kWidth;
            unsigned char* d = dst;
            for (int kx = 0; kx < kCellPixels; ++kx) {
                const std::uint32_t rgb = pal[src[xs[kx]] & 15];
                *d++ = static_cast<unsigned char>(rgb >> 16);
                *d++ = static_cast<unsigned char>(rgb >> 8);
                *d++ = static_cast<unsigned char>(rgb);
            }
        }
    }
    ChafaCanvas* canvas = chafa_->canvas(w, h);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), w * kCellPixels,
                                 h * kCellPixels, static_cast<gint>(stride));
    cells_drawn_ = n;

    fresh_.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        gint fg = -1, bg = -1;
        chafa_canvas_get_raw_colors_at(canvas, i % w, i / w, &fg, &bg);
        fresh_[std::size_t(i)] =
            look(chafa_canvas_get_char_at(canvas, i % w, i / w), fg, std::max(bg, 0));
    }
    for (int i = 0; i < n; ++i) {
        const Cell& cell = fresh_[std::size_t(i)];
        const int at = changed_[std::size_t(i)];
        if (cell == shown_[std::size_t(at)]) continue;
        // A blank followed by more of its kind is worth new paper.
        const bool run = i + 1 < n && changed_[std::size_t(i) + 1] == at + 1 &&
                         (at + 1) % box_.cols != 0 && fresh_[std::size_t(i) + 1] == cell;
        put(out, at, cell, run);
    }
}

Picture::Cell Picture::look(std::uint32_t ch, std::int32_t fg, std::int32_t bg) const {
    if (ch == kFullBlock && fg >= 0) return {' ', -1, fg};
    if (ch == ' ' || fg < 0 || fg == bg) return {' ', -1, bg};
    const std::uint32_t other = complement(ch, caps_);
    if (other != 0 && other < ch) return {other, bg, fg};
    return {ch, fg, bg};
}

Picture::Ink Picture::ink_for(const Cell& cell, bool run) const {
    if (cell.fg < 0) {
        // A blank: the paper as it is, or a full block in the ink as it is, else new paper.
        if (cell.bg == pen_bg_) return {' ', -1, -1};
        if (pen_fg_ == cell.bg && caps_.utf8 && !run) return {kFullBlock, -1, -1};
        return {' ', -1, cell.bg};
    }
    const Ink as_is{cell.ch, cell.fg == pen_fg_ ? -1 : cell.fg, cell.bg == pen_bg_ ? -1 : cell.bg};
    const std::uint32_t other = complement(cell.ch, caps_);
    if (other == 0) return as_is;
    const Ink swapped{other, cell.bg == pen_fg_ ? -1 : cell.bg, cell.fg == pen_bg_ ? -1 : cell.fg};
    const auto changes = [](const Ink& k) { return (k.fg >= 0) + (k.bg >= 0); };
    return changes(swapped) < changes(as_is) ? swapped : as_is;
}

void Picture::put(std::string& out, int index, const Cell& cell, bool run) {
    move_to(out, index);
    const Ink ink = ink_for(cell, run);
    set_colours(out, ink.fg, ink.bg);
    append_utf8(out, ink.ch);
    shown_[std::size_t(index)] = cell;
    cursor_ = (index + 1) % box_.cols == 0 ? -1 : index + 1;
}

void Picture::move_to(std::string& out, int index) {
    if (cursor_ == index) return;
    const int row = index / box_.cols, col = index % box_.cols;
    if (cursor_ >= 0 && cursor_ / box_.cols == row && cursor_ < index) {
        const int gap = index - cursor_;
        // A short gap of cells that need no other colours is cheaper written again than skipped.
        std::size_t bytes = 0;
        bool same_pens = true;
        for (int i = cursor_; i < index && same_pens; ++i) {
            const Ink ink = ink_for(shown_[std::size_t(i)], false);
            same_pens = ink.fg < 0 && ink.bg < 0;
            bytes += std::size_t(utf8_length(ink.ch));
        }
        const std::size_t skip = gap == 1 ? 3 : gap < 10 ? 4 : gap < 100 ? 5 : 6;
        if (same_pens && bytes <= skip) {
            for (int i = cursor_; i < index; ++i)
                append_utf8(out, ink_for(shown_[std::size_t(i)], false).ch);
        } else if (gap == 1) {
            out += "\x1b[C";
        } else {
            out += "\x1b[";
            out += std::to_string(gap);
            out += 'C';
        }
        cursor_ = index;
        return;
    }
    append_cursor_to(out, box_.row + row, box_.col + col);
    cursor_ = index;
}

void Picture::set_colours(std::string& out, std::int32_t new_fg, std::int32_t new_bg) {
    const bool fg = new_fg >= 0, bg = new_bg >= 0;
    if (!fg && !bg) return;
    gchar buf[CHAFA_TERM_SEQ_LENGTH_MAX];
    gchar* end = buf;
    ChafaTermInfo* info = chafa_->info;
    if (caps_.depth == Depth::direct) {
        const auto r = [](std::int32_t rgb) { return static_cast<guint8>(rgb >> 16); };
        const auto g = [](std::int32_t rgb) { return static_cast<guint8>(rgb >> 8); };
        const auto b = [](std::int32_t rgb) { return static_cast<guint8>(rgb); };
        const std::int32_t f = new_fg, k = new_bg;
        end = fg && bg ? chafa_term_info_emit_set_color_fgbg_direct(info, buf, r(f), g(f), b(f),
                                                                    r(k), g(k), b(k))
              : fg     ? chafa_term_info_emit_set_color_fg_direct(info, buf, r(f), g(f), b(f))
                       : chafa_term_info_emit_set_color_bg_direct(info, buf, r(k), g(k), b(k));
    } else {
        // The pens' sequences by depth: 256, 16, 8.
        using One = gchar* (*)(const ChafaTermInfo*, gchar*, guint8);
        using Two = gchar* (*)(const ChafaTermInfo*, gchar*, guint8, guint8);
        struct Pens {
            One fg, bg;
            Two both;
        };
        static constexpr Pens kPens[] = {
            {chafa_term_info_emit_set_color_fg_256, chafa_term_info_emit_set_color_bg_256,
             chafa_term_info_emit_set_color_fgbg_256},
            {chafa_term_info_emit_set_color_fg_16, chafa_term_info_emit_set_color_bg_16,
             chafa_term_info_emit_set_color_fgbg_16},
            {chafa_term_info_emit_set_color_fg_8, chafa_term_info_emit_set_color_bg_8,
             chafa_term_info_emit_set_color_fgbg_8},
        };
        const Pens& pens = kPens[caps_.depth == Depth::indexed256  ? 0
                                 : caps_.depth == Depth::indexed16 ? 1
                                                                   : 2];
        const auto f = static_cast<guint8>(new_fg), k = static_cast<guint8>(new_bg);
        end = fg && bg ? pens.both(info, buf, f, k)
              : fg     ? pens.fg(info, buf, f)
                       : pens.bg(info, buf, k);
    }
    out.append(buf, std::size_t(end - buf));
    if (fg) pen_fg_ = new_fg;
    if (bg) pen_bg_ = new_bg;
}

void Picture::draw_image(const Page& page, std::string& out) {
    // One image of the whole page, scaled by chafa: the terminal keeps no cells of it to compare.
    rgb_.resize(std::size_t(kWidth) * kHeight * 3);
    const auto& pal = chafa_->palette;
    for (std::size_t i = 0; i < page.px.size(); ++i) {
        const std::uint32_t rgb = pal[page.px[i] & 15];
        rgb_[3 * i] = static_cast<unsigned char>(rgb >> 16);
        rgb_[3 * i + 1] = static_cast<unsigned char>(rgb >> 8);
        rgb_[3 * i + 2] = static_cast<unsigned char>(rgb);
    }
    ChafaCanvas* canvas = chafa_->canvas(box_.cols, box_.rows);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kWidth, kHeight,
                                 kWidth * 3);
    GString* text = chafa_canvas_print(canvas, chafa_->info);
    cells_drawn_ = box_.cols * box_.rows;
    if (caps_.pixels == PixelMode::kitty) out += "\x1b_Ga=d\x1b\\";
    append_cursor_to(out, box_.row, box_.col);
    out.append(text->str, text->len);
    g_string_free(text, TRUE);
}

}  // namespace plat::term
