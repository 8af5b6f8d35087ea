// The visual page as terminal output: where the picture goes, what the terminal can show, and
// the chafa canvas that turns the page into text (or sixel/kitty images).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/screen.h"

namespace plat::term {

// A box of terminal cells, 0-based.
struct CellBox {
    int col = 0, row = 0, cols = 0, rows = 0;
    bool operator==(const CellBox&) const = default;
};

// The largest 4:3 picture that fits a terminal of cols x rows cells, centred. cell_w and
// cell_h are a cell's size in pixels; when either is 0 a cell is taken as twice as tall as wide.
CellBox fit_picture(int cols, int rows, int cell_w, int cell_h);

// The colours a terminal takes: 24-bit, the 256 (of which chafa uses the 240 that are not the
// 16 ANSI pens), the 16 ANSI pens, or only the first 8 of them.
enum class Depth { direct, indexed256, indexed16, indexed8 };
enum class PixelMode { symbols, sixels, kitty };

struct Caps {
    Depth depth = Depth::indexed16;
    PixelMode pixels = PixelMode::symbols;
    bool utf8 = false;
    bool linux_console = false;
};

// Reads an environment (NAME=VALUE strings, null-terminated) the way the terminal database and
// the locale see it.
struct Env {
    explicit Env(char** envp) : envp(envp) {}
    const char* get(const char* name) const;
    char** envp;
};
bool locale_is_utf8(const Env& env);
// Whether a terminal multiplexer (tmux, GNU screen) stands between the program and the terminal.
bool under_multiplexer(const Env& env);

// The colours of a terminal description: terminfo's `colors` for term (TERM=linux: the console
// shows 16, though its entry says 8), raised to direct colour by COLORTERM=truecolor or 24bit.
// Empty when terminfo has no entry for term.
std::optional<Depth> depth_from_terminfo(const char* term, const char* colorterm);

class Picture {
  public:
    // Asks the terminal database about the terminal that envp describes. pixel_size_known:
    // whether the terminal reported its cells' pixel size (needed for sixel and kitty images).
    Picture(char** envp, bool pixel_size_known);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    const Caps& caps() const { return caps_; }
    // Sets the cells the picture covers; the next render() draws everything.
    void configure(const CellBox& box, int cell_w, int cell_h);
    // The next render() clears the screen and draws the whole picture, changed or not: for a
    // terminal whose screen may show something else (resumed, or asked to redraw).
    void redraw_all() { need_full_ = true; }
    // Appends to out what brings the terminal from the last rendered page to this one. With
    // symbols: only the cells whose pixels changed are drawn again by chafa, and only those that
    // then look different from what the terminal shows are sent (cursor moves, colours where they
    // change, the symbols). drawn, when given, is where the page may differ from the last one
    // (the box the game drew in since); elsewhere it is taken as it was. False, with nothing
    // appended, when the terminal shows this page already.
    bool render(const Page& page, std::string& out, const Rect* drawn = nullptr);
    // How many cells chafa drew in the last render().
    int cells_drawn() const { return cells_drawn_; }

  private:
    struct Chafa;
    // A cell as it looks: the symbol and its pens (a palette index, or 0xRRGGBB in direct
    // colour). A blank has no ink (fg -1); of a symbol and its complement, with the pens swapped,
    // the one with the lower code stands for both.
    struct Cell {
        std::uint32_t ch = 0;
        std::int32_t fg = -1, bg = -1;
        bool operator==(const Cell&) const = default;
    };
    // How a cell is written with the pens as they are: the symbol, and the pens to set (-1: as
    // they are). run: more cells of the same look follow it.
    struct Ink {
        std::uint32_t ch;
        std::int32_t fg, bg;
    };
    Cell look(std::uint32_t ch, std::int32_t fg, std::int32_t bg) const;
    Ink ink_for(const Cell& cell, bool run) const;
    void find_changed(const Page& page, const Rect& where, const bool* row_changed);
    void draw_cells(const Page& page, std::string& out);
    void put(std::string& out, int index, const Cell& cell, bool run);
    void move_to(std::string& out, int index);
    void set_colours(std::string& out, std::int32_t fg, std::int32_t bg);
    void draw_image(const Page& page, std::string& out);

    std::unique_ptr<Chafa> chafa_;
    Caps caps_;
    CellBox box_;
    std::vector<int> src_x_, src_y_;          // the page column / row each of chafa's pixels shows
    std::vector<std::uint8_t> last_;          // the page as last rendered
    std::vector<Cell> shown_;                 // the picture's cells as the terminal shows them
    std::vector<int> changed_;                // the cells to draw again, in reading order
    std::vector<Cell> fresh_;                 // how they look now
    std::vector<unsigned char> rgb_;          // pixels handed to chafa, RGB8
    std::vector<std::uint8_t> dirty_;         // per cell: some pixel of it changed
    int cursor_ = -1;                         // the cell the cursor is at, -1 when not known
    std::int32_t pen_fg_ = -1, pen_bg_ = -1;  // the colours set, -1 for the terminal's own
    bool need_full_ = true;
    int cells_drawn_ = 0;
};

}  // namespace plat::term
