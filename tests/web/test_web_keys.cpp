// The page's key presses by KeyboardEvent.code, as the console's key codes.
#include <gtest/gtest.h>

#include "platform/backends/web/web_keys.h"
#include "tests/support/test_case.h"

using namespace plat::web;

namespace {

struct Case : wbt::NamedCase {
    const char* code;
    int mods;
    // The character the press would type, 0 for none. It counts only where the modifiers let it:
    // 'c' with Ctrl gives 3, and 'r' with Meta gives nothing.
    int ch;
    // Code 0 marks an extended keystroke, whose meaning is then in scan: F1 is 0 with 59.
    int key;   // -1: no keystroke
    int scan;  // -1: not extended
    bool full_screen;
};

// What the page adds to the one key table's rows (tests/keys): keys by their place, the
// character typed when the table gives nothing, the browser's shortcuts left alone.
const Case kCases[] = {
    // The letter's place, not the layout's letter: KeyQ types 'a' on AZERTY, Alt+KeyQ is 16.
    {"typed_letter", "KeyQ", 0, 'a', 'a', -1, false},
    {"alt_letter_by_place", "KeyQ", kAlt, 'a', 0, 16, false},
    {"ctrl_letter_by_place", "KeyQ", kCtrl, 'a', 17, -1, false},
    {"keypad_digit_with_num_lock", "Numpad8", kNumLock, '8', '8', -1, false},
    {"keypad_centre_nothing", "Numpad5", 0, 0, -1, -1, false},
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
    // A row with key -1 checks only that no keystroke came; its scan is not compared.
    if (c.key < 0) {
        EXPECT_FALSE(k.key.has_value());
    } else {
        // ASSERT leaves the test here, since reading an empty optional below would be undefined.
        ASSERT_TRUE(k.key.has_value());
        EXPECT_EQ(k.key->code, c.key);
        EXPECT_EQ(k.key->scan, c.scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, PageKeys, ::testing::ValuesIn(kCases), wbt::case_name);

}  // namespace
