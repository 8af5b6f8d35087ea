/*
 * Turns a browser key code into a keystroke in two stages. The code string is first parsed into a
 * key and index, the modifier bits are added, and the shared table decides. Only a press the table
 * leaves unhandled falls back to the character it types. No state is kept between calls.
 */
#include "platform/backends/web/web_keys.h"

#include "platform/input/key_table.h"

namespace plat::web {
namespace {

using keys::Key;

struct Named {
    std::string_view code;
    Key key;
};

constexpr Named kNamed[] = {
    {"Enter", Key::enter},
    {"NumpadEnter", Key::kp_enter},
    {"Escape", Key::escape},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"Insert", Key::insert},
    {"Delete", Key::del},
    {"NumpadDecimal", Key::kp_period},
};

// code as prefix and a number from lo to hi ("F11", "Digit0", "Numpad7"); -1 when not.
int numbered(std::string_view code, std::string_view prefix, int lo, int hi) {
    // One or two characters must follow the prefix, so a bare "F" fails and the sum below cannot
    // pass 99.
    if (code.size() <= prefix.size() || code.size() > prefix.size() + 2 ||
        code.substr(0, prefix.size()) != prefix)
        return -1;
    int n = 0;
    for (char c : code.substr(prefix.size())) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    // "F12" gives 1, then 1 * 10 + 2 = 12; "F13" is out of range and gives -1.
    return n >= lo && n <= hi ? n : -1;
}

keys::Press press_of(std::string_view code) {
    keys::Press p;
    for (const Named& n : kNamed)
        if (code == n.code) p.key = n.key;
    if (p.key != Key::other) return p;
    // The tests are >= 0 because 0 is a real result, as for "Digit0".
    if (int n = numbered(code, "F", 1, 12); n >= 0) {
        p.key = Key::function;
        p.index = n;
    } else if (int d = numbered(code, "Digit", 0, 9); d >= 0) {
        p.key = Key::digit;
        p.index = d;
    } else if (int k = numbered(code, "Numpad", 0, 9); k >= 0) {
        p.key = Key::keypad;
        p.index = k;
    } else if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        p.key = Key::letter;
        // Counted from A, so "KeyC" gives 2.
        p.index = code[3] - 'A';
    }
    return p;
}

}  // namespace

PageKey map_page_key(std::string_view code, int mods, int ch) {
    keys::Press p = press_of(code);
    p.alt = (mods & kAlt) != 0;
    p.ctrl = (mods & kCtrl) != 0;
    p.shift = (mods & kShift) != 0;
    p.num_lock = (mods & kNumLock) != 0;
    // Meta is not passed to the table; it matters only to the text fallback below.
    const keys::KeyDown d = keys::map_key_down(p);
    if (d.toggle_fullscreen) return {true, std::nullopt};
    // A handled press stops here even when it carries no key, so its character is not typed as
    // well.
    if (d.handled) return {false, d.key};
    // What the table leaves to text: the character the press types, unless Ctrl, Alt or Meta
    // make it a shortcut of the browser's.
    if ((mods & (kAlt | kCtrl | kMeta)) != 0 || ch <= 0 || ch > 255) return {};
    return {false, keys::map_text_char(static_cast<unsigned char>(ch))};
}

}  // namespace plat::web
