// The page's key presses, named by KeyboardEvent.code (the key's place on the keyboard, the
// same on every layout), through the shared key table. Pure: no browser needed.
#pragma once

#include <optional>
#include <string_view>

#include "platform/input/keybuffer.h"

namespace plat::web {

// The modifiers as the page's script passes them.
enum Mod : int { kAlt = 1, kCtrl = 2, kShift = 4, kNumLock = 8, kMeta = 16 };

struct PageKey {
    bool full_screen = false;      // F11, Alt+Enter: the page toggles full screen
    std::optional<Keystroke> key;  // what the console buffer gets, if anything
};

// A press of the key `code` with mods, typing the character ch (0: none, as KeyboardEvent.key
// gives a single character).
PageKey map_page_key(std::string_view code, int mods, int ch);

}  // namespace plat::web
