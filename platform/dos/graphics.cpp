// The graphics calls, bound to the screen that initgraph opened: each is a thin guard in front of
// the renderer.
#include "platform/dos/graphics.h"

#include <string>
#include <utility>

#include "platform/backends/tables.h"
#include "platform/dos/font_file.h"
#include "platform/dos/graphics_binding.h"
#include "platform/dos/heap.h"
#include "platform/run/run.h"

namespace {

plat::GraphicsState& state() {
    return plat::Run::current().graphics();
}

// Ends the program with the old library's message when graphics are not open.
[[noreturn]] void not_open() {
    // The message is said before the run is ended. The end call must not return, since screen()
    // dereferences its pointer straight after this guard.
    plat::Run::current().say("BGI Error: Graphics not initialized (use 'initgraph')");
    plat::Run::current().end(plat::EndReason::error, 255);
}

plat::Screen& screen() {
    plat::Screen* s = state().screen;
    if (s == nullptr) not_open();
    return *s;
}

}  // namespace

namespace plat {

// Unlike screen(), hands back null when graphics are not open instead of ending the program.
Screen* graphics_screen() {
    return state().screen;
}

}  // namespace plat

// The driver and mode arguments are ignored. While a screen is open a further call changes
// nothing, not even the font folder.
void initgraph(std::int16_t*, std::int16_t*, const char* pathtodriver) {
    plat::GraphicsState& g = state();
    if (g.screen != nullptr) return;
    // Set before opening, so that graphresult can tell a failed attempt from no attempt at all.
    g.tried = true;
    g.screen = plat::Run::current().open_graphics(plat::built_in_tables());
    g.failed = g.screen == nullptr;
    if (g.failed) return;
    // The stroked font is looked for where the driver would be (an empty path is the current
    // directory), then in the system's fonts.
    plat::LoadedFont font = plat::load_stroke_font(pathtodriver ? pathtodriver : "");
    // The font is null when neither folder had a usable one; the warning then waits in the state
    // until settextstyle selects font 1.
    g.screen->set_stroke_font(std::move(font.font));
    g.font_warning = std::move(font.warning);
}

void closegraph() {
    // Without a screen this does nothing, where the drawing calls would end the program.
    if (state().screen == nullptr) return;
    plat::Run::current().close_graphics();
}

std::int16_t graphresult() {
    const plat::GraphicsState& g = state();
    // No attempt gives -1, a failed one -2, and otherwise 0.
    if (!g.tried) return grNoInitGraph;
    return g.failed ? grNotDetected : grOk;
}

void setactivepage(std::int16_t page) {
    // The guard comes first, so a call without graphics ends the program before anything is
    // traced.
    plat::Screen& s = screen();
    plat::Run::current().trace("active", page);
    s.setactivepage(page);
}

void setvisualpage(std::int16_t page) {
    plat::Screen& s = screen();
    plat::Run::current().trace("visual", page);
    s.setvisualpage(page);
}

std::int16_t getmaxx() {
    // Called for its guard alone; the last of the 640 columns is then 639.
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
    screen().settextstyle(font, direction, charsize);
    std::string& warning = state().font_warning;
    // The exchange empties the stored warning as it is passed on, so later calls with font 1 stay
    // quiet.
    if (font == 1 && !warning.empty()) plat::Run::current().warn(std::exchange(warning, {}));
}

void settextjustify(std::int16_t horiz, std::int16_t vert) {
    screen().settextjustify(horiz, vert);
}
void outtextxy(std::int16_t x, std::int16_t y, const char* textstring) {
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
    // The size itself needs no screen object, but the call still ends the program when graphics
    // are closed.
    screen();
    return plat::Screen::imagesize(left, top, right, bottom);
}

void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              void* bitmap) {
    plat::Screen& s = screen();
    // A bitmap that is not the start of a live farmalloc block has size 0 here, which lets the
    // renderer refuse it.
    s.getimage(left, top, right, bottom, bitmap, plat::heap_block_size(bitmap));
}

void putimage(std::int16_t left, std::int16_t top, const void* bitmap, std::int16_t op) {
    plat::Screen& s = screen();
    s.putimage(left, top, bitmap, plat::heap_block_size(bitmap), op);
}
