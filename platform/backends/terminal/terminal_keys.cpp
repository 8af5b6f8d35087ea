#include "platform/backends/terminal/terminal_keys.h"

#include <cstddef>

namespace plat::term {
namespace {

KeyAction key(std::uint8_t c) {
    return {KeyAction::key, Keystroke::ch(c)};
}
KeyAction extended(std::uint8_t scan) {
    return {KeyAction::key, Keystroke::extended(scan)};
}

KeyAction from_unicode(long cp, int mods) {
    if (mods & TERMKEY_KEYMOD_CTRL) {
        if (cp == 'c' || cp == 'C') return {KeyAction::stop, {}};
        if (cp == 'l' || cp == 'L') return {KeyAction::redraw, {}};
        if (cp == 'z' || cp == 'Z') return {KeyAction::suspend, {}};
        if (cp >= 'a' && cp <= 'z') return key(static_cast<std::uint8_t>(cp - 'a' + 1));
        // Ctrl+@ .. Ctrl+_ (Ctrl+A..Z included) give the control codes 0..31.
        if (cp >= '@' && cp <= '_') return key(static_cast<std::uint8_t>(cp & 0x1f));
        if (cp == ' ') return key(0x20);
        return {};
    }
    // Alt+key arrives as ESC and the key: the key as typed.
    if (cp >= 0x20 && cp < 0x7f) return key(static_cast<std::uint8_t>(cp));
    return {};
}

KeyAction from_keysym(TermKeySym sym, int mods) {
    switch (sym) {
        case TERMKEY_SYM_BACKSPACE:
        case TERMKEY_SYM_DEL:
            return key(8);
        case TERMKEY_SYM_TAB:
            return (mods & TERMKEY_KEYMOD_SHIFT) ? extended(15) : key(9);
        case TERMKEY_SYM_ENTER:
            return key(13);
        case TERMKEY_SYM_ESCAPE:
            return key(27);
        case TERMKEY_SYM_SPACE:
            return key(' ');
        case TERMKEY_SYM_UP:
            return extended(72);
        case TERMKEY_SYM_DOWN:
            return extended(80);
        case TERMKEY_SYM_LEFT:
            return extended(75);
        case TERMKEY_SYM_RIGHT:
            return extended(77);
        case TERMKEY_SYM_HOME:
        case TERMKEY_SYM_FIND:
            return extended(71);  // ESC [ 1 ~ on the editing keypad
        case TERMKEY_SYM_END:
        case TERMKEY_SYM_SELECT:
            return extended(79);  // ESC [ 4 ~
        case TERMKEY_SYM_PAGEUP:
            return extended(73);
        case TERMKEY_SYM_PAGEDOWN:
            return extended(81);
        case TERMKEY_SYM_INSERT:
            return extended(82);
        case TERMKEY_SYM_DELETE:
            return extended(83);
        case TERMKEY_SYM_SUSPEND:
            return {KeyAction::suspend, {}};  // Ctrl+Z, where terminfo names it
        case TERMKEY_SYM_KPENTER:
            return key(13);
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
            if (sym >= TERMKEY_SYM_KP0 && sym <= TERMKEY_SYM_KP9)
                return key(static_cast<std::uint8_t>('0' + (sym - TERMKEY_SYM_KP0)));
            return {};
    }
}

KeyAction from_function(int n, int mods) {
    if (n >= 1 && n <= 10) {
        // The BIOS scan codes: F1..F10 59..68, with Shift 84..93, Ctrl 94..103, Alt 104..113.
        int base = 58;
        if (mods & TERMKEY_KEYMOD_SHIFT) base = 83;
        if (mods & TERMKEY_KEYMOD_CTRL) base = 93;
        if (mods & TERMKEY_KEYMOD_ALT) base = 103;
        return extended(static_cast<std::uint8_t>(base + n));
    }
    if (n == 11) return extended(133);
    if (n == 12) return extended(134);
    // Terminals of the xterm kind number the modified keys on: Shift+F1 is F13, Ctrl+F1 F25,
    // Alt+F1 F49.
    if (n >= 13 && n <= 22) return extended(static_cast<std::uint8_t>(84 + n - 13));
    if (n >= 25 && n <= 34) return extended(static_cast<std::uint8_t>(94 + n - 25));
    if (n >= 49 && n <= 58) return extended(static_cast<std::uint8_t>(104 + n - 49));
    return {};
}

}  // namespace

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
        linux_fkey_ = false;
        if (k.type == TERMKEY_TYPE_UNICODE && k.modifiers == 0 && k.code.codepoint >= 'A' &&
            k.code.codepoint <= 'E')
            return extended(static_cast<std::uint8_t>(59 + (k.code.codepoint - 'A')));
    }
    if (k.type == TERMKEY_TYPE_UNKNOWN_CSI) {
        long args[16];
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
