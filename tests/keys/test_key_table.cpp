// The one key table against every naming of its keys: the key scripts' names, what a recording
// writes for each keystroke, and the gamepads' buttons. The window's, the terminal's and the
// page's namings are checked in the files beside this one that their backends' builds add.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/gamepad_keys.h"
#include "platform/input/key_table.h"
#include "platform/input/script.h"
#include "tests/keys/key_rows.h"

namespace {

using keyrows::codes;
using keyrows::kRows;
using keyrows::Row;

// The codes getch returns for every keystroke of a script.
std::vector<int> script_codes(const std::string& text) {
    plat::Script s;
    plat::ScriptError err;
    EXPECT_TRUE(plat::parse_script(text, s, err)) << text << ": " << err.message;
    std::vector<int> out;
    for (const auto& e : s.events)
        e.each_keystroke([&](plat::Keystroke k) {
            for (int c : codes(k)) out.push_back(c);
        });
    return out;
}

plat::Keystroke keystroke(const Row& r) {
    return r.scan >= 0 ? plat::Keystroke::extended(static_cast<std::uint8_t>(r.scan))
                       : plat::Keystroke::ch(static_cast<std::uint8_t>(r.code));
}

TEST(KeyTable, ScriptNamesTypeTheirKeys) {
    for (const Row& r : kRows) {
        if (!r.script) continue;
        EXPECT_EQ(script_codes(r.script), codes(r)) << r.what;
        // Any case.
        std::string lower(r.script);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(script_codes(lower), codes(r)) << r.what;
    }
}

// Every name the table gives the lists (--help, the script error, the docs) has its row here.
TEST(KeyTable, EveryListedNameHasItsRow) {
    for (const plat::keys::ScriptName& n : plat::keys::script_names()) {
        const Row* row = nullptr;
        for (const Row& r : kRows)
            if (r.script && std::string(r.script) == n.name) row = &r;
        ASSERT_NE(row, nullptr) << n.name;
        EXPECT_EQ(codes(n.keystroke), codes(*row)) << n.name;
    }
}

// A recording writes each keystroke as one token that types that one keystroke, so that it takes
// one place of the keyboard buffer: the key's name where it has one, else text:, code: or scan:
// (Alt with a letter as scan:N, never the letter).
TEST(KeyTable, RecordingsWriteOneTokenThatTypesTheSameKeystroke) {
    for (const Row& r : kRows) {
        const std::string token = plat::keystroke_token(keystroke(r));
        EXPECT_EQ(token.find_first_of(" ,"), std::string::npos) << r.what << ": " << token;
        plat::Script s;
        plat::ScriptError err;
        ASSERT_TRUE(plat::parse_script(token, s, err)) << token << ": " << err.message;
        ASSERT_EQ(s.events.size(), 1u) << r.what << " recorded as " << token;
        int keystrokes = 0;
        s.events[0].each_keystroke([&](plat::Keystroke) { ++keystrokes; });
        EXPECT_EQ(keystrokes, 1) << r.what << " recorded as " << token;
        EXPECT_EQ(script_codes(token), codes(r)) << r.what << " recorded as " << token;
        if (r.script) {
            EXPECT_EQ(token, r.script) << r.what;
        }
    }
}

TEST(KeyTable, GamepadButtonsTypeTheirKeys) {
    for (const Row& r : kRows) {
        if (r.pad == keyrows::Pad::count) continue;
        std::vector<int> typed;
        plat::PadKeys pads([&](plat::Keystroke k) {
            for (int c : codes(k)) typed.push_back(c);
        });
        pads.button(0, 0, r.pad, true);
        EXPECT_EQ(typed, codes(r)) << r.what;
    }
}

}  // namespace
