// Checks a run's GIF against the run: the delays add up to its length and the last frame is
// its screenshot.
//   gifcheck GIF SCREENSHOT.png LENGTH_MS     exit 0 when both hold, 1 (saying why) when not
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_reader.h"
#include "tests/support/gif_read.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gifcheck GIF SCREENSHOT.png LENGTH_MS\n");
        return 2;
    }
    testgif::Movie m;
    std::string err;
    // A GIF can decode without error and still hold no frames; err is then empty, and that picks
    // the message.
    if (!testgif::read_gif_file(argv[1], m, err) || m.frames.empty()) {
        std::fprintf(stderr, "gifcheck: %s\n", err.empty() ? "no frames" : err.c_str());
        return 1;
    }
    wbt::RgbImage shot;
    if (!wbt::read_png(argv[2], shot, err)) {
        std::fprintf(stderr, "gifcheck: %s\n", err.c_str());
        return 1;
    }
    // page_of relies on exact factors, so this comes before the divisions. A 1280 x 800 GIF of a
    // 640 x 200 screenshot gives blocks of 2 x 4; a GIF smaller than the screenshot leaves a
    // remainder and is refused.
    if (m.width % shot.w != 0 || m.height % shot.h != 0) {
        std::fprintf(stderr, "gifcheck: the GIF is not a whole multiple of %s\n", argv[2]);
        return 1;
    }
    const int sx = m.width / shot.w, sy = m.height / shot.h;
    std::vector<std::uint8_t> page;
    if (!testgif::page_of(m, m.frames.back().picture, sx, sy, page)) {
        std::fprintf(stderr, "gifcheck: the last frame is not made of %d x %d blocks\n", sx, sy);
        return 1;
    }
    // The page holds colour numbers and the screenshot RGB, so each number is looked up in the
    // global table; one beyond the table's end counts as a difference.
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::size_t c = page[i];
        for (int k = 0; k < 3; ++k) {
            if (c * 3 + k >= m.palette.size() || m.palette[c * 3 + k] != shot.rgb[i * 3 + k]) {
                std::fprintf(stderr,
                             "gifcheck: the last frame differs from the screenshot at (%zu, %zu)\n",
                             i % shot.w, i / shot.w);
                return 1;
            }
        }
    }
    const double length = std::atof(argv[3]);
    const int total = m.total_cs();
    // GIF delays are whole hundredths of a second, so one unit of slack is allowed: 1234 units are
    // 12340 ms and match lengths from 12330 to 12350. The messages turn units into milliseconds by
    // printing a 0 after the number.
    if (std::fabs(total * 10.0 - length) > 10.0) {
        std::fprintf(stderr, "gifcheck: the delays add up to %d0 ms, the run lasted %.3f ms\n",
                     total, length);
        return 1;
    }
    std::printf("%zu frames, %d0 ms\n", m.frames.size(), total);
    return 0;
}
