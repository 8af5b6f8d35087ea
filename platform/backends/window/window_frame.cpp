#include "platform/backends/window/window_frame.h"

#include <algorithm>

#include "platform/backends/window/window_picture.h"

namespace plat::window {

void limit_to_displays(SDL_Window* window, int& max_w, int& max_h) {
    max_w = max_h = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(i, &b) == 0) {
            max_w = std::max(max_w, b.w);
            max_h = std::max(max_h, b.h);
        }
    }
    if (max_w > 0 && max_h > 0) SDL_SetWindowMaximumSize(window, max_w, max_h);
}

bool fit_frame(SDL_Window* window, const SDL_Rect& usable) {
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL learns the frame from the window manager after the window is mapped: a few event
    // pumps give it the time (a display without a window manager has no frame).
    for (int tries = 0; tries < 20; ++tries) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return false;
        if (top > 0 || left > 0 || bottom > 0 || right > 0) break;
        SDL_Delay(10);
    }
    if (top <= 0 && left <= 0 && bottom <= 0 && right <= 0) return false;
    const int free_w = usable.w - left - right, free_h = usable.h - top - bottom;
    const Box fit = fit_4x3(free_w, free_h);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (fit.empty()) return false;
    if (fit.w < w || fit.h < h) SDL_SetWindowSize(window, fit.w, fit.h);
    // A window manager places the frame's corner where the window is asked to go (X11's
    // north-west gravity), and SDL asks for the place given less the frame: the client's
    // place is given, the frame's corner plus the frame.
    SDL_SetWindowPosition(window, usable.x + (free_w - std::min(fit.w, w)) / 2 + left,
                          usable.y + (free_h - std::min(fit.h, h)) / 2 + top);
    return true;
}

}  // namespace plat::window
