// The icons' picture, the desktop's and the page's alike: the game's own helicopter on the sky,
// turned left by one step of its own, drawn by the program's renderer on the headless backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chopper/chopper.h"
#include "platform/dos/graphics.h"
#include "platform/dos/graphics_binding.h"
#include "platform/dos/start.h"
#include "platform/render/palette.h"
#include "platform/render/screen.h"

namespace icon {

constexpr int kX = 310, kY = 100;  // where the helicopter stands after one step left
constexpr int kBackground = 3;     // the sky, left transparent in the icons
// The sprite's box on the page: columns kX-10..kX+20, rows kY-5..kY+4.
constexpr int kLeft = kX - 10, kTop = kY - 5, kWidth = 31, kHeight = 10;

// Starts the platform headless under the name `tool` and draws the helicopter on page 0.
inline const plat::Screen& draw_helicopter(const char* tool) {
    std::string name = tool;
    char video[] = "--video=headless";
    char* args[] = {name.data(), video, nullptr};
    plat::start(2, args);
    std::int16_t driver = 9, mode = 0;
    initgraph(&driver, &mode, "");
    setfillstyle(1, kBackground);
    bar(0, 0, getmaxx(), getmaxy());
    const std::unique_ptr<chopper> helicopter(new chopper(kX + 10, kY));
    helicopter->move(1);
    return *plat::graphics_screen();
}

}  // namespace icon
