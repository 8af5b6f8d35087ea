// Without Wayland's client library the window's picture goes through SDL's window surface.
#include <limits>

#include "platform/backends/window/window_wayland.h"
#include "platform/backends/window/window_wayland_keyboard.h"

namespace plat::window {

bool wayland_display_broken(SDL_Window*) {
    return false;
}

bool wayland_has_seat() {
    return true;
}

std::unique_ptr<WaylandPicture> WaylandPicture::attach(SDL_Window*) {
    return nullptr;
}

namespace wayland_keys {

void set_window(SDL_Window*) {}
double next_repeat() {
    return std::numeric_limits<double>::infinity();
}
void repeat_due(double) {}

}  // namespace wayland_keys

namespace sdl_damage {

void picture_damages(bool) {}

}  // namespace sdl_damage
}  // namespace plat::window
