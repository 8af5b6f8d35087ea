/*
 * Turns keys already parsed by libtermkey into the backend's KeyActions. KeyDecoder::decode is the
 * entry for a stream of keys: it first deals with the Linux console's two-part function keys, then
 * hands the rest to translate_key, which branches on the key's type. Editing and function keys,
 * and letters or digits with modifiers, go through the shared key table, while plain characters
 * become keystrokes directly or through the text mapping. A key with no meaning here yields a
 * default KeyAction. The only state is the decoder's flag, so keys must reach one decoder in the
 * order they were read.
 */
#include "platform/backends/terminal/terminal_keys.h"

#include <cstddef>

#include "platform/input/key_table.h"

namespace plat::term {
namespace {

using keys::Key;

KeyAction key(std::uint8_t c) {
    return {KeyAction::key, Keystroke::ch(c)};
}
// Overwrites the modifier flags of p with those in mods, so a caller passes modifiers through mods
// alone. A press for which the table has no keystroke gives the default action.
KeyAction from_table(keys::Press p, int mods) {
    p.alt = (mods & TERMKEY_KEYMOD_ALT) != 0;
    p.ctrl = (mods & TERMKEY_KEYMOD_CTRL) != 0;
    p.shift = (mods & TERMKEY_KEYMOD_SHIFT) != 0;
    const auto k = keys::keystroke(p);
    return k ? KeyAction{KeyAction::key, *k} : KeyAction{};
}
KeyAction from_table(Key k, int mods) {
    return from_table(keys::Press{k}, mods);
}

// The order of the tests matters: Ctrl+L would otherwise be taken as a letter. Letters lose their
// case through the 0x20 bit, so both 'C' and 'c' become letter index 2.
KeyAction from_unicode(long cp, int mods) {
    const bool ctrl = (mods & TERMKEY_KEYMOD_CTRL) != 0;
    // Ctrl+L asks for a whole redraw. (Ctrl+C and Ctrl+Z are the terminal's interrupt and
    // suspend characters, told by InputGuard from the terminal's modes.)
    if (ctrl && (cp == 'l' || cp == 'L')) return {KeyAction::redraw, {}};
    // Letters with Ctrl or Alt (Alt+key arrives as ESC and the key), and digits with Alt, are
    // the table's.
    if ((ctrl || (mods & TERMKEY_KEYMOD_ALT)) &&
        ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')))
        return from_table(keys::Press{Key::letter, static_cast<int>((cp | 0x20) - 'a')}, mods);
    if (ctrl) {
        // Ctrl+@ .. Ctrl+_ give the control codes 0..31.
        if (cp >= '@' && cp <= '_') return key(static_cast<std::uint8_t>(cp & 0x1f));
        if (cp == ' ') return key(0x20);
        return {};
    }
    if ((mods & TERMKEY_KEYMOD_ALT) && cp >= '0' && cp <= '9')
        return from_table(keys::Press{Key::digit, static_cast<int>(cp - '0')}, mods);
    // Anything else typed, with Alt or not: the character as typed.
    if (const auto k =
            keys::map_text_char(cp >= 0 && cp < 0x80 ? static_cast<unsigned char>(cp) : 0))
        return {KeyAction::key, *k};
    // Code points from 0x80 up were looked up as 0, since narrowing would turn U+0141 into 0x41,
    // an 'A'.
    return {};
}

KeyAction from_keysym(TermKeySym sym, int mods) {
    switch (sym) {
        case TERMKEY_SYM_BACKSPACE:
        case TERMKEY_SYM_DEL:
            return from_table(Key::backspace, mods);
        case TERMKEY_SYM_TAB:
            return from_table(Key::tab, mods);
        case TERMKEY_SYM_ENTER:
            return from_table(Key::enter, mods);
        case TERMKEY_SYM_ESCAPE:
            return from_table(Key::escape, mods);
        case TERMKEY_SYM_SPACE:
            return key(' ');
        case TERMKEY_SYM_UP:
            return from_table(Key::up, mods);
        case TERMKEY_SYM_DOWN:
            return from_table(Key::down, mods);
        case TERMKEY_SYM_LEFT:
            return from_table(Key::left, mods);
        case TERMKEY_SYM_RIGHT:
            return from_table(Key::right, mods);
        case TERMKEY_SYM_HOME:
        case TERMKEY_SYM_FIND:
            return from_table(Key::home, mods);  // ESC [ 1 ~ on the editing keypad
        case TERMKEY_SYM_END:
        case TERMKEY_SYM_SELECT:
            return from_table(Key::end, mods);  // ESC [ 4 ~
        case TERMKEY_SYM_PAGEUP:
            return from_table(Key::page_up, mods);
        case TERMKEY_SYM_PAGEDOWN:
            return from_table(Key::page_down, mods);
        case TERMKEY_SYM_INSERT:
            return from_table(Key::insert, mods);
        case TERMKEY_SYM_DELETE:
            return from_table(Key::del, mods);
        case TERMKEY_SYM_KPENTER:
            return from_table(Key::kp_enter, mods);
        // The keypad in application mode: the characters its keys show.
        case TERMKEY_SYM_KPPLUS:
            return key('+');
        case TERMKEY_SYM_KPMINUS:
            return key('-');
        case TERMKEY_SYM_KPMULT:
            return key('*');
        case TERMKEY_SYM_KPDIV:
            return key('/');
        case TERMKEY_SYM_KPCOMMA:
            return key(',');
        case TERMKEY_SYM_KPPERIOD:
            return key('.');
        case TERMKEY_SYM_KPEQUALS:
            return key('=');
        default:
            // Relies on the keypad digits being consecutive in libtermkey's enum: KP7 gives '0' +
            // 7.
            if (sym >= TERMKEY_SYM_KP0 && sym <= TERMKEY_SYM_KP9)
                return key(static_cast<std::uint8_t>('0' + (sym - TERMKEY_SYM_KP0)));
            return {};
    }
}

KeyAction from_function(int n, int mods) {
    // Terminals of the xterm kind number the modified keys on: Shift+F1 is F13, Ctrl+F1 F25,
    // Ctrl+Shift+F1 F37, Alt+F1 F49.
    if (n < 1 || n > 60) return {};
    constexpr int kGroupMods[5] = {0, TERMKEY_KEYMOD_SHIFT, TERMKEY_KEYMOD_CTRL,
                                   TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_SHIFT, TERMKEY_KEYMOD_ALT};
    // Twelve keys to a group: n = 26 gives group 2 and key 2, so Ctrl+F2. The limit of 60 above
    // keeps the group within the five entries.
    const int group = (n - 1) / 12;
    return from_table(keys::Press{Key::function, (n - 1) % 12 + 1}, mods | kGroupMods[group]);
}

}  // namespace

// The key's code is a union, so its type decides which member may be read.
KeyAction translate_key(const TermKeyKey& k) {
    switch (k.type) {
        case TERMKEY_TYPE_UNICODE:
            return from_unicode(k.code.codepoint, k.modifiers);
        case TERMKEY_TYPE_KEYSYM:
            return from_keysym(k.code.sym, k.modifiers);
        case TERMKEY_TYPE_FUNCTION:
            return from_function(k.code.number, k.modifiers);
        default:
            return {};
    }
}

KeyAction KeyDecoder::decode(TermKey* tk, const TermKeyKey& k) {
    if (linux_fkey_) {
        // Cleared before the test, so the flag affects just the one key after ESC [ [. 'A' then
        // gives F1 and 'E' F5; another key is decoded as usual.
        linux_fkey_ = false;
        if (k.type == TERMKEY_TYPE_UNICODE && k.modifiers == 0 && k.code.codepoint >= 'A' &&
            k.code.codepoint <= 'E')
            return from_table(
                keys::Press{Key::function, static_cast<int>(k.code.codepoint - 'A' + 1)}, 0);
    }
    if (k.type == TERMKEY_TYPE_UNKNOWN_CSI) {
        long args[16];
        // In: the room in args; out: how many parameters were found.
        std::size_t nargs = 16;
        unsigned long cmd = 0;
        if (termkey_interpret_csi(tk, &k, args, &nargs, &cmd) == TERMKEY_RES_KEY && cmd == '[' &&
            nargs == 0)
            linux_fkey_ = true;
        return {};
    }
    return translate_key(k);
}

int termkey_flags(bool utf8) {
    return TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP |
           (utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW);
}

void configure_termkey(TermKey* tk, int wait_ms) {
    termkey_set_canonflags(tk, termkey_get_canonflags(tk) | TERMKEY_CANON_DELBS);
    termkey_set_waittime(tk, wait_ms);
}

}  // namespace plat::term
