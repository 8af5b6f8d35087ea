// Without Xlib there is no X error to filter.
#include "platform/window/sdl_video.h"

namespace plat::window {

void filter_x_errors() {}
bool display_lost() {
    return false;
}

}  // namespace plat::window
