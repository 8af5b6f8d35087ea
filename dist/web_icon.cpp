// Draws the page's icon as the desktop's is drawn (icon_sprite.h) and prints the helicopter's
// box of the page as rows of colours (RRGGBB, or "-" for the sky, which is left transparent);
// web_icons.py scales them into the page's icons.
//   whirlbeak_web_icon > ICON.txt
#include <cstdio>

#include "dist/icon_sprite.h"

int main() {
    const plat::Screen& screen = icon::draw_helicopter("whirlbeak_web_icon");
    for (int y = icon::kTop; y < icon::kTop + icon::kHeight; ++y) {
        for (int x = icon::kLeft; x < icon::kLeft + icon::kWidth; ++x) {
            const int c = screen.page(0).at(x, y);
            if (c == icon::kBackground)
                std::printf(" -");
            else
                std::printf(" %02x%02x%02x", plat::kPalette[c][0], plat::kPalette[c][1],
                            plat::kPalette[c][2]);
        }
        std::printf("\n");
    }
    return 0;
}
