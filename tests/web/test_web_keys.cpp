// The page's key presses by KeyboardEvent.code, as the console's key codes.
#include <gtest/gtest.h>

#include "platform/backends/web/web_keys.h"

using namespace plat::web;

namespace {

struct Case {
    const char* name;
    const char* code;
    int mods;
    int ch;
    int key;   // -1: no keystroke
    int scan;  // -1: not extended
    bool full_screen;
};

const Case kCases[] = {
    {"enter", "Enter", 0, 0, 13, -1, false},
    {"keypad_enter", "NumpadEnter", kNumLock, 0, 13, -1, false},
    {"esc", "Escape", 0, 0, 27, -1, false},
    {"f1", "F1", 0, 0, 0, 59, false},
    {"f10", "F10", 0, 0, 0, 68, false},
    {"shift_f2", "F2", kShift, 0, 0, 85, false},
    {"f12_nothing", "F12", 0, 0, -1, -1, false},
    {"f11_full_screen", "F11", 0, 0, -1, -1, true},
    {"alt_enter_full_screen", "Enter", kAlt, 0, -1, -1, true},
    {"arrows", "ArrowLeft", 0, 0, 0, 75, false},
    {"page_down", "PageDown", 0, 0, 0, 81, false},
    // The letter's place, not the layout's letter: KeyQ types 'a' on AZERTY, Alt+KeyQ is 16.
    {"typed_letter", "KeyQ", 0, 'a', 'a', -1, false},
    {"alt_letter_by_place", "KeyQ", kAlt, 'a', 0, 16, false},
    {"ctrl_letter", "KeyC", kCtrl, 'c', 3, -1, false},
    {"alt_digit", "Digit0", kAlt, '0', 0, 129, false},
    {"keypad_nav_without_num_lock", "Numpad8", 0, 0, 0, 72, false},
    {"keypad_digit_with_num_lock", "Numpad8", kNumLock, '8', '8', -1, false},
    {"keypad_centre_nothing", "Numpad5", 0, 0, -1, -1, false},
    {"keypad_delete", "NumpadDecimal", 0, 0, 0, 83, false},
    {"shifted_symbol", "Semicolon", kShift, ':', ':', -1, false},
    {"space", "Space", 0, ' ', ' ', -1, false},
    {"meta_shortcut_types_nothing", "KeyR", kMeta, 'r', -1, -1, false},
    {"dead_or_unnamed_key", "IntlBackslash", 0, 0, -1, -1, false},
    {"non_ascii_character", "KeyE", 0, 0xE9, -1, -1, false},
    {"not_a_number", "Fx", 0, 0, -1, -1, false},
    {"f_out_of_range", "F13", 0, 0, -1, -1, false},
};

class PageKeys : public ::testing::TestWithParam<Case> {};

TEST_P(PageKeys, GiveTheConsoleKeystroke) {
    const Case& c = GetParam();
    const PageKey k = map_page_key(c.code, c.mods, c.ch);
    EXPECT_EQ(k.full_screen, c.full_screen);
    if (c.key < 0) {
        EXPECT_FALSE(k.key.has_value());
    } else {
        ASSERT_TRUE(k.key.has_value());
        EXPECT_EQ(k.key->code, c.key);
        EXPECT_EQ(k.key->scan, c.scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, PageKeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
