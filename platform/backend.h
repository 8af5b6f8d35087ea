// The one narrow interface between the platform services and what shows the picture and reads
// the keys. Three implementations: headless (virtual clock), window (SDL2), terminal (chafa).
#pragma once

#include <memory>
#include <string>

#include "platform/keybuffer.h"
#include "platform/options.h"
#include "platform/screen.h"

namespace plat {

// What a backend may touch: the pages it shows and the buffer it types into.
struct Host {
    Screen& screen;
    KeyBuffer& keys;
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Opens the display (at initgraph). False with one line for the user when it cannot.
    virtual bool open(std::string& why) = 0;
    // Gives the display back (at closegraph and at every end); safe to call more than once.
    virtual void close() = 0;
    // Milliseconds since the program started.
    virtual double now() = 0;
    // Shows the visual page if anything changed, collects input into the key buffer and sleeps
    // until the clock reaches deadline, or until a keystroke arrives when wake_on_key, or until
    // quit_requested() becomes true. May return early; the caller loops.
    virtual void wait_until(double deadline, bool wake_on_key) = 0;
    // Collects waiting input without sleeping.
    virtual void poll() = 0;
    // The user closed the window: the run ends with "end window".
    virtual bool quit_requested() const = 0;
    // Whether the clock is the wall clock (else the headless virtual clock).
    virtual bool real_time() const = 0;
};

std::unique_ptr<Backend> make_headless_backend(Host& host);
#ifdef WHIRLBEAK_HAVE_WINDOW
std::unique_ptr<Backend> make_window_backend(Host& host, const Options& options);
// Whether a real display (x11 or wayland) can be reached.
bool window_display_available();
#endif
#ifdef WHIRLBEAK_HAVE_TERMINAL
std::unique_ptr<Backend> make_terminal_backend(Host& host, const Options& options);
#endif

}  // namespace plat
