// Starting SDL's video on a display a person can see (x11 or wayland), never on SDL's
// offscreen fallback.
#pragma once

#include <string>

struct SDL_Window;

namespace plat::window {

// Sets the hints every SDL subsystem of ours needs before its first initialisation.
void set_sdl_hints();

// The SDL video drivers to try, as SDL_HINT_VIDEODRIVER takes them: the user's SDL_VIDEODRIVER,
// else the ones that show a window here. Empty, with why, when there is none.
std::string video_drivers(std::string& why);
// The displays named in the environment, for the line that says none could be opened
// (" DISPLAY=:1"), or nothing.
std::string displays_named();

// Initialises SDL's video subsystem on a real display. False, with the reason, when none can
// be reached (the subsystem is then not left initialised).
bool init_display_video(std::string& why);

// Makes the program survive the X server's answer to a message SDL sends to a window that is
// being destroyed, and end the run with whole captures when the connection to the X server
// breaks (no-ops where the window is built without Xlib).
void filter_x_errors();
// Whether SDL's full-screen window is made by the desktop: false only on an X display where no
// window manager takes _NET_WM_STATE_FULLSCREEN (the window then covers the display itself).
// WINDOW may be null before the window is made.
bool window_manager_fullscreens(SDL_Window* window);
// Whether the connection to the display broke: nothing may be said to it any more.
bool display_lost();
// Ends the run for a connection to the display that broke (X11's or Wayland's): one line,
// status 1, the captures completed, nothing more said to the display.
[[noreturn]] void lose_display();

}  // namespace plat::window
