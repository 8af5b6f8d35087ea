// Draws the page's icon as the desktop's is drawn: the game's own helicopter, turned left by one
// step of its own, by the program's renderer on the headless backend. Prints the helicopter's
// box of the page as rows of colours (RRGGBB, or "-" for the sky, which is left transparent);
// web_icons.py scales them into the page's icons.
//   whirlbeak_web_icon > ICON.txt
#include <cstdio>

#include "chopper/chopper.h"
#include "platform/dos/graphics.h"
#include "platform/dos/graphics_binding.h"
#include "platform/dos/start.h"
#include "platform/render/palette.h"

namespace {

constexpr int kX = 310, kY = 100;  // where the helicopter stands after one step left
constexpr int kBackground = 3;     // the sky

}  // namespace

int main() {
    char name[] = "whirlbeak_web_icon", video[] = "--video=headless";
    char* args[] = {name, video, nullptr};
    plat::start(2, args);
    std::int16_t driver = 9, mode = 0;
    initgraph(&driver, &mode, "");
    setfillstyle(1, kBackground);
    bar(0, 0, getmaxx(), getmaxy());
    chopper* helicopter = new chopper(kX + 10, kY);
    helicopter->move(1);
    const plat::Screen& screen = *plat::graphics_screen();
    // The sprite's box: columns x-10..x+20, rows y-5..y+4.
    for (int y = kY - 5; y <= kY + 4; ++y) {
        for (int x = kX - 10; x <= kX + 20; ++x) {
            const int c = screen.page(0).at(x, y);
            if (c == kBackground)
                std::printf(" -");
            else
                std::printf(" %02x%02x%02x", plat::kPalette[c][0], plat::kPalette[c][1],
                            plat::kPalette[c][2]);
        }
        std::printf("\n");
    }
    delete helicopter;
    return 0;
}
