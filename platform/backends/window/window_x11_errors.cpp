// SDL wakes a wait of its own by sending a message to the window over a second connection to the
// X server. When an event arrives during the wait (the close request, say) and the program then
// destroys the window at once, the server may take the destroy first, answer the message with
// BadWindow, and Xlib's default handler ends the program with status 1 when that connection is
// closed. That error, and only that one, is dropped here; every other error still reaches the
// handler that was in place before.
//
// When the connection itself breaks (the window killed through the server, the server gone),
// Xlib calls its I/O error handler from inside whatever call met the break, and ends the process
// if the handler returns. Ours does not return: the run ends there, its captures completed, and
// the window is given up without a word to the dead display.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "platform/backends/window/window_sdl.h"

namespace plat::window {

namespace {

XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return previous_handler != nullptr ? previous_handler(display, e) : 0;
}

int on_x_io_error(Display*) {
    lose_display();
}

}  // namespace

void filter_x_errors() {
    // SDL keeps the handler it finds at start and puts it back before closing its connections,
    // so one installed before SDL's first start stays in place for the whole run.
    static const bool installed = [] {
        previous_handler = XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_x_io_error);
        return true;
    }();
    (void)installed;
}

}  // namespace plat::window
