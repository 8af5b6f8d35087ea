#include "platform/window/keymap.h"

namespace plat::window {
namespace {

// PC scan codes (set 1) of the letters a..z, for Alt+letter.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

KeyDown ext(std::uint8_t scan) {
    return {true, false, Keystroke::extended(scan)};
}
KeyDown chr(std::uint8_t c) {
    return {true, false, Keystroke::ch(c)};
}

// The keypad's navigation layer (Num Lock off), by scancode; 0: no keystroke.
std::optional<std::uint8_t> keypad_nav(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_KP_7:
            return 71;
        case SDL_SCANCODE_KP_8:
            return 72;
        case SDL_SCANCODE_KP_9:
            return 73;
        case SDL_SCANCODE_KP_4:
            return 75;
        case SDL_SCANCODE_KP_5:
            return 0;  // the BIOS gives nothing for the centre key
        case SDL_SCANCODE_KP_6:
            return 77;
        case SDL_SCANCODE_KP_1:
            return 79;
        case SDL_SCANCODE_KP_2:
            return 80;
        case SDL_SCANCODE_KP_3:
            return 81;
        case SDL_SCANCODE_KP_0:
            return 82;
        case SDL_SCANCODE_KP_PERIOD:
            return 83;
        default:
            return std::nullopt;
    }
}

}  // namespace

KeyDown map_key_down(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod) {
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;

    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        return {true, true, std::nullopt};
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        const int n = static_cast<int>(sym - SDLK_F1);
        const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
        return ext(static_cast<std::uint8_t>(base + n));
    }
    if (auto nav = keypad_nav(sc)) {
        if ((mod & KMOD_NUM) == 0) {
            if (*nav == 0) return {true, false, std::nullopt};
            return ext(*nav);
        }
        return {};  // the digit comes as text
    }
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return chr(13);
        case SDLK_ESCAPE:
            return chr(27);
        case SDLK_BACKSPACE:
            return chr(8);
        case SDLK_TAB:
            return shift ? ext(15) : chr(9);
        case SDLK_UP:
            return ext(72);
        case SDLK_DOWN:
            return ext(80);
        case SDLK_LEFT:
            return ext(75);
        case SDLK_RIGHT:
            return ext(77);
        case SDLK_HOME:
            return ext(71);
        case SDLK_END:
            return ext(79);
        case SDLK_PAGEUP:
            return ext(73);
        case SDLK_PAGEDOWN:
            return ext(81);
        case SDLK_INSERT:
            return ext(82);
        case SDLK_DELETE:
            return ext(83);
        default:
            break;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const int i = static_cast<int>(sym - SDLK_a);
        if (alt) return ext(kLetterScan[i]);
        if (ctrl) return chr(static_cast<std::uint8_t>(i + 1));
    }
    if (alt && sym >= SDLK_0 && sym <= SDLK_9) {
        // Alt+1 .. Alt+9 give 120 .. 128, Alt+0 gives 129.
        const int n = sym == SDLK_0 ? 9 : static_cast<int>(sym - SDLK_1);
        return ext(static_cast<std::uint8_t>(120 + n));
    }
    return {};
}

std::optional<Keystroke> map_text_char(unsigned char c) {
    if (c >= 32 && c < 127) return Keystroke::ch(c);
    return std::nullopt;
}

}  // namespace plat::window
