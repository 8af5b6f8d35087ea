// SDL key events named for the shared key table (platform/keymap.h). Pure: no display needed,
// so it can be tested as a table.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include "platform/keymap.h"

namespace plat::window {

using keys::KeyDown;
using keys::map_text_char;

// A key press (auto-repeats included) as the shared table gives it.
KeyDown map_key_down(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

}  // namespace plat::window
