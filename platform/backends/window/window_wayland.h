// The window's picture on a Wayland display, sent in shared-memory buffers of its own: only the
// rectangles that changed are copied and damaged, and nothing goes through OpenGL (SDL's window
// surface on Wayland is an OpenGL texture drawn whole on every update, which a software renderer
// pays for in full).
#pragma once

#include <SDL2/SDL.h>

#include <memory>

namespace plat::window {

// Whether the window's display is Wayland's and its connection broke (the compositor gone, or
// a protocol error): SDL then reports the loss as an ordinary quit.
bool wayland_display_broken(SDL_Window* window);

// Whether the Wayland compositor at WAYLAND_DISPLAY offers a seat (SDL 2.26's Wayland driver
// crashes at its start on one without); also true when it does not answer (SDL then says why)
// and in a build without Wayland.
bool wayland_has_seat();

class WaylandPicture {
  public:
    // The window's own buffers when its display is Wayland's and offers shared memory; null
    // otherwise (or in a build without Wayland).
    static std::unique_ptr<WaylandPicture> attach(SDL_Window* window);
    virtual ~WaylandPicture() = default;
    // The picture the scaler draws into, w x h pixels of 0x00RRGGBB; made anew at a new size.
    virtual SDL_Surface* canvas(int w, int h) = 0;
    // Sends the canvas to the window: all of it, or the n rectangles given.
    virtual void show(const SDL_Rect* rects, int n, bool whole) = 0;
};

}  // namespace plat::window
