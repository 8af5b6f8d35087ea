// SDL key presses and text as the console's key codes.
#include <gtest/gtest.h>

#include "platform/backends/window/window_keys.h"
#include "tests/support/test_case.h"

using plat::window::map_key_down;
using plat::window::map_text_char;

namespace {

struct Case : wbt::NamedCase {
    SDL_Keycode sym;
    SDL_Scancode sc;
    Uint16 mod;
    // 0 goes with an extended keystroke, told apart by scan: Up is 0 with 72, while Enter is plain
    // 13 with scan -1.
    int code;  // -1: no keystroke
    int scan;  // -1: not extended
    // Separate from having a keystroke: keypad 5 without Num Lock is handled yet gives none. False
    // leaves the press to the text event, so a printable key marked true here would no longer be
    // expected from there.
    bool handled;
    // True only for Alt+Enter and F11, which give no keystroke along with it.
    bool toggle;
};

// What the window adds to the one key table's rows (tests/keys): the right-hand modifiers, the
// keypad taken by its place, the keys left to their text.
const Case kCases[] = {
    {"right_shift_f1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RSHIFT, 0, 84, true, false},
    {"right_ctrl_z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, 26, -1, true, false},
    {"right_alt_m", SDLK_m, SDL_SCANCODE_M, KMOD_RALT, 0, 50, true, false},
    {"right_alt_enter_toggles", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, -1, -1, true, true},
    // The keypad by scancode: with Num Lock off its keycodes are the navigation keys' already.
    {"kp8_nav_by_scancode", SDLK_UP, SDL_SCANCODE_KP_8, 0, 0, 72, true, false},
    {"kp5_nav_nothing", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, -1, -1, true, false},
    // Num Lock on: the digit comes from the text event.
    {"kp8_numlock", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, -1, -1, false, false},
    // Printable keys are typed by their text event, Shift and Caps Lock included.
    {"letter", SDLK_h, SDL_SCANCODE_H, 0, -1, -1, false, false},
    {"shift_letter", SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT, -1, -1, false, false},
    {"digit", SDLK_7, SDL_SCANCODE_7, 0, -1, -1, false, false},
    {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, -1, -1, false, false},
    {"alt_semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LALT, -1, -1, false, false},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, -1, -1, false, false},
    {"shift_alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1, -1, false, false},
};

// Adds nothing to the gtest base; it only gives the table's tests a name and the row type GetParam
// returns.
class KeyDownTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDownTable, GivesTheConsoleKeystroke) {
    const Case& c = GetParam();
    const auto d = map_key_down(c.sym, c.sc, c.mod);
    // Checked before the keystroke and without stopping, so a wrong flag is reported together with
    // a wrong code.
    EXPECT_EQ(d.handled, c.handled);
    EXPECT_EQ(d.toggle_fullscreen, c.toggle);
    // Covers both the toggles and the presses left to text; the flags above tell these apart, and
    // scan is not compared.
    if (c.code < 0) {
        EXPECT_FALSE(d.key.has_value());
    } else {
        // Must stop the test when empty, because the next two lines read through the optional.
        ASSERT_TRUE(d.key.has_value());
        EXPECT_EQ(d.key->code, c.code);
        EXPECT_EQ(d.key->scan, c.scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDownTable, ::testing::ValuesIn(kCases), wbt::case_name);

// The other half of typing: characters that map_key_down leaves alone arrive here one byte at a
// time.
TEST(TextChar, PrintableAsciiAsTypedAndNothingElse) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) {
        const auto k = map_text_char(static_cast<unsigned char>(c));
        // Both ends count: space (32) and tilde (126) are typed, while 31 and 127 are not.
        if (c >= 32 && c <= 126) {
            ASSERT_TRUE(k.has_value()) << c;
            EXPECT_EQ(k->code, c);
            EXPECT_EQ(k->scan, -1);
        } else {
            // Control codes such as 13 and 27 come from the key press instead, and bytes from 128
            // up, which UTF-8 uses for characters beyond ASCII, give no keystroke.
            EXPECT_FALSE(k.has_value()) << c;
        }
    }
}

}  // namespace
