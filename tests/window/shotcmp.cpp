// Compares a screenshot of the window with a headless shot of the same moment, sampling the
// window at the centre of each logical pixel of the 4:3 picture.
//   shotcmp exact  WINDOW.png HEADLESS.png   every logical pixel the same colour
//   shotcmp near   WINDOW.png HEADLESS.png   every one as near as a 16-bit display shows it
//   shotcmp flight WINDOW.png HEADLESS.png   ground rows the same, the sky nearly so, the
//                                            helicopter (light grey) in the same place
// On a difference it says where and writes WINDOW.png.logical.png, the window sampled.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/window/window_picture.h"
#include "png_reader.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * w + x) * 3]; }
};

bool load(const char* path, Image& img) {
    wbt::RgbImage in;
    std::string err;
    if (!wbt::read_png(path, in, err)) {
        std::fprintf(stderr, "shotcmp: cannot read %s\n", err.c_str());
        return false;
    }
    img.w = in.w;
    img.h = in.h;
    img.rgb.assign(in.rgb.begin(), in.rgb.end());
    return true;
}

void save(const std::string& path, const Image& img) {
    std::string err;
    wbt::write_png(path, {img.w, img.h, {img.rgb.begin(), img.rgb.end()}}, err);
}

// The window's picture, one sample per logical pixel at its centre.
Image logical(const Image& win) {
    const plat::window::Box b = plat::window::fit_4x3(win.w, win.h);
    Image out;
    out.w = 640;
    out.h = 200;
    out.rgb.resize(640 * 200 * 3);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int wx = b.x + static_cast<int>((x + 0.5) * b.w / 640.0);
            const int wy = b.y + static_cast<int>((y + 0.5) * b.h / 200.0);
            std::memcpy(&out.rgb[(std::size_t(y) * 640 + x) * 3], win.at(wx, wy), 3);
        }
    }
    return out;
}

// In mode near, colours may differ by what a display of 16-bit pixels loses (5 or 6 bits a
// channel) and the photograph's rounding back to 8 bits: at most 16 a channel, still far below
// the 85 between the palette's levels.
bool g_near = false;
bool same(const unsigned char* a, const unsigned char* b) {
    if (!g_near) return std::memcmp(a, b, 3) == 0;
    for (int i = 0; i < 3; ++i)
        if (std::abs(int{a[i]} - int{b[i]}) > 16) return false;
    return true;
}

struct Box {
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
};
// Where the light grey (AAAAAA) pixels of the helicopter's body, boom and fin are. The rotor
// line is light grey in part in two of its three phases, which depend on when the picture was
// taken; it is one row thick, so a pixel counts only with a light grey neighbour above or below.
Box grey_box(const Image& img, int y_end) {
    auto grey = [&](int x, int y) {
        if (y < 0 || y >= img.h) return false;
        const unsigned char* p = img.at(x, y);
        return p[0] == 0xAA && p[1] == 0xAA && p[2] == 0xAA;
    };
    Box b;
    for (int y = 0; y < y_end; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (grey(x, y) && (grey(x, y - 1) || grey(x, y + 1))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: shotcmp exact|near|flight WINDOW.png HEADLESS.png\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "near") {
        g_near = true;
        mode = "exact";
    }
    Image win, ref;
    if (!load(argv[2], win) || !load(argv[3], ref)) return 2;
    if (ref.w != 640 || ref.h != 200) {
        std::fprintf(stderr, "shotcmp: %s is %dx%d, not 640x200\n", argv[3], ref.w, ref.h);
        return 2;
    }
    const Image got = logical(win);
    save(std::string(argv[2]) + ".logical.png", got);

    auto count_diff = [&](int y0, int y1, int& fx, int& fy) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 640; ++x)
                if (!same(got.at(x, y), ref.at(x, y)) && n++ == 0) {
                    fx = x;
                    fy = y;
                }
        return n;
    };
    int fx = -1, fy = -1;
    if (mode == "exact") {
        const int n = count_diff(0, 200, fx, fy);
        if (n == 0) return 0;
        const unsigned char *a = got.at(fx, fy), *b = ref.at(fx, fy);
        std::fprintf(stderr,
                     "shotcmp: %d of 128000 pixels differ; first at (%d,%d): window "
                     "%02X%02X%02X, headless %02X%02X%02X\n",
                     n, fx, fy, a[0], a[1], a[2], b[0], b[1], b[2]);
        return 1;
    }
    if (mode == "flight") {
        int bad = 0;
        // The ground strip: nothing moves there.
        const int ground = count_diff(150, 200, fx, fy);
        if (ground != 0) {
            std::fprintf(stderr, "shotcmp: ground differs in %d pixels, first at (%d,%d)\n", ground,
                         fx, fy);
            bad = 1;
        }
        // The sky: the clouds drift with real time, so most of it, not all, must agree.
        const int sky = count_diff(0, 150, fx, fy);
        if (sky > 640 * 150 / 10) {
            std::fprintf(stderr, "shotcmp: sky differs in %d of 96000 pixels\n", sky);
            bad = 1;
        }
        const Box a = grey_box(got, 150), b = grey_box(ref, 150);
        if (b.x1 < 0 || a.x0 != b.x0 || a.y0 != b.y0 || a.x1 != b.x1 || a.y1 != b.y1) {
            std::fprintf(stderr,
                         "shotcmp: helicopter at (%d,%d)-(%d,%d) in the window, (%d,%d)-(%d,%d) "
                         "headless\n",
                         a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1);
            bad = 1;
        }
        return bad;
    }
    std::fprintf(stderr, "shotcmp: unknown mode %s\n", mode.c_str());
    return 2;
}
