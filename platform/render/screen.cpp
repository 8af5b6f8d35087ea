// The pages and the drawing state; the primitives are in screen_shapes.cpp, screen_images.cpp
// and screen_text.cpp.
#include "platform/render/screen.h"

#include <utility>

#include "platform/render/hershey.h"
#include "platform/render/screen_runs.h"

namespace plat {

Screen::Screen() {
    reset();
}
// The destructor sits here, not in the header, because the header only declares StrokeFont and
// unique_ptr needs the whole class to delete one.
Screen::~Screen() = default;

void Screen::reset() {
    for (Page& pg : pages_) {
        pg.px.fill(0);
        // Marks the whole page as changed, so the next take_dirty hands back 0, 0, 639, 199.
        pg.dirty = {0, 0, kMaxX, kMaxY};
    }
    active_ = visual_ = 0;
    color_ = fill_ = 15;
    font_ = 0;
    direction_ = 0;
    size_ = 1;
    hjust_ = 0;
    vjust_ = 2;
}

void Screen::setactivepage(int p) {
    if (p >= 0 && p < kPages) active_ = p;
}
void Screen::setvisualpage(int p) {
    if (p >= 0 && p < kPages) visual_ = p;
}

Rect Screen::take_dirty(int p) {
    if (p < 0 || p >= kPages) return {};
    // The Rect left behind is empty, so the next add starts a new box.
    return std::exchange(pages_[p].dirty, Rect{});
}

void Screen::setcolor(int c) {
    color_ = c & 15;
}
void Screen::setfillstyle(int /*pattern*/, int c) {
    fill_ = c & 15;
}

}  // namespace plat
