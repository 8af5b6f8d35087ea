// SDL key presses and text as the console's key codes.
#include <gtest/gtest.h>

#include "platform/backends/window/window_keys.h"

using plat::window::map_key_down;
using plat::window::map_text_char;

namespace {

struct Case {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode sc;
    Uint16 mod;
    int code;  // -1: no keystroke
    int scan;  // -1: not extended
    bool handled;
    bool toggle;
};

const Case kCases[] = {
    {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13, -1, true, false},
    {"keypad_enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13, -1, true, false},
    {"esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27, -1, true, false},
    {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8, -1, true, false},
    {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 9, -1, true, false},
    {"shift_tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 0, 15, true, false},
    {"f1", SDLK_F1, SDL_SCANCODE_F1, 0, 0, 59, true, false},
    {"f10", SDLK_F10, SDL_SCANCODE_F10, 0, 0, 68, true, false},
    {"shift_f1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RSHIFT, 0, 84, true, false},
    {"ctrl_f1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LCTRL, 0, 94, true, false},
    {"alt_f1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT, 0, 104, true, false},
    {"up", SDLK_UP, SDL_SCANCODE_UP, 0, 0, 72, true, false},
    {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 0, 75, true, false},
    {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 0, 77, true, false},
    {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 0, 80, true, false},
    {"home", SDLK_HOME, SDL_SCANCODE_HOME, 0, 0, 71, true, false},
    {"pgup", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 0, 73, true, false},
    {"end", SDLK_END, SDL_SCANCODE_END, 0, 0, 79, true, false},
    {"pgdn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 0, 81, true, false},
    {"ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 0, 82, true, false},
    {"del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 0, 83, true, false},
    {"ctrl_a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 1, -1, true, false},
    {"ctrl_z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, 26, -1, true, false},
    {"alt_q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, 0, 16, true, false},
    {"alt_a", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, 0, 30, true, false},
    {"alt_m", SDLK_m, SDL_SCANCODE_M, KMOD_RALT, 0, 50, true, false},
    {"alt_z", SDLK_z, SDL_SCANCODE_Z, KMOD_LALT, 0, 44, true, false},
    {"alt_1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, 0, 120, true, false},
    {"alt_0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, 0, 129, true, false},
    {"alt_enter_toggles", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, -1, -1, true, true},
    {"f11_toggles", SDLK_F11, SDL_SCANCODE_F11, 0, -1, -1, true, true},
    // Num Lock off: the keypad is the navigation block.
    {"kp8_nav", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, 0, 72, true, false},
    {"kp4_nav", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, 0, 75, true, false},
    {"kp6_nav", SDLK_KP_6, SDL_SCANCODE_KP_6, 0, 0, 77, true, false},
    {"kp2_nav", SDLK_KP_2, SDL_SCANCODE_KP_2, 0, 0, 80, true, false},
    {"kp7_nav", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, 0, 71, true, false},
    {"kp9_nav", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, 0, 73, true, false},
    {"kp1_nav", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 0, 79, true, false},
    {"kp3_nav", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, 0, 81, true, false},
    {"kp0_nav", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 0, 82, true, false},
    {"kpdot_nav", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 0, 83, true, false},
    {"kp5_nav_nothing", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, -1, -1, true, false},
    // Num Lock on: the digit comes from the text event.
    {"kp8_numlock", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, -1, -1, false, false},
    // Printable keys are typed by their text event, Shift and Caps Lock included.
    {"letter", SDLK_h, SDL_SCANCODE_H, 0, -1, -1, false, false},
    {"shift_letter", SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT, -1, -1, false, false},
    {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, -1, -1, false, false},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, -1, -1, false, false},
    {"shift_alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1, -1, false, false},
};

class KeyDownTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDownTable, GivesTheConsoleKeystroke) {
    const Case& c = GetParam();
    const auto d = map_key_down(c.sym, c.sc, c.mod);
    EXPECT_EQ(d.handled, c.handled);
    EXPECT_EQ(d.toggle_fullscreen, c.toggle);
    if (c.code < 0) {
        EXPECT_FALSE(d.key.has_value());
    } else {
        ASSERT_TRUE(d.key.has_value());
        EXPECT_EQ(d.key->code, c.code);
        EXPECT_EQ(d.key->scan, c.scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDownTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextChar, PrintableAsciiAsTypedAndNothingElse) {
    for (int c = 0; c < 256; ++c) {
        const auto k = map_text_char(static_cast<unsigned char>(c));
        if (c >= 32 && c <= 126) {
            ASSERT_TRUE(k.has_value()) << c;
            EXPECT_EQ(k->code, c);
            EXPECT_EQ(k->scan, -1);
        } else {
            EXPECT_FALSE(k.has_value()) << c;
        }
    }
}

}  // namespace
