// The one key table's rows: each key (with its modifiers) the program gives a code for, the
// console keystroke it gives, and how each backend names that key. The table test checks every
// naming against the keystroke: the key scripts' and the gamepads' here (test_key_table.cpp),
// the window's, the terminal's and the page's in their own files, built with their backend.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/input/gamepad_keys.h"

namespace keyrows {

enum Mods : int { kAlt = 1, kCtrl = 2, kShift = 4, kNumLock = 8 };
using Pad = plat::PadKeys::Button;

struct Row {
    const char* what;  // the key as a person names it: "Alt+X"
    int code = 0;      // the keystroke: its first key code
    int scan = -1;     // and its scan code, or -1 for a plain keystroke
    // The window and the page toggle full screen with this key instead; the terminal, which has
    // none, gives the keystroke.
    bool full_screen = false;
    int mods = 0;                    // for the window and the page: Mods
    const char* script = nullptr;    // the key script's name for it
    const char* window = nullptr;    // SDL's name of the key (SDL_GetKeyFromName)
    const char* page = nullptr;      // KeyboardEvent.code
    const char* terminal = nullptr;  // the bytes a terminal sends for it
    Pad pad = Pad::count;            // the gamepad button that types it
};

// The codes getch returns for the row's keystroke: {code} or {0, scan}.
inline std::vector<int> codes(const Row& r) {
    if (r.scan >= 0) return {0, r.scan};
    return {r.code};
}

// The codes getch returns for a keystroke.
inline std::vector<int> codes(plat::Keystroke k) {
    if (k.scan >= 0) return {k.code, k.scan};
    return {k.code};
}

// What a backend with a full screen (the window, the page) made of the row's key.
inline void expect_press(const Row& r, bool full_screen,
                         const std::optional<plat::Keystroke>& key) {
    EXPECT_EQ(full_screen, r.full_screen) << r.what;
    if (r.full_screen) {
        EXPECT_FALSE(key.has_value()) << r.what;
    } else if (!key) {
        ADD_FAILURE() << r.what << " gives no keystroke";
    } else {
        EXPECT_EQ(codes(*key), codes(r)) << r.what;
    }
}

// clang-format off
inline const Row kRows[] = {
    {.what = "Enter", .code = 13, .script = "ENTER", .window = "Return", .page = "Enter",
     .terminal = "\r", .pad = Pad::south},
    {.what = "keypad Enter", .code = 13, .mods = kNumLock, .window = "Keypad Enter",
     .page = "NumpadEnter", .terminal = "\x1bOM"},
    {.what = "Esc", .code = 27, .script = "ESC", .window = "Escape", .page = "Escape",
     .terminal = "\x1b", .pad = Pad::back},
    {.what = "Backspace", .code = 8, .script = "BACKSPACE", .window = "Backspace",
     .page = "Backspace", .terminal = "\x7f"},
    {.what = "Tab", .code = 9, .script = "TAB", .window = "Tab", .page = "Tab", .terminal = "\t"},
    {.what = "Shift+Tab", .scan = 15, .mods = kShift, .window = "Tab", .page = "Tab",
     .terminal = "\x1b[Z"},
    {.what = "Up", .scan = 72, .script = "UP", .window = "Up", .page = "ArrowUp",
     .terminal = "\x1b[A", .pad = Pad::dpad_up},
    {.what = "Down", .scan = 80, .script = "DOWN", .window = "Down", .page = "ArrowDown",
     .terminal = "\x1b[B", .pad = Pad::dpad_down},
    {.what = "Left", .scan = 75, .script = "LEFT", .window = "Left", .page = "ArrowLeft",
     .terminal = "\x1b[D", .pad = Pad::dpad_left},
    {.what = "Right", .scan = 77, .script = "RIGHT", .window = "Right", .page = "ArrowRight",
     .terminal = "\x1b[C", .pad = Pad::dpad_right},
    {.what = "Home", .scan = 71, .script = "HOME", .window = "Home", .page = "Home",
     .terminal = "\x1b[H"},
    {.what = "End", .scan = 79, .script = "END", .window = "End", .page = "End",
     .terminal = "\x1b[F"},
    {.what = "PgUp", .scan = 73, .script = "PGUP", .window = "PageUp", .page = "PageUp",
     .terminal = "\x1b[5~"},
    {.what = "PgDn", .scan = 81, .script = "PGDN", .window = "PageDown", .page = "PageDown",
     .terminal = "\x1b[6~"},
    {.what = "Ins", .scan = 82, .script = "INS", .window = "Insert", .page = "Insert",
     .terminal = "\x1b[2~"},
    {.what = "Del", .scan = 83, .script = "DEL", .window = "Delete", .page = "Delete",
     .terminal = "\x1b[3~"},
    {.what = "F1", .scan = 59, .script = "F1", .window = "F1", .page = "F1", .terminal = "\x1bOP",
     .pad = Pad::start},
    {.what = "F2", .scan = 60, .script = "F2", .window = "F2", .page = "F2", .terminal = "\x1bOQ"},
    {.what = "F3", .scan = 61, .script = "F3", .window = "F3", .page = "F3", .terminal = "\x1bOR"},
    {.what = "F4", .scan = 62, .script = "F4", .window = "F4", .page = "F4", .terminal = "\x1bOS"},
    {.what = "F5", .scan = 63, .script = "F5", .window = "F5", .page = "F5",
     .terminal = "\x1b[15~"},
    {.what = "F6", .scan = 64, .script = "F6", .window = "F6", .page = "F6",
     .terminal = "\x1b[17~"},
    {.what = "F7", .scan = 65, .script = "F7", .window = "F7", .page = "F7",
     .terminal = "\x1b[18~"},
    {.what = "F8", .scan = 66, .script = "F8", .window = "F8", .page = "F8",
     .terminal = "\x1b[19~"},
    {.what = "F9", .scan = 67, .script = "F9", .window = "F9", .page = "F9",
     .terminal = "\x1b[20~"},
    {.what = "F10", .scan = 68, .script = "F10", .window = "F10", .page = "F10",
     .terminal = "\x1b[21~"},
    {.what = "F11", .scan = 133, .full_screen = true, .window = "F11", .page = "F11",
     .terminal = "\x1b[23~"},
    {.what = "F12", .scan = 134, .window = "F12", .page = "F12", .terminal = "\x1b[24~"},
    {.what = "Shift+F1", .scan = 84, .mods = kShift, .window = "F1", .page = "F1",
     .terminal = "\x1b[1;2P"},
    {.what = "Shift+F2", .scan = 85, .mods = kShift, .window = "F2", .page = "F2",
     .terminal = "\x1b[1;2Q"},
    {.what = "Ctrl+F1", .scan = 94, .mods = kCtrl, .window = "F1", .page = "F1",
     .terminal = "\x1b[1;5P"},
    {.what = "Ctrl+Shift+F1", .scan = 94, .mods = kCtrl | kShift, .window = "F1", .page = "F1",
     .terminal = "\x1b[1;6P"},
    {.what = "Alt+F1", .scan = 104, .mods = kAlt, .window = "F1", .page = "F1",
     .terminal = "\x1b[1;3P"},
    {.what = "Alt+F10", .scan = 113, .mods = kAlt, .window = "F10", .page = "F10",
     .terminal = "\x1b[21;3~"},
    {.what = "Shift+F12", .scan = 136, .mods = kShift, .window = "F12", .page = "F12",
     .terminal = "\x1b[24;2~"},
    {.what = "Ctrl+F12", .scan = 138, .mods = kCtrl, .window = "F12", .page = "F12",
     .terminal = "\x1b[24;5~"},
    {.what = "Alt+F12", .scan = 140, .mods = kAlt, .window = "F12", .page = "F12",
     .terminal = "\x1b[24;3~"},
    {.what = "Ctrl+A", .code = 1, .mods = kCtrl, .window = "A", .page = "KeyA",
     .terminal = "\x01"},
    {.what = "Ctrl+Y", .code = 25, .mods = kCtrl, .window = "Y", .page = "KeyY",
     .terminal = "\x19"},
    // Alt with a letter: the letter key's scan code, whatever the layout types there.
    {.what = "Alt+Q", .scan = 16, .mods = kAlt, .window = "Q", .page = "KeyQ",
     .terminal = "\x1bq"},
    {.what = "Alt+A", .scan = 30, .mods = kAlt, .window = "A", .page = "KeyA",
     .terminal = "\x1b" "a"},
    {.what = "Alt+M", .scan = 50, .mods = kAlt, .window = "M", .page = "KeyM",
     .terminal = "\x1bm"},
    {.what = "Alt+X", .scan = 45, .mods = kAlt, .window = "X", .page = "KeyX",
     .terminal = "\x1bx"},
    {.what = "Alt+Shift+X", .scan = 45, .mods = kAlt | kShift, .window = "X", .page = "KeyX",
     .terminal = "\x1bX"},
    {.what = "Alt+Z", .scan = 44, .mods = kAlt, .window = "Z", .page = "KeyZ",
     .terminal = "\x1bz"},
    {.what = "Alt+1", .scan = 120, .mods = kAlt, .window = "1", .page = "Digit1",
     .terminal = "\x1b" "1"},
    {.what = "Alt+0", .scan = 129, .mods = kAlt, .window = "0", .page = "Digit0",
     .terminal = "\x1b" "0"},
    {.what = "Alt+Enter", .code = 13, .full_screen = true, .mods = kAlt, .window = "Return",
     .page = "Enter", .terminal = "\x1b\r"},
    // The keypad without Num Lock is the navigation block (a terminal's keypad in application
    // mode types what its keys show instead).
    {.what = "keypad 8", .scan = 72, .window = "Keypad 8", .page = "Numpad8"},
    {.what = "keypad 2", .scan = 80, .window = "Keypad 2", .page = "Numpad2"},
    {.what = "keypad 4", .scan = 75, .window = "Keypad 4", .page = "Numpad4"},
    {.what = "keypad 6", .scan = 77, .window = "Keypad 6", .page = "Numpad6"},
    {.what = "keypad 7", .scan = 71, .window = "Keypad 7", .page = "Numpad7"},
    {.what = "keypad 1", .scan = 79, .window = "Keypad 1", .page = "Numpad1"},
    {.what = "keypad 9", .scan = 73, .window = "Keypad 9", .page = "Numpad9"},
    {.what = "keypad 3", .scan = 81, .window = "Keypad 3", .page = "Numpad3"},
    {.what = "keypad 0", .scan = 82, .window = "Keypad 0", .page = "Numpad0"},
    {.what = "keypad .", .scan = 83, .window = "Keypad .", .page = "NumpadDecimal"},
    // Every other gamepad button: a blank, which passes any "press a key".
    {.what = "blank", .code = ' ', .pad = Pad::east},
};
// clang-format on

}  // namespace keyrows
