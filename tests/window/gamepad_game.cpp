// The game in a window, inside this process, with a controller of SDL's virtual driver plugged
// in from the start and worked from a thread of its own, as a player would:
//   window_gamepad_game on  OPTION...   X leaves the title card; left, A, Start and B on the
//                                       help page, up held for a second; the controller
//                                       unplugged and plugged in again; Back ends the game
//   window_gamepad_game off OPTION...   X pressed again and again until the run has ended (give
//                                       --gamepad=off and a key script that ends the game)
// OPTION...: the program's options. Exit status: the run's, or 1 when a step never came about.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "game/whirlbeak.h"
#include "in_process.h"
#include "virtual_pad.h"

namespace {

std::atomic<long> g_delays{0};  // pauses the game began
std::atomic<bool> g_ended{false};
std::atomic<bool> g_failed{false};
std::atomic<bool> g_controllers_on{false};  // seen at a pause

void on_delay(unsigned, double) {
    ++g_delays;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) g_controllers_on = true;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Pressed for 40 ms, then 40 ms let go: the window reads its controllers far more often.
void tap(VirtualPad& pad, int button) {
    pad.button(button, true);
    sleep_ms(40);
    pad.button(button, false);
    sleep_ms(40);
}

// Waits up to 30 s for what() to hold.
template <class What>
bool await(const char* step, What what) {
    for (int i = 0; i < 3000; ++i) {
        if (what()) return true;
        sleep_ms(10);
    }
    std::fprintf(stderr, "window_gamepad_game: never: %s\n", step);
    g_failed = true;
    return false;
}

void play(VirtualPad* first) {
    auto pad = std::unique_ptr<VirtualPad>(first);
    if (!await("the game opened the controller", [&] { return pad->taken(); })) return;
    tap(*pad, SDL_CONTROLLER_BUTTON_X);  // any button leaves the title card
    if (!await("the game flew", [] { return g_delays > 10; })) return;
    tap(*pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    tap(*pad, SDL_CONTROLLER_BUTTON_A);
    tap(*pad, SDL_CONTROLLER_BUTTON_START);
    tap(*pad, SDL_CONTROLLER_BUTTON_B);  // read on the help page
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    sleep_ms(1000);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    sleep_ms(100);
    pad.reset();  // unplugged
    sleep_ms(200);
    pad = std::make_unique<VirtualPad>();
    if (!pad->ok() || !await("the game opened the new controller", [&] { return pad->taken(); }))
        return;
    // The keystrokes above are read one a frame: the game goes on until Back's ESC is read.
    tap(*pad, SDL_CONTROLLER_BUTTON_BACK);
    await("the game ended", [] { return g_ended.load(); });
}

void press_on(VirtualPad* first) {
    auto pad = std::unique_ptr<VirtualPad>(first);
    while (!g_ended) tap(*pad, SDL_CONTROLLER_BUTTON_X);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::string(argv[1]) != "on" && std::string(argv[1]) != "off")) {
        std::fprintf(stderr, "usage: window_gamepad_game on|off OPTION...\n");
        return 2;
    }
    const bool on = std::string(argv[1]) == "on";
    // The thread's presses count whether or not the window has the keyboard focus.
    SDL_setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "window_gamepad_game: %s\n", SDL_GetError());
        return 1;
    }
    auto* pad = new VirtualPad;  // plugged in before the program starts
    if (!pad->ok()) return 1;
    std::thread player(on ? play : press_on, pad);
    const int status = wbt::run_in_process({{argv + 2, argv + argc}, on_delay}, [] {
        whirlbeak* game = new whirlbeak;
        game->run();
        delete game;
    });
    g_ended = true;
    player.join();
    if (!on && g_controllers_on) {
        std::fprintf(stderr, "window_gamepad_game: controllers were on with --gamepad=off\n");
        return 1;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return g_failed ? 1 : status;
}
