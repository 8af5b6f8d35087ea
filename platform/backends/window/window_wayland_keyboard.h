// The keyboard of a Wayland seat, read by the window itself. SDL 2.26's Wayland driver crashes
// when the seat's keyboard goes and comes back (each on-screen, remote or replugged keyboard is
// a new one) and drops the keys a new keyboard already holds when it first enters the window,
// so its keyboard listener is replaced by ours: every wl_keyboard SDL makes gets our handlers,
// which keep their own keymap and state per keyboard and hand the keys to SDL's event queue as
// the key and text events SDL would have sent. Nothing else of SDL's Wayland input changes.
#pragma once

#include <SDL2/SDL.h>

namespace plat::window::wayland_keys {

// The window the keys go to (null: none open). A keyboard that appears while one is open is a
// new device: the keys it holds when it first enters the window were pressed for the window.
void set_window(SDL_Window* window);
// The wall-clock time (platform/run/clock.h) of the next key repeat; infinity when none.
double next_repeat();
// Sends the key repeats due by now.
void repeat_due(double now);

}  // namespace plat::window::wayland_keys

// SDL's Wayland driver damages its window's whole surface at every frame the compositor
// shows (a frame callback of its own, asked for again each time), so that every picture
// the window commits repaints all of it. Where the window draws its own buffers and damages
// only what changed, that damage is left out.
namespace plat::window::sdl_damage {

// While true, SDL's whole-surface damage is left out (its frame callback, the one SDL asks for
// again from its own handler, ends; every other callback of SDL's is handed on).
void picture_damages(bool own);

}  // namespace plat::window::sdl_damage
