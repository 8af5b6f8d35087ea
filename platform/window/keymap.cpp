/*
 * Turns an SDL key press into the shared key table's terms. map_key_down fills one keys::Press:
 * keypad_key tries the scancode first, named_key tries the keycode when that finds nothing, then
 * the modifier bits are added and keys::map_key_down gives the result. No state is kept between
 * calls.
 */
#include "platform/window/keymap.h"

namespace plat::window {
namespace {

using keys::Key;

// The keypad by scancode (its keycodes change with Num Lock); Key::other when not on it.
Key keypad_key(SDL_Scancode sc, int& index) {
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        index = 1 + static_cast<int>(sc - SDL_SCANCODE_KP_1);
        return Key::keypad;
    }
    // SDL numbers keypad 0 after keypad 9, so the range above misses it; index is left as the
    // caller had it.
    if (sc == SDL_SCANCODE_KP_0) return Key::keypad;
    if (sc == SDL_SCANCODE_KP_PERIOD) return Key::kp_period;
    return Key::other;
}

Key named_key(SDL_Keycode sym, int& index) {
    switch (sym) {
        case SDLK_RETURN:
            return Key::enter;
        case SDLK_KP_ENTER:
            return Key::kp_enter;
        case SDLK_ESCAPE:
            return Key::escape;
        case SDLK_BACKSPACE:
            return Key::backspace;
        case SDLK_TAB:
            return Key::tab;
        case SDLK_UP:
            return Key::up;
        case SDLK_DOWN:
            return Key::down;
        case SDLK_LEFT:
            return Key::left;
        case SDLK_RIGHT:
            return Key::right;
        case SDLK_HOME:
            return Key::home;
        case SDLK_END:
            return Key::end;
        case SDLK_PAGEUP:
            return Key::page_up;
        case SDLK_PAGEDOWN:
            return Key::page_down;
        case SDLK_INSERT:
            return Key::insert;
        case SDLK_DELETE:
            return Key::del;
        default:
            break;
    }
    // SDL's keycodes run on without a gap from F1 to F12, so F5 gives index 5.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        index = 1 + static_cast<int>(sym - SDLK_F1);
        return Key::function;
    }
    // Letters count from 0: SDLK_c gives 2. Shift does not matter here, as it travels in the
    // press's own flag.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        index = static_cast<int>(sym - SDLK_a);
        return Key::letter;
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        index = static_cast<int>(sym - SDLK_0);
        return Key::digit;
    }
    return Key::other;
}

}  // namespace

KeyDown map_key_down(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod) {
    keys::Press p;
    p.key = keypad_key(sc, p.index);
    // Keypad Enter is not among keypad_key's scancodes, so it is found here.
    if (p.key == Key::other) p.key = named_key(sym, p.index);
    p.alt = (mod & KMOD_ALT) != 0;
    p.ctrl = (mod & KMOD_CTRL) != 0;
    p.shift = (mod & KMOD_SHIFT) != 0;
    p.num_lock = (mod & KMOD_NUM) != 0;
    return keys::map_key_down(p);
}

}  // namespace plat::window
