// The graphics calls, each a thin guard in front of the renderer.
#include "platform/graphics.h"

#include "platform/heap.h"
#include "platform/runtime.h"

namespace {

// Guard for the drawing calls: require_graphics runs before the screen is handed out, so each call
// that comes through here is checked first.
plat::Screen& screen() {
    plat::Runtime& rt = plat::Runtime::instance();
    rt.require_graphics();
    return rt.screen();
}

}  // namespace

void initgraph(std::int16_t*, std::int16_t*, const char* pathtodriver) {
    plat::Runtime& rt = plat::Runtime::instance();
    rt.initgraph();
    // The stroked font is looked for where the driver would be: an empty path is the current
    // directory.
    const std::string dir = pathtodriver && *pathtodriver ? pathtodriver : ".";
    // Set after rt.initgraph, straight on the runtime's screen without the guard above. A null or
    // empty path has become ".", so the first folder is never an empty name.
    rt.screen().set_font_search(dir, "");
}

void closegraph() {
    plat::Runtime::instance().closegraph();
}
std::int16_t graphresult() {
    return plat::Runtime::instance().graphresult();
}

// The page calls go to the runtime instead of through screen(), so a check for open graphics is
// left to it.
void setactivepage(std::int16_t page) {
    plat::Runtime::instance().setactivepage(page);
}
void setvisualpage(std::int16_t page) {
    plat::Runtime::instance().setvisualpage(page);
}

std::int16_t getmaxx() {
    // Only the guard is wanted; columns count from 0, hence the width less one.
    screen();
    return plat::kWidth - 1;
}

std::int16_t getmaxy() {
    screen();
    return plat::kHeight - 1;
}

void setcolor(std::int16_t color) {
    screen().setcolor(color);
}
void setfillstyle(std::int16_t pattern, std::int16_t color) {
    screen().setfillstyle(pattern, color);
}

void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t charsize) {
    plat::Screen& s = screen();
    s.settextstyle(font, direction, charsize);
    // Taken after the new style is set, so a warning that comes from choosing the font can be
    // shown by this same call.
    const std::string warning = s.take_font_warning();
    if (!warning.empty()) plat::Runtime::instance().warn(warning);
}

void settextjustify(std::int16_t horiz, std::int16_t vert) {
    screen().settextjustify(horiz, vert);
}
void outtextxy(std::int16_t x, std::int16_t y, const char* textstring) {
    // Fetched before the null test, so even a call with no text goes through the guard.
    plat::Screen& s = screen();
    if (textstring) s.outtextxy(x, y, textstring);
}

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    screen().line(x1, y1, x2, y2);
}
void putpixel(std::int16_t x, std::int16_t y, std::int16_t color) {
    screen().putpixel(x, y, color);
}
void circle(std::int16_t x, std::int16_t y, std::int16_t radius) {
    screen().circle(x, y, radius);
}
void pieslice(std::int16_t x, std::int16_t y, std::int16_t stangle, std::int16_t endangle,
              std::int16_t radius) {
    screen().pieslice(x, y, stangle, endangle, radius);
}
void fillellipse(std::int16_t x, std::int16_t y, std::int16_t xradius, std::int16_t yradius) {
    screen().fillellipse(x, y, xradius, yradius);
}
void bar(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    screen().bar(left, top, right, bottom);
}

std::uint32_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right,
                        std::int16_t bottom) {
    // Runs the guard only; the size comes from a static function that needs no screen.
    screen();
    return plat::Screen::imagesize(left, top, right, bottom);
}

void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              void* bitmap) {
    plat::Screen& s = screen();
    // The block's size goes along with the pointer, since a bare void pointer does not tell the
    // renderer how much it may write.
    s.getimage(left, top, right, bottom, bitmap, plat::heap_block_size(bitmap));
}

void putimage(std::int16_t left, std::int16_t top, const void* bitmap, std::int16_t op) {
    plat::Screen& s = screen();
    s.putimage(left, top, bitmap, plat::heap_block_size(bitmap), op);
}
