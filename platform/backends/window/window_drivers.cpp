// The desktop's drivers: X11 and Wayland, those whose display is set (asking Wayland's library
// about an unset display makes it complain on standard error).
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/backends/window/window_sdl.h"
#include "platform/backends/window/window_wayland.h"

namespace plat::window {
namespace {

bool set(const char* name) {
    const char* v = SDL_getenv(name);
    return v != nullptr && *v != 0;
}

}  // namespace

std::string video_drivers(std::string& why) {
    std::string drivers;
    if (set("SDL_VIDEODRIVER")) {
        drivers = SDL_getenv("SDL_VIDEODRIVER");
    } else {
        if (set("DISPLAY")) drivers = "x11";
        if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty()) {
        why = "no display for a window: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return drivers;
    }
    // A compositor with no seat is a display without input: nothing to play with, and SDL's
    // Wayland driver cannot start on it. Another display named goes on alone.
    if (drivers.find("wayland") != std::string::npos && !wayland_has_seat()) {
        std::string others;
        for (std::size_t from = 0; from <= drivers.size();) {
            const std::size_t to = std::min(drivers.find(',', from), drivers.size());
            const std::string name = drivers.substr(from, to - from);
            if (!name.empty() && name != "wayland") others += (others.empty() ? "" : ",") + name;
            from = to + 1;
        }
        drivers = others;
        if (drivers.empty())
            why =
                std::string("no display for a window: the Wayland compositor at WAYLAND_DISPLAY=") +
                (set("WAYLAND_DISPLAY") ? SDL_getenv("WAYLAND_DISPLAY") : "wayland-0") +
                " has no seat (no keyboard or pointer to play with)";
    }
    return drivers;
}

std::string displays_named() {
    std::string named;
    if (set("DISPLAY")) named += std::string(" DISPLAY=") + SDL_getenv("DISPLAY");
    if (set("WAYLAND_DISPLAY"))
        named += std::string(" WAYLAND_DISPLAY=") + SDL_getenv("WAYLAND_DISPLAY");
    return named;
}

}  // namespace plat::window
