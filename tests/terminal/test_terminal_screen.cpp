// What the terminal picture puts on a screen, read back from a terminal emulator (libvterm): the
// pictures of a real scripted flight, sent as changes one after another, leave on the screen
// exactly what a whole redraw of the same page leaves, cell by cell; and a whole redraw shows
// what chafa itself prints for the same pixels.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../game/harness.h"
#include "fake_env.h"
#include "platform/backends/terminal/terminal_chafa.h"
#include "platform/backends/terminal/terminal_picture.h"

namespace {

using plat::term::CellBox;

// An emulated terminal of cols x rows cells, in the modes the backend sets (no line wrap).
class Screen {
  public:
    Screen(int cols, int rows) : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        feed("\x1b[?7l");
    }
    ~Screen() { vterm_free(vt_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // The first cell where the two screens look different, as "row,col: what each shows";
    // empty when every cell looks the same: each eighth by eighth of it in the same colour, as
    // its symbol covers it with ink or leaves it paper. (So a blank's ink is not seen, and a
    // block symbol looks like its complement with the colours swapped.) Symbols other than
    // blocks must be the same, in the same colours.
    std::string first_difference(const Screen& other) const {
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                VTermScreenCell a{}, b{};
                vterm_screen_get_cell(screen_, {r, c}, &a);
                vterm_screen_get_cell(other.screen_, {r, c}, &b);
                if (!look_same(a, b))
                    return std::to_string(r) + "," + std::to_string(c) + ": " + describe(a) +
                           " against " + describe(b);
            }
        return {};
    }

  private:
    static std::string colour(const VTermColor& c) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
        if (VTERM_COLOR_IS_INDEXED(&c)) return "pen " + std::to_string(c.indexed.idx);
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.rgb.red, c.rgb.green, c.rgb.blue);
        return buf;
    }
    static std::string describe(const VTermScreenCell& cell) {
        return "U+" + std::to_string(cell.chars[0]) + " " + colour(cell.fg) + " on " +
               colour(cell.bg);
    }

    static std::int64_t key(const VTermColor& c) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
        if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return -2;
        if (VTERM_COLOR_IS_INDEXED(&c)) return 0x1000000 + c.indexed.idx;
        return std::int64_t(c.rgb.red) << 16 | c.rgb.green << 8 | c.rgb.blue;
    }
    // The eighths (bit 8 * row + column) that a block symbol inks; false for other symbols.
    static bool coverage(std::uint32_t ch, std::uint64_t& mask) {
        const auto rows = [](int from, int to) {  // rows [from, to) of eighths
            std::uint64_t m = 0;
            for (int y = from; y < to; ++y) m |= std::uint64_t(0xFF) << (8 * y);
            return m;
        };
        const auto cols = [](int from, int to) {
            std::uint64_t m = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = from; x < to; ++x) m |= std::uint64_t(1) << (8 * y + x);
            return m;
        };
        const std::uint64_t ul = rows(0, 4) & cols(0, 4), ur = rows(0, 4) & cols(4, 8);
        const std::uint64_t ll = rows(4, 8) & cols(0, 4), lr = rows(4, 8) & cols(4, 8);
        if (ch == 0 || ch == ' ')
            mask = 0;
        else if (ch == 0x2580)
            mask = rows(0, 4);
        else if (ch >= 0x2581 && ch <= 0x2588)
            mask = rows(8 - int(ch - 0x2580), 8);
        else if (ch >= 0x2589 && ch <= 0x258F)
            mask = cols(0, 8 - int(ch - 0x2588));
        else if (ch == 0x2590)
            mask = cols(4, 8);
        else if (ch == 0x2594)
            mask = rows(0, 1);
        else if (ch == 0x2595)
            mask = cols(7, 8);
        else if (ch >= 0x2596 && ch <= 0x259F) {
            const std::uint64_t quads[10] = {ll,      lr,           ul,           ul | ll | lr,
                                             ul | lr, ul | ur | ll, ul | ur | lr, ur,
                                             ur | ll, ur | ll | lr};
            mask = quads[ch - 0x2596];
        } else {
            return false;
        }
        return true;
    }
    static bool look_same(const VTermScreenCell& a, const VTermScreenCell& b) {
        std::uint64_t ma = 0, mb = 0;
        if (!coverage(a.chars[0], ma) || !coverage(b.chars[0], mb))
            return a.chars[0] == b.chars[0] && key(a.fg) == key(b.fg) && key(a.bg) == key(b.bg);
        for (int i = 0; i < 64; ++i) {
            const bool ia = ma >> i & 1, ib = mb >> i & 1;
            if (key(ia ? a.fg : a.bg) != key(ib ? b.fg : b.bg)) return false;
        }
        return true;
    }

    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    int cols_, rows_;
};

std::unique_ptr<plat::Page> to_page(const wbt::Image& img) {
    auto page = std::make_unique<plat::Page>();
    EXPECT_EQ(img.w, plat::kWidth);
    EXPECT_EQ(img.h, plat::kHeight);
    for (std::size_t i = 0; i < page->px.size() && i < img.px.size(); ++i) {
        EXPECT_LT(img.px[i], 16) << "pixel " << i;
        page->px[i] = img.px[i] & 15;
    }
    return page;
}

// The pages of a flight as the game draws them: climbing, turning both ways, a bomb falling,
// the clouds moving on.
const std::vector<std::unique_ptr<plat::Page>>& flight() {
    static const auto pages = [] {
        constexpr int kFrames = 36;
        wbt::Script script;
        script.key("ENTER").key("UP", 3, 250).key("RIGHT", 2, 250).key("ENTER").key("LEFT", 3, 250);
        script.key("DOWN", 2, 250).wait(2500);
        std::vector<int> frames;
        for (int k = 1; k <= kFrames; ++k) frames.push_back(k);
        const wbt::Result r = wbt::run_with_frame_shots(script, frames);
        std::vector<std::unique_ptr<plat::Page>> out;
        for (int k = 1; k <= kFrames && r.shots.count("f" + std::to_string(k)); ++k)
            out.push_back(to_page(r.shot("f" + std::to_string(k))));
        return out;
    }();
    return pages;
}

struct Terminal {
    std::vector<std::string> env;
    int cols, rows;
};
const Terminal kTerminals[] = {
    {{"TERM=tmux-256color", "LANG=C.UTF-8"}, 160, 50},
    {{"TERM=tmux-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}, 240, 67},
    {{"TERM=xterm-256color", "LANG=C.UTF-8"}, 80, 25},  // 8 page rows a cell row
    {{"TERM=linux", "LANG=C.UTF-8"}, 80, 30},           // 16 pens, half blocks
    {{"TERM=xterm", "LANG=C"}, 97, 31},                 // 8 pens, blanks only
};

std::string name(const Terminal& t) {
    std::string s;
    for (const std::string& v : t.env) s += v + " ";
    return s + std::to_string(t.cols) + "x" + std::to_string(t.rows);
}

std::string whole_redraw(FakeEnv& env, const CellBox& box, const plat::Page& page) {
    plat::term::Picture fresh(env.envp(), false);
    fresh.configure(box, 0, 0);
    std::string out;
    fresh.render(page, out);
    return out;
}

TEST(TerminalScreen, EveryPictureOfAFlightShowsWhatAWholeRedrawShows) {
    const auto& pages = flight();
    ASSERT_GE(pages.size(), 30u);
    for (const Terminal& t : kTerminals) {
        FakeEnv env(t.env);
        const CellBox box = plat::term::fit_picture(t.cols, t.rows, 0, 0);
        plat::term::Picture picture(env.envp(), false);
        picture.configure(box, 0, 0);
        Screen stepped(t.cols, t.rows);
        std::size_t step_bytes = 0, whole_bytes = 0;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            if (k == pages.size() / 2) {
                // Something else wrote on the screen (a shell while stopped): a whole redraw.
                stepped.feed("\x1b[0m\x1b[2J\x1b[3;5H\x1b[31;44mscribble");
                picture.redraw_all();
            }
            std::string out;
            // Every other picture is told where the page changed, as the backend tells it.
            plat::Rect drawn;
            for (int y = 0; k > 0 && y < plat::kHeight; ++y)
                for (int x = 0; x < plat::kWidth; ++x)
                    if (pages[k]->at(x, y) != pages[k - 1]->at(x, y)) drawn.add(x, y, x, y);
            picture.render(*pages[k], out, k % 2 ? &drawn : nullptr);
            stepped.feed(out);
            const std::string whole = whole_redraw(env, box, *pages[k]);
            Screen fresh(t.cols, t.rows);
            fresh.feed(whole);
            if (k > 0 && k != pages.size() / 2) {
                step_bytes += out.size();
                whole_bytes += whole.size();
                EXPECT_LT(picture.cells_drawn(), box.cols * box.rows)
                    << name(t) << " picture " << k;
            }
            const std::string diff = stepped.first_difference(fresh);
            ASSERT_EQ(diff, "") << name(t) << ", picture " << k + 1;
        }
        // The changes are a small part of the whole.
        EXPECT_LT(step_bytes * 4, whole_bytes) << name(t);
    }
}

TEST(TerminalScreen, AWholeRedrawShowsWhatChafaPrints) {
    const auto& pages = flight();
    ASSERT_FALSE(pages.empty());
    const plat::Page& page = *pages.back();
    for (const Terminal& t : kTerminals) {
        FakeEnv env(t.env);
        const CellBox box = plat::term::fit_picture(t.cols, t.rows, 0, 0);
        plat::term::Picture picture(env.envp(), false);
        picture.configure(box, 0, 0);
        std::string ours;
        picture.render(page, ours);

        // chafa's own print of the same pixels: 8x8 a cell, each the page pixel nearest its
        // centre, in the colours each colour number is fed as.
        const plat::term::Caps& caps = picture.caps();
        ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), env.envp());
        plat::term::add_colour_sequences(info, caps.depth);
        ChafaSymbolMap* symbols = plat::term::new_symbol_map(caps);
        ChafaCanvasConfig* config = plat::term::new_canvas_config(caps, symbols);
        chafa_canvas_config_set_geometry(config, box.cols, box.rows);
        ChafaCanvas* canvas = chafa_canvas_new(config);
        const auto pal = plat::term::chafa_palette(caps);
        const int w = box.cols * plat::term::kCellPixels, h = box.rows * plat::term::kCellPixels;
        std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int px = plat::term::nearest_source(x, w, plat::kWidth);
                const int py = plat::term::nearest_source(y, h, plat::kHeight);
                const std::uint32_t c = pal[page.px[std::size_t(py) * plat::kWidth + px]];
                unsigned char* d = &rgb[(std::size_t(y) * w + x) * 3];
                d[0] = static_cast<unsigned char>(c >> 16);
                d[1] = static_cast<unsigned char>(c >> 8);
                d[2] = static_cast<unsigned char>(c);
            }
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), w, h, w * 3);
        GString* text = chafa_canvas_print(canvas, info);
        // Each of chafa's rows placed at the picture's left edge.
        std::string theirs = "\x1b[0m\x1b[2J";
        const std::string all(text->str, text->len);
        std::size_t at = 0;
        for (int r = 0; r < box.rows && at <= all.size(); ++r) {
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            theirs += "\x1b[" + std::to_string(box.row + r + 1) + ";" +
                      std::to_string(box.col + 1) + "H" + all.substr(at, end - at);
            at = end + 1;
        }
        g_string_free(text, TRUE);
        chafa_canvas_unref(canvas);
        chafa_canvas_config_unref(config);
        chafa_symbol_map_unref(symbols);
        chafa_term_info_unref(info);

        Screen a(t.cols, t.rows), b(t.cols, t.rows);
        a.feed(ours);
        b.feed(theirs);
        EXPECT_EQ(a.first_difference(b), "") << name(t);
        EXPECT_LE(ours.size(), theirs.size()) << name(t);
    }
}

}  // namespace
