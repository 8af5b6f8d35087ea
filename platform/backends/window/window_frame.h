// The window's size among the displays and inside the window manager's frame.
#pragma once

#include <SDL2/SDL.h>

namespace plat::window {

// Limits the window to the largest display's size; gives that size (0 x 0 when unknown).
void limit_to_displays(SDL_Window* window, int& max_w, int& max_h);

// A window first fitted to the usable area is shrunk once more, when its window manager's frame
// is known (the frame is measured once the window is mapped), so that the frame and its title
// bar fit as well, and placed inside that area. False when no frame is known.
bool fit_frame(SDL_Window* window, const SDL_Rect& usable);

}  // namespace plat::window
