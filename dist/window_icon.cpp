// Draws the desktop icon (icon_sprite.h), then scales it as the window shows it (each pixel
// 2.4 times as tall as wide) into a square RGBA PNG with a transparent background.
//   whirlbeak_icon OUT.png SIZE
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dist/icon_sprite.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: whirlbeak_icon OUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "whirlbeak_icon: SIZE must be 16 to 1024\n");
        return 2;
    }
    const plat::Screen& screen = icon::draw_helicopter("whirlbeak_icon");

    // The sprite's box, shown 2.4 times as tall per pixel.
    const double x0 = icon::kLeft, w = icon::kWidth, y0 = icon::kTop, h = icon::kHeight;
    const double px = (size - 2) / std::max(w, h * 2.4);  // output pixels per page column
    const double py = px * 2.4;
    const double left = (size - w * px) / 2, top = (size - h * py) / 2;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    for (int v = 0; v < size; ++v) {
        for (int u = 0; u < size; ++u) {
            // Sample the page at the centre of each output pixel.
            const double fx = (u + 0.5 - left) / px, fy = (v + 0.5 - top) / py;
            if (fx < 0 || fy < 0 || fx >= w || fy >= h) continue;
            const int c = screen.page(0).at(static_cast<int>(x0 + fx), static_cast<int>(y0 + fy));
            if (c == icon::kBackground) continue;
            unsigned char* o = &rgba[(static_cast<std::size_t>(v) * size + u) * 4];
            o[0] = plat::kPalette[c][0];
            o[1] = plat::kPalette[c][1];
            o[2] = plat::kPalette[c][2];
            o[3] = 255;
        }
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        std::remove(argv[1]);
        std::fprintf(stderr, "whirlbeak_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int v = 0; v < size; ++v)
        png_write_row(png, &rgba[static_cast<std::size_t>(v) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 0 : 1;
}
