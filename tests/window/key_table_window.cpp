// The one key table's rows as the window names them: SDL's key, scancode and modifiers.
#include <gtest/gtest.h>

#include "platform/backends/window/window_keys.h"
#include "tests/keys/key_rows.h"

namespace {

using namespace keyrows;

TEST(KeyTable, TheWindowNamesEachKey) {
    for (const Row& r : kRows) {
        // A row without a window name is skipped before the lookups, which need a string.
        if (!r.window) continue;
        const SDL_Keycode sym = SDL_GetKeyFromName(r.window);
        const SDL_Scancode sc = SDL_GetScancodeFromName(r.window);
        // A name SDL doesn't know ends the whole test, leaving later rows untried; a failed EXPECT
        // below lets the loop go on.
        ASSERT_NE(sym, SDLK_UNKNOWN) << r.window;
        ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << r.window;
        Uint16 mod = 0;
        // Only left-hand bits are set, so Ctrl with Shift gives KMOD_LCTRL | KMOD_LSHIFT;
        // test_window_keymap.cpp tries the right-hand ones.
        if (r.mods & kAlt) mod |= KMOD_LALT;
        if (r.mods & kCtrl) mod |= KMOD_LCTRL;
        if (r.mods & kShift) mod |= KMOD_LSHIFT;
        if (r.mods & kNumLock) mod |= KMOD_NUM;
        const plat::window::KeyDown d = plat::window::map_key_down(sym, sc, mod);
        EXPECT_TRUE(d.handled) << r.what;
        expect_press(r, d.toggle_fullscreen, d.key);
    }
}

}  // namespace
