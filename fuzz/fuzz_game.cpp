// The whole game on the headless backend, driven by a random stream of key codes and pauses.
// At every pause the state must be what the game allows: the helicopter inside its bounds and
// facing 1 to 3, the rotor phase 0 to 2, the engine counter 0 to 400, at most one bomb, the
// pilot inside his bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chopper/chopper.h"
#include "clouds/clouds.h"
#include "game/whirlbeak.h"
#include "guy/guy.h"
#include "in_process.h"

struct game_probe {
    static void check(const whirlbeak& g) {
        const chopper& c = *g.chopp;
        const bool ok_chopper =
            c.x >= 29 && c.x <= 609 && (c.x - 319) % 10 == 0 && c.y >= 15 && c.y <= 143 &&
            (c.y - 99) % 4 == 0 && c.dir >= 1 && c.dir <= 3 && c.c >= 0 && c.c <= 2 && c.i >= 0 &&
            c.i <= 400 && (c.bomb == 0 || c.bomb == 1) && (c.grounded == 0 || c.grounded == 1);
        if (!ok_chopper) std::abort();
        // A bomb is dropped at y + 8 (from y = 15 up to 143) and bursts once past row 149.
        if (c.bomb == 1 && ((c.bx - 319) % 10 != 0 || c.by < 23 || c.by > 151)) std::abort();
        if (g.yourguy != nullptr) {
            const guy& p = *g.yourguy;
            if (c.grounded == 0) std::abort();  // the pilot only comes out of a stalled engine
            if (p.x < 25 || p.x > 614 || p.y < 143 || p.y > 180 || p.dir < 1 || p.dir > 3)
                std::abort();
        }
        for (const clouds* k : {g.c1, g.c2, g.c3, g.c4})
            if (k->x < 45 || k->x > 594) std::abort();
    }
};

namespace {

whirlbeak* g_game = nullptr;

void on_delay(unsigned, double) {
    if (g_game != nullptr) game_probe::check(*g_game);
}

// One token per input byte: mostly the game's keys, some other codes, and pauses (which let
// the helicopter stand at the floor long enough for its engine to stall).
std::string script_from(const std::uint8_t* data, std::size_t size) {
    static const char* const keys[] = {"ENTER",  "F1",     "UP",     "DOWN",   "LEFT",   "RIGHT",
                                       "text:H", "text:K", "text:M", "text:P", "text:;", "text:e"};
    std::string s;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b < 48)
            s += "wait:" + std::to_string(static_cast<unsigned>(b) * 60);
        else if (b < 48 + 12 * 16)
            s += keys[(b - 48) % 12];
        else if (b == 255)
            s += "ESC";
        else
            s += "code:" + std::to_string(static_cast<unsigned>(b) * 37 % 256);
        s += ' ';
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    g_game = nullptr;
    wbt::run_in_process(
        {{"--video=headless", "--keys=wait:0 " + script_from(data, size)}, on_delay}, [] {
            g_game = new whirlbeak;
            g_game->run();
            delete g_game;
            g_game = nullptr;
        });
    delete g_game;
    g_game = nullptr;
    return 0;
}
