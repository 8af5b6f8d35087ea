// SDL key events as the console's key codes. Pure: no display needed, so it can be tested
// as a table.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <optional>

#include "platform/keybuffer.h"

namespace plat::window {

struct KeyDown {
    // The key press was taken here: the text event SDL sends for the same press must be
    // dropped. False for keys whose keystroke comes from the text event instead.
    bool handled = false;
    bool toggle_fullscreen = false;  // Alt+Enter, F11
    std::optional<Keystroke> key;    // what the console buffer gets, if anything
};

// A key press (auto-repeats included): special keys, Ctrl+letter, Alt+letter, keypad.
KeyDown map_key_down(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

// A character of a text event: printable ASCII as typed, else nothing.
std::optional<Keystroke> map_text_char(unsigned char c);

}  // namespace plat::window
