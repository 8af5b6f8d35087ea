// The one key table's rows as the page names them: KeyboardEvent.code and the modifiers, with
// the character a letter or digit key types.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/backends/web/web_keys.h"
#include "tests/keys/key_rows.h"

namespace {

using namespace keyrows;

// What the key types without modifiers, as KeyboardEvent.key gives it (0: not a character).
int typed(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key") return code[3] - 'A' + 'a';
    if (code.size() == 6 && code.substr(0, 5) == "Digit") return code[5];
    return 0;
}

TEST(KeyTable, ThePageNamesEachKey) {
    for (const Row& r : kRows) {
        if (!r.page) continue;
        int mods = 0;
        if (r.mods & kAlt) mods |= plat::web::kAlt;
        if (r.mods & kCtrl) mods |= plat::web::kCtrl;
        if (r.mods & kShift) mods |= plat::web::kShift;
        if (r.mods & kNumLock) mods |= plat::web::kNumLock;
        const plat::web::PageKey k = plat::web::map_page_key(r.page, mods, typed(r.page));
        expect_press(r, k.full_screen, k.key);
    }
}

}  // namespace
