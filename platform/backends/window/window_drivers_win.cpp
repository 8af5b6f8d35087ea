// Windows has one display driver, its own, whatever DISPLAY says (wine passes the Linux
// environment on).
#include <SDL2/SDL.h>

#include "platform/backends/window/window_sdl.h"

namespace plat::window {

std::string video_drivers(std::string&) {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && *chosen != 0 ? chosen : "windows";
}

std::string displays_named() {
    return {};
}

}  // namespace plat::window
