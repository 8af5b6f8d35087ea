// Key presses as the console's key codes, for every backend with a keyboard of named keys (the
// window's and the browser's). Each backend names the physical key it got and its modifiers;
// this table gives what the console buffer receives. Pure: no display needed.
#pragma once

#include <optional>

#include "platform/input/keybuffer.h"

namespace plat::keys {

enum class Key {
    other,  // a key the table gives nothing for (its character, if any, comes as text)
    enter,
    kp_enter,
    escape,
    backspace,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    function,  // F1 .. F12: index 1 .. 12
    letter,    // a .. z: index 0 .. 25
    digit,     // the main row's 0 .. 9: index 0 .. 9
    keypad,    // the keypad's 0 .. 9: index 0 .. 9
    kp_period,
};

struct Press {
    Key key = Key::other;
    int index = 0;
    bool alt = false, ctrl = false, shift = false, num_lock = false;
};

struct KeyDown {
    // The press was taken here: the text the system sends for the same press must be dropped
    // (and, in the browser, the page's own use of it prevented). False for keys whose
    // keystroke comes from their text instead.
    bool handled = false;
    bool toggle_fullscreen = false;  // Alt+Enter, F11
    std::optional<Keystroke> key;    // what the console buffer gets, if anything
};

// A key press (auto-repeats included): special keys, Ctrl+letter, Alt+letter, keypad.
KeyDown map_key_down(const Press& press);

// A character of typed text: printable ASCII as typed, else nothing.
std::optional<Keystroke> map_text_char(unsigned char c);

}  // namespace plat::keys
