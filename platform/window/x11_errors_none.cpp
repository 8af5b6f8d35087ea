// Without Xlib there is no X error to filter.
#include "platform/window/sdl_video.h"

namespace plat::window {

void filter_x_errors() {}

}  // namespace plat::window
