// The benchmarks' stage: a fresh headless run of the program inside the benchmark, graphics open
// and the sky and ground drawn as the game draws them, for the game's own objects to act on.
#pragma once

#include <cstdint>

#include "platform/dos/graphics.h"
#include "platform/dos/graphics_binding.h"
#include "platform/dos/start.h"
#include "platform/run/hooks.h"

namespace bench {

inline plat::Screen& open_scene() {
    plat::discard_run();
    char name[] = "whirlbeak_bench", video[] = "--video=headless";
    char* argv[] = {name, video, nullptr};
    plat::start(2, argv);
    std::int16_t driver = 9, mode = 0;
    initgraph(&driver, &mode, "");
    setfillstyle(1, 3);
    bar(0, 0, 639, 149);
    setfillstyle(1, 2);
    bar(0, 148, 639, 199);
    return *plat::graphics_screen();
}

}  // namespace bench
