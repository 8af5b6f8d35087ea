// SDL key events named for the shared key table (platform/input/key_table.h), and SDL's game
// controller controls as a pad's (platform/input/gamepad_keys.h). Pure: no display needed, so it
// can be tested as a table.
#pragma once

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>

#include <optional>

#include "platform/input/gamepad_keys.h"
#include "platform/input/key_table.h"

namespace plat::window {

using keys::KeyDown;
using keys::map_text_char;

// A key press (auto-repeats included) as the shared table gives it.
KeyDown map_key_down(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

// A game controller's button (SDL_CONTROLLER_BUTTON_...) and axis (SDL_CONTROLLER_AXIS_...);
// nothing for the right stick and for what this SDL does not know.
std::optional<PadKeys::Button> map_pad_button(Uint8 button);
std::optional<PadKeys::Axis> map_pad_axis(Uint8 axis);

}  // namespace plat::window
