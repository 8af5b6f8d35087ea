#include "platform/input/key_table.h"

#include <cstdint>

namespace plat::keys {
namespace {

// PC scan codes (set 1) of the letters a..z, for Alt+letter.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The keypad's navigation layer (Num Lock off), by digit; 0: the BIOS gives nothing for the
// centre key.
constexpr std::uint8_t kKeypadNav[10] = {82, 79, 80, 81, 75, 0, 77, 71, 72, 73};

KeyDown ext(std::uint8_t scan) {
    return {true, false, Keystroke::extended(scan)};
}
KeyDown chr(std::uint8_t c) {
    return {true, false, Keystroke::ch(c)};
}

}  // namespace

KeyDown map_key_down(const Press& p) {
    const int i = p.index;
    if ((p.key == Key::function && i == 11) ||
        (p.alt && (p.key == Key::enter || p.key == Key::kp_enter))) {
        return {true, true, std::nullopt};
    }
    if (p.key == Key::function && i >= 1 && i <= 10) {
        const int base = p.alt ? 104 : p.ctrl ? 94 : p.shift ? 84 : 59;
        return ext(static_cast<std::uint8_t>(base + i - 1));
    }
    if (p.key == Key::keypad || p.key == Key::kp_period) {
        if (p.num_lock) return {};  // the digit comes as text
        const std::uint8_t nav = p.key == Key::kp_period ? 83 : kKeypadNav[i % 10];
        if (nav == 0) return {true, false, std::nullopt};
        return ext(nav);
    }
    switch (p.key) {
        case Key::enter:
        case Key::kp_enter:
            return chr(13);
        case Key::escape:
            return chr(27);
        case Key::backspace:
            return chr(8);
        case Key::tab:
            return p.shift ? ext(15) : chr(9);
        case Key::up:
            return ext(72);
        case Key::down:
            return ext(80);
        case Key::left:
            return ext(75);
        case Key::right:
            return ext(77);
        case Key::home:
            return ext(71);
        case Key::end:
            return ext(79);
        case Key::page_up:
            return ext(73);
        case Key::page_down:
            return ext(81);
        case Key::insert:
            return ext(82);
        case Key::del:
            return ext(83);
        default:
            break;
    }
    if (p.key == Key::letter && i >= 0 && i < 26) {
        if (p.alt) return ext(kLetterScan[i]);
        if (p.ctrl) return chr(static_cast<std::uint8_t>(i + 1));
    }
    if (p.key == Key::digit && p.alt && i >= 0 && i <= 9) {
        // Alt+1 .. Alt+9 give 120 .. 128, Alt+0 gives 129.
        return ext(static_cast<std::uint8_t>(i == 0 ? 129 : 119 + i));
    }
    return {};
}

std::optional<Keystroke> map_text_char(unsigned char c) {
    if (c >= 32 && c < 127) return Keystroke::ch(c);
    return std::nullopt;
}

}  // namespace plat::keys
