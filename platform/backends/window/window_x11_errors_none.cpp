// Without Xlib there is no X error to filter.
#include "platform/backends/window/window_sdl.h"

namespace plat::window {

void filter_x_errors() {}

}  // namespace plat::window
