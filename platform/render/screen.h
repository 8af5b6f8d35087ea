// The software renderer: two pages of 640 x 200 colour numbers and the drawing primitives.
// Pure: no clock, no I/O, no backend. Every primitive clips to the page.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

constexpr int kWidth = 640;
constexpr int kHeight = 200;
constexpr int kPages = 2;
constexpr std::size_t kImageHeader = 4;

// Circles and pie slices shorten their vertical radius by this ratio (rounded to nearest), the
// shape of a pixel of the 640 x 200 screen on a 4:3 display.
constexpr int kAspectNum = 5, kAspectDen = 12;
// r * 5 / 12 rounded, for r >= 0.
inline int aspect_radius(int r) {
    return (r * kAspectNum * 2 + kAspectDen) / (2 * kAspectDen);
}

// A box of pixels, corners included. Empty when x0 > x1.
struct Rect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    // Grows to cover the box (already clipped).
    void add(int ax0, int ay0, int ax1, int ay1) {
        if (empty()) {
            *this = {ax0, ay0, ax1, ay1};
            return;
        }
        x0 = std::min(x0, ax0);
        y0 = std::min(y0, ay0);
        x1 = std::max(x1, ax1);
        y1 = std::max(y1, ay1);
    }
};

struct Page {
    std::array<std::uint8_t, kWidth * kHeight> px{};
    Rect dirty;  // what changed since the last take_dirty()
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * kWidth + x]; }
};

class StrokeFont;  // hershey.h

class Screen {
  public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Both pages black, state as after initgraph: colour 15, solid white fill, default font
    // size 1, left/top justification, active and visual page 0.
    void reset();

    void setactivepage(int p);  // p outside 0..1 is ignored
    void setvisualpage(int p);
    int active() const { return active_; }
    int visual() const { return visual_; }
    const Page& page(int p) const { return pages_[p]; }
    Page& page(int p) { return pages_[p]; }
    // The box that changed on page p since the last call, and forgets it.
    Rect take_dirty(int p);

    void setcolor(int c);                   // colour & 15
    void setfillstyle(int pattern, int c);  // any pattern fills solid in colour c & 15
    int color() const { return color_; }
    int fillcolor() const { return fill_; }

    // Font 1 is the stroked font handed over by set_stroke_font (the 8 x 8 font while there is
    // none), every other number the 8 x 8 font; the size is kept within 1..10. Text is drawn
    // left to right whatever the direction.
    void settextstyle(int font, int direction, int size);
    // h: 0 left, 1 centre, 2 right of x; v: 0 bottom, 1 centre, 2 top at y. Others are ignored.
    void settextjustify(int h, int v);
    void outtextxy(int x, int y, const char* s);
    // The stroked font of font 1 (font_file.h reads one); null: none.
    void set_stroke_font(std::unique_ptr<const StrokeFont> font);

    void line(int x1, int y1, int x2, int y2);
    void putpixel(int x, int y, int c);
    void circle(int x, int y, int r);
    void pieslice(int x, int y, int stangle, int endangle, int r);
    void fillellipse(int x, int y, int rx, int ry);
    void bar(int l, int t, int r, int b);

    // 4 + w * h for the box with these corners (in either order, both included);
    // 0xFFFFFFFF when that does not fit 32 bits.
    static std::uint32_t imagesize(int l, int t, int r, int b);
    // buf_size: the number of bytes buf may hold; nothing is written if the image does not fit.
    void getimage(int l, int t, int r, int b, void* buf, std::size_t buf_size);
    // buf_size: the number of bytes buf holds; nothing is drawn if its header claims more.
    // op: 0 copy, 1 xor, 2 or, 3 and, 4 copy of the inverted image; any other op is ignored.
    void putimage(int l, int t, const void* buf, std::size_t buf_size, int op);

    // The stroked font in use for font 1; null when there is none.
    const StrokeFont* stroke_font() const { return triplex_.get(); }

    // Half widths of the rows of the ellipse with radii (rx, ry): w[d] for the rows d above and
    // below the centre, d = 0..ry, and w[ry + 1] = -1.
    struct EllipseRows {
        int rx = -1, ry = -1;
        std::vector<int> w;
    };

  private:
    Page& act() { return pages_[active_]; }
    // The half width of the ellipse row d rows from the centre, -1 outside the ellipse.
    int row_width(const EllipseRows* rows, int rx, int ry, int d) const;
    const EllipseRows* ellipse_rows(int rx, int ry);
    // Tables of half widths are kept for ellipses up to this vertical radius.
    static constexpr int kTabledRy = 256;
    // True when the ellipse with centre x and these radii, in the fill colour with an outline
    // of the same colour, has every row whole on the page and a table: the clouds' domes and
    // puffs, which solid draws (whole: all of it; else its upper half and middle row).
    bool solid_fits(int x, int rx, int ry) const;
    void solid(int x, int y, int rx, int ry, bool whole);
    // The ellipse with centre (x, y): fill < 0 draws only the outline.
    void ellipse(int x, int y, int rx, int ry, int outline, int fill);
    // pieslice past its common case; r >= 0.
    [[gnu::noinline]] void pie(int x, int y, int stangle, int endangle, int r);
    void sector(int x, int y, int a0, int a1, int rx, int ry);
    void text8x8(int x, int y, const char* s);
    void text_stroked(int x, int y, const char* s);

    std::array<Page, kPages> pages_;
    int active_ = 0, visual_ = 0;
    int color_ = 15, fill_ = 15;
    int font_ = 0, direction_ = 0, size_ = 1, hjust_ = 0, vjust_ = 2;
    std::unique_ptr<const StrokeFont> triplex_;
    std::array<EllipseRows, 16> ellipse_cache_;
};

}  // namespace plat
