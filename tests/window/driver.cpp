// A small driver of the window backend and the speaker, without the game:
//   window_driver keys SECONDS        shows a page and prints each keystroke typed into it
//   window_driver overshoot N MS      N pauses of MS ms, drawing between them as the game does;
//                                     prints the median and p99 overshoot in ms
//   window_driver tone MS HZ [AT]...  plays HZ for MS ms on the sound device, AT ms (50) after
//                                     the start, each time printing "on T", T the steady
//                                     clock's seconds when it asked for the tone
//   window_driver stale 0             opens and closes the window, then sends an X message to a
//                                     window already destroyed, as SDL's wakeups can; survives it
//   window_driver gamepad 0           plugs SDL's virtual controllers into the open window and
//                                     works them: prints what each press and hold typed, what a
//                                     full buffer kept, and what the window told of each plug
// Exit status 0, or 3 when the window or device could not be opened.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/tables.h"
#include "platform/input/keybuffer.h"
#include "platform/render/screen.h"
#include "platform/run/backend.h"
#include "platform/run/clock.h"
#include "platform/sound/speaker.h"
#include "virtual_pad.h"

namespace {

void draw_test_card(plat::Screen& s) {
    s.setfillstyle(1, 3);
    s.bar(0, 0, 639, 149);
    s.setfillstyle(1, 2);
    s.bar(0, 150, 639, 199);
    for (int c = 0; c < 16; ++c) {
        s.setfillstyle(1, c);
        s.bar(c * 40, 10, c * 40 + 39, 30);
    }
}

int keys(plat::Backend& b, plat::KeyBuffer& kb, double seconds) {
    const double end = plat::wall_ms() + seconds * 1000.0;
    std::printf("ready\n");
    std::fflush(stdout);
    while (plat::wall_ms() < end && b.stop() == plat::Stop::none) {
        b.wait_until(end, true);
        while (!kb.empty()) {
            const int c = kb.pop_code();
            if (c == 0 && !kb.empty()) {
                std::printf("ext %d\n", kb.pop_code());
            } else {
                std::printf("ch %d\n", c);
            }
            std::fflush(stdout);
        }
    }
    std::printf(b.stop() != plat::Stop::none ? "quit\n" : "timeout\n");
    return 0;
}

int overshoot(plat::Backend& b, plat::Screen& s, int n, int ms) {
    std::vector<double> over;
    over.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n && b.stop() == plat::Stop::none; ++i) {
        // A rotor-sized change each pause, like a frame of the game.
        s.setcolor(i % 16);
        s.line(310, 95, 330, 95);
        const double start = b.now();
        const double deadline = start + ms;
        while (b.now() < deadline) b.wait_until(deadline, false);
        over.push_back(b.now() - deadline);
    }
    std::sort(over.begin(), over.end());
    if (over.empty()) return 1;
    const double median = over[over.size() / 2];
    const double p99 = over[std::min(over.size() - 1, over.size() * 99 / 100)];
    std::printf("pauses %zu of %d ms: overshoot median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                over.size(), ms, median, p99, over.back());
    return 0;
}

// The X server answers a message to a destroyed window with BadWindow; Xlib's default handler
// would end the program with status 1 when the answer is read.
int stale_send() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "window_driver: cannot open the display again\n");
        return 3;
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, w);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.format = 8;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    std::printf("survived\n");
    return 0;
}

// The keystrokes in the buffer, read: "ch 13 ext 72 ".
std::string drain(plat::KeyBuffer& kb) {
    std::string out;
    while (!kb.empty()) {
        const int c = kb.pop_code();
        if (c == 0 && !kb.empty()) {
            out += "ext " + std::to_string(kb.pop_code()) + " ";
        } else {
            out += "ch " + std::to_string(c) + " ";
        }
    }
    return out;
}

int gamepad(plat::Backend& b, plat::KeyBuffer& kb, std::vector<std::string>& told) {
    // The window's waits, as the game's pauses: the controllers are read there.
    auto pump = [&](double ms) {
        const double end = plat::wall_ms() + ms;
        while (plat::wall_ms() < end) b.wait_until(end, false);
    };
    auto told_of = [&](const std::string& what) {
        for (int i = 0; i < 1000; ++i) {
            for (const std::string& line : told)
                if (line.find(what) != std::string::npos) return true;
            pump(10);
        }
        std::printf("never told: %s\n", what.c_str());
        return false;
    };
    auto report = [](const char* what, const std::string& text) {
        std::printf("%s: %s\n", what, text.c_str());
        std::fflush(stdout);
    };
    auto tap = [&](VirtualPad& pad, const std::function<void(VirtualPad&, bool)>& press) {
        press(pad, true);
        pump(20);
        press(pad, false);
        pump(20);
    };

    // SDL passes a controller's presses only to a window with the keyboard focus.
    for (int i = 0; i < 2000 && SDL_GetKeyboardFocus() == nullptr; ++i) pump(10);
    if (SDL_GetKeyboardFocus() == nullptr) {
        std::printf("the window never got the keyboard focus\n");
        return 1;
    }
    auto pad = std::make_unique<VirtualPad>(true);
    if (!pad->ok() || !told_of("gamepad connected: Test pad")) return 1;

    // Each button and direction once; the stick and a trigger pushed all the way.
    const int buttons[] = {SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_START,
                           SDL_CONTROLLER_BUTTON_BACK,        SDL_CONTROLLER_BUTTON_B,
                           SDL_CONTROLLER_BUTTON_X,           SDL_CONTROLLER_BUTTON_Y,
                           SDL_CONTROLLER_BUTTON_DPAD_UP,     SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                           SDL_CONTROLLER_BUTTON_DPAD_LEFT,   SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                           SDL_CONTROLLER_BUTTON_LEFTSHOULDER};
    for (int button : buttons) tap(*pad, [button](VirtualPad& p, bool d) { p.button(button, d); });
    const std::pair<int, int> pushes[] = {{SDL_CONTROLLER_AXIS_LEFTX, -32768},
                                          {SDL_CONTROLLER_AXIS_LEFTY, 32767},
                                          {SDL_CONTROLLER_AXIS_LEFTY, -20000},
                                          {SDL_CONTROLLER_AXIS_LEFTX, 12000},
                                          {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767}};
    for (auto [axis, value] : pushes)
        tap(*pad,
            [axis = axis, value = value](VirtualPad& p, bool d) { p.axis(axis, d ? value : 0); });
    report("taps", drain(kb));
    // The other controls type a blank too, whatever their place (as many as the buffer holds;
    // SDL's virtual controllers map no touchpad).
    const int others[] = {SDL_CONTROLLER_BUTTON_GUIDE,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
                          SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                          SDL_CONTROLLER_BUTTON_MISC1,      SDL_CONTROLLER_BUTTON_PADDLE1,
                          SDL_CONTROLLER_BUTTON_PADDLE4};
    for (int button : others) tap(*pad, [button](VirtualPad& p, bool d) { p.button(button, d); });
    tap(*pad,
        [](VirtualPad& p, bool d) { p.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, d ? 32767 : 0); });
    report("other taps", drain(kb));

    // Held: when each keystroke arrived, in ms from the press, until eight did; then what came
    // in the 400 ms after letting go.
    std::string times;
    const double t0 = plat::wall_ms();
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    int got = 0;
    while (got < 8 && plat::wall_ms() < t0 + 10000) {
        b.wait_until(t0 + 10000, true);
        const double t = plat::wall_ms() - t0;
        while (!kb.empty()) {
            kb.pop_code();
            if (!kb.empty()) kb.pop_code();
            times += std::to_string(static_cast<int>(t)) + " ";
            ++got;
        }
    }
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    pump(400);
    report("held ms", times);
    report("after letting go", drain(kb));

    // Held for 2.5 s with nobody reading: what the buffer kept.
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pump(2500);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pump(300);
    report("full buffer", drain(kb));

    // Unplugged while a direction repeats: the repeats stop.
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pump(700);
    drain(kb);
    pad->unplug();
    if (!told_of("gamepad disconnected: Test pad")) return 1;
    pump(400);
    report("after unplugging", drain(kb));

    // A stick that no mapping covers is told of and ignored; a controller plugged in again
    // works again.
    VirtualPad stick(false);
    if (!stick.ok() || !told_of("without a gamepad mapping, ignored: Test stick")) return 1;
    tap(stick, [](VirtualPad& p, bool d) { p.button(0, d); });
    pad = std::make_unique<VirtualPad>(true);
    if (!pad->ok()) return 1;
    pump(50);
    tap(*pad, [](VirtualPad& p, bool d) { p.button(SDL_CONTROLLER_BUTTON_A, d); });
    report("plugged in again", drain(kb));
    pad.reset();
    stick.unplug();
    if (!told_of("gamepad disconnected")) return 1;
    pump(100);
    for (const std::string& line : told) report("told", line);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: window_driver keys SECONDS | overshoot N MS | tone MS HZ [AT]... | "
                     "stale 0 | gamepad 0\n");
        return 2;
    }
    const std::string what = argv[1];
    plat::wall_reset();
    if (what == "tone") {
        const plat::SinkEntry* sink = plat::built_in_tables().find_sink("sdl");
        if (sink == nullptr) return 3;
        auto sp = sink->make(50);
        std::string why;
        if (!sp->open(why)) {
            std::fprintf(stderr, "window_driver: %s\n", why.c_str());
            return 3;
        }
        std::vector<double> starts;
        for (int i = 4; i < argc; ++i) starts.push_back(std::atof(argv[i]));
        if (starts.empty()) starts.push_back(50.0);
        const auto sleep_ms = [](double ms) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
        };
        for (const double at : starts) {
            sleep_ms(at - plat::wall_ms());
            sp->change({plat::sound::sample_at(plat::wall_ms()),
                        static_cast<unsigned>(std::atoi(argv[3]))});
            const auto on = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("on %.6f\n", std::chrono::duration<double>(on).count());
            std::fflush(stdout);
            sleep_ms(std::atof(argv[2]));
            sp->change({plat::sound::sample_at(plat::wall_ms()), 0});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sp->close();
        return 0;
    }

    plat::Screen screen;
    plat::KeyBuffer kb;
    std::vector<std::string> told;
    plat::Host host{screen, kb, [&told](const std::string& line) { told.push_back(line); }};
    plat::Options opt;
    opt.scale = 1;
    const plat::BackendEntry* window = plat::built_in_tables().find_backend("window");
    if (window == nullptr) return 3;
    auto b = window->make(host, opt);
    std::string why;
    if (!b->open(why)) {
        std::fprintf(stderr, "window_driver: %s\n", why.c_str());
        return 3;
    }
    screen.reset();
    draw_test_card(screen);
    int rc = 0;
    if (what == "keys") {
        rc = keys(*b, kb, std::atof(argv[2]));
    } else if (what == "overshoot" && argc >= 4) {
        rc = overshoot(*b, screen, std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (what == "gamepad") {
        rc = gamepad(*b, kb, told);
    } else if (what != "stale") {
        rc = 2;
    }
    b->close();
    b->close();  // closing twice is allowed
    if (what == "stale") rc = stale_send();
    return rc;
}
