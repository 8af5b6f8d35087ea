// Without Wayland's client library the window's picture goes through SDL's window surface.
#include "platform/backends/window/window_wayland.h"

namespace plat::window {

std::unique_ptr<WaylandPicture> WaylandPicture::attach(SDL_Window*) {
    return nullptr;
}

}  // namespace plat::window
