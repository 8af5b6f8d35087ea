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
//
// Xlib also tells whether a window manager takes full-screen requests: with none, SDL's request
// for a full-screen window is a message nobody reads. (Its probe keeps its errors to itself.)
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// A property of 32-bit items of WINDOW (at most MAX of them); empty when it has none.
std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type,
                                    long max) {
    Atom got = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, max, False, type,
                           &got, &format, &n, &after, &data) == Success &&
        got == type && format == 32 && data != nullptr) {
        // (Xlib hands 32-bit items over as longs.)
        const auto* p = reinterpret_cast<const unsigned long*>(data);
        items.assign(p, p + n);
    }
    if (data != nullptr) XFree(data);
    return items;
}

// The window named by WINDOW's _NET_SUPPORTING_WM_CHECK, or None.
Window wm_check(Display* display, Window window) {
    const auto items = property(display, window, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return items.size() == 1 ? static_cast<Window>(items[0]) : None;
}

bool root_supports(Display* display, Window root, const char* name) {
    const auto items = property(display, root, "_NET_SUPPORTED", XA_ATOM, 4096);
    return std::find(items.begin(), items.end(), XInternAtom(display, name, False)) != items.end();
}

int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// An EWMH window manager runs (the root's check window names itself, so the property is not
// one a manager that ended left behind) and takes _NET_WM_STATE_FULLSCREEN.
bool wm_takes_fullscreen(Display* display) {
    // The check window may be gone: its errors are this probe's alone.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(display);
    const Window wm = wm_check(display, root);
    const bool takes = wm != None && wm_check(display, wm) == wm &&
                       root_supports(display, root, "_NET_WM_STATE_FULLSCREEN");
    XSync(display, False);
    XSetErrorHandler(previous);
    return takes;
}

}  // namespace

bool window_manager_fullscreens(SDL_Window* window) {
    if (window != nullptr) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
        return wm_takes_fullscreen(info.info.x11.display);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return true;
    // Before the window is made: a connection of its own to the display SDL opened.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;
    const bool takes = wm_takes_fullscreen(display);
    XCloseDisplay(display);
    return takes;
}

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
