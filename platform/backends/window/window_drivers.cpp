// The desktop's drivers: X11 and Wayland, those whose display is set (asking Wayland's library
// about an unset display makes it complain on standard error).
#include <SDL2/SDL.h>

#include "platform/backends/window/window_sdl.h"

namespace plat::window {
namespace {

bool set(const char* name) {
    const char* v = SDL_getenv(name);
    return v != nullptr && *v != 0;
}

}  // namespace

std::string video_drivers(std::string& why) {
    if (set("SDL_VIDEODRIVER")) return SDL_getenv("SDL_VIDEODRIVER");
    std::string drivers;
    if (set("DISPLAY")) drivers = "x11";
    if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty())
        why = "no display for a window: neither DISPLAY nor WAYLAND_DISPLAY is set";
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
