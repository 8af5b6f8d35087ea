// The visual page as terminal output: where the picture goes, what the terminal can show, and
// the chafa canvas that turns the page into text (or sixel/kitty images).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace plat::term {

// A box of terminal cells, 0-based.
struct CellBox {
    int col = 0, row = 0, cols = 0, rows = 0;
    bool operator==(const CellBox&) const = default;
};

// The largest 4:3 picture that fits a terminal of cols x rows cells, centred. cell_w and
// cell_h are a cell's size in pixels; when either is 0 a cell is taken as twice as tall as wide.
CellBox fit_picture(int cols, int rows, int cell_w, int cell_h);

enum class Depth { direct, indexed256, indexed16 };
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

class Picture {
  public:
    // Asks chafa's terminal database about the terminal that envp describes. pixel_size_known:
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
    // Appends to out what brings the terminal from the last rendered page to this one: only the
    // rows of cells that changed, or everything after configure() or redraw_all(). False, with
    // nothing appended, when the page is the one last rendered and no whole redraw is due.
    bool render(const Page& page, std::string& out);
    // How many rows of cells chafa drew in the last render().
    int rows_drawn() const { return rows_drawn_; }

  private:
    struct Chafa;
    void draw_rows(const Page& page, int first, int count, std::string& out, bool full);
    void draw_image(const Page& page, std::string& out);

    std::unique_ptr<Chafa> chafa_;
    Caps caps_;
    CellBox box_;
    std::vector<unsigned char> rgb_;  // pixels handed to chafa, RGB8
    std::vector<int> src_row_;        // the page row each of the canvas's pixel rows shows
    std::vector<std::uint8_t> last_;  // the page as last rendered
    std::vector<std::string> rows_;   // each cell row as last sent
    bool need_full_ = true;
    int rows_drawn_ = 0;
};

}  // namespace plat::term
