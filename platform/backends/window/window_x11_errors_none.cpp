// Without Xlib there is no X error to filter, and full screen is always SDL's to make.
#include "platform/backends/window/window_sdl.h"

namespace plat::window {

void filter_x_errors() {}

bool window_manager_fullscreens(SDL_Window*) {
    return true;
}

}  // namespace plat::window
