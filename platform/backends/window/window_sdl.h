// Starting SDL's video on a display a person can see (x11 or wayland), never on SDL's
// offscreen fallback.
#pragma once

#include <string>

namespace plat::window {

// Sets the hints every SDL subsystem of ours needs before its first initialisation.
void set_sdl_hints();

// Initialises SDL's video subsystem on a real display. False, with the reason, when none can
// be reached (the subsystem is then not left initialised).
bool init_display_video(std::string& why);

// Makes the program survive the X server's answer to a message SDL sends to a window that is
// being destroyed, and end the run with whole captures when the connection to the X server
// breaks (no-ops where the window is built without Xlib).
void filter_x_errors();
// Whether the connection to the display broke: nothing may be said to it any more.
bool display_lost();
// Ends the run for a connection to the display that broke (X11's or Wayland's): one line,
// status 1, the captures completed, nothing more said to the display.
[[noreturn]] void lose_display();

}  // namespace plat::window
