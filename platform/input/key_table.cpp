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

struct Named {
    const char* name;
    Press press;
};

// The key scripts' names, in the order the accepted list gives them.
const Named kNames[] = {
    {"ENTER", {Key::enter}},    {"ESC", {Key::escape}},
    {"TAB", {Key::tab}},        {"BACKSPACE", {Key::backspace}},
    {"UP", {Key::up}},          {"DOWN", {Key::down}},
    {"LEFT", {Key::left}},      {"RIGHT", {Key::right}},
    {"HOME", {Key::home}},      {"END", {Key::end}},
    {"PGUP", {Key::page_up}},   {"PGDN", {Key::page_down}},
    {"INS", {Key::insert}},     {"DEL", {Key::del}},
    {"F1", {Key::function, 1}}, {"F2", {Key::function, 2}},
    {"F3", {Key::function, 3}}, {"F4", {Key::function, 4}},
    {"F5", {Key::function, 5}}, {"F6", {Key::function, 6}},
    {"F7", {Key::function, 7}}, {"F8", {Key::function, 8}},
    {"F9", {Key::function, 9}}, {"F10", {Key::function, 10}},
};

Keystroke ext(int scan) {
    return Keystroke::extended(static_cast<std::uint8_t>(scan));
}
Keystroke chr(int c) {
    return Keystroke::ch(static_cast<std::uint8_t>(c));
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<Keystroke> keystroke(const Press& p) {
    const int i = p.index;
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
        case Key::function:
            // F1..F10: 59.., Shift 84.., Ctrl 94.., Alt 104..; F11 and F12: 133 and 134,
            // Shift 135 and 136, Ctrl 137 and 138, Alt 139 and 140.
            if (i >= 1 && i <= 10)
                return ext((p.alt ? 104 : p.ctrl ? 94 : p.shift ? 84 : 59) + i - 1);
            if (i == 11 || i == 12)
                return ext((p.alt ? 139 : p.ctrl ? 137 : p.shift ? 135 : 133) + i - 11);
            return std::nullopt;
        case Key::letter:
            if (i < 0 || i >= 26) return std::nullopt;
            if (p.alt) return ext(kLetterScan[i]);
            if (p.ctrl) return chr(i + 1);
            return std::nullopt;  // typed as text
        case Key::digit:
            // Alt+1 .. Alt+9 give 120 .. 128, Alt+0 gives 129; without Alt, typed as text.
            if (p.alt && i >= 0 && i <= 9) return ext(i == 0 ? 129 : 119 + i);
            return std::nullopt;
        case Key::keypad:
        case Key::kp_period:
            if (p.num_lock) return std::nullopt;  // the digit comes as text
            if (p.key == Key::kp_period) return ext(83);
            if (i < 0 || i > 9 || kKeypadNav[i] == 0) return std::nullopt;
            return ext(kKeypadNav[i]);
        case Key::other:
            break;
    }
    return std::nullopt;
}

Keystroke plain(Key key, int index) {
    return keystroke(Press{key, index}).value_or(Keystroke::ch(0));
}

KeyDown map_key_down(const Press& p) {
    if ((p.key == Key::function && p.index == 11) ||
        (p.alt && (p.key == Key::enter || p.key == Key::kp_enter))) {
        return {true, true, std::nullopt};
    }
    if (const auto k = keystroke(p)) return {true, false, k};
    // The keypad's centre key without Num Lock is taken and gives nothing.
    if (p.key == Key::keypad && !p.num_lock) return {true, false, std::nullopt};
    return {};
}

std::optional<Keystroke> map_text_char(unsigned char c) {
    if (c >= 32 && c < 127) return Keystroke::ch(c);
    return std::nullopt;
}

std::optional<Keystroke> named(std::string_view name) {
    for (const Named& n : kNames) {
        const std::string_view want = n.name;
        if (want.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < want.size() && same; ++i) same = upper(name[i]) == want[i];
        if (same) return keystroke(n.press);
    }
    return std::nullopt;
}

const char* name_of(Keystroke k) {
    for (const Named& n : kNames) {
        const Keystroke m = *keystroke(n.press);
        if (m.code == k.code && m.scan == k.scan) return n.name;
    }
    return nullptr;
}

}  // namespace plat::keys
