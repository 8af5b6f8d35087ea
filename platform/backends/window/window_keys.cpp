/*
 * Translates SDL's key, button and axis codes into the program's own, so that the code deciding
 * what is typed needs no SDL values. A key press goes through the keypad lookup by scancode, then
 * the lookup by keycode, and ends in keys::map_key_down with its modifiers. The two pad functions
 * are plain lookups that Gamepads::handle calls for each event of an open pad, and an empty result
 * there means the event types nothing.
 */
#include "platform/backends/window/window_keys.h"

namespace plat::window {
namespace {

using keys::Key;

// The keypad by scancode (its keycodes change with Num Lock); Key::other when not on it.
Key keypad_key(SDL_Scancode sc, int& index) {
    // SDL numbers the keypad's 1 to 9 in a row, so KP_7 gives 1 + 6 = 7. KP_0 comes after KP_9 and
    // needs its own test, which leaves index as the caller set it.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        index = 1 + static_cast<int>(sc - SDL_SCANCODE_KP_1);
        return Key::keypad;
    }
    if (sc == SDL_SCANCODE_KP_0) return Key::keypad;
    if (sc == SDL_SCANCODE_KP_PERIOD) return Key::kp_period;
    return Key::other;
}

// Sets index for function keys, letters and digits alone; for other keys it keeps the caller's
// value.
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
    // F1 to F12 are consecutive, so F5 gives 1 + 4 = 5. F13 and up lie elsewhere in SDL's
    // numbering and end as Key::other.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        index = 1 + static_cast<int>(sym - SDLK_F1);
        return Key::function;
    }
    // Counted from 0: c gives 2. SDL's keycode is the same with Shift held, so the case of the
    // letter has to come from the press's shift flag.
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
    // The keypad's Enter is not in keypad_key and is found here by its keycode.
    if (p.key == Key::other) p.key = named_key(sym, p.index);
    // Each of these masks covers the left and the right key, so either one sets the flag.
    p.alt = (mod & KMOD_ALT) != 0;
    p.ctrl = (mod & KMOD_CTRL) != 0;
    p.shift = (mod & KMOD_SHIFT) != 0;
    // Num Lock's state, not whether its key is held; with it the keypad's digits can be told from
    // its arrows, as the scancode is the same for both.
    p.num_lock = (mod & KMOD_NUM) != 0;
    return keys::map_key_down(p);
}

// SDL's A, B, X and Y stand for places here, not labels, because Gamepads::open turns the label
// hint off: A is the lower button. A number at or past SDL_CONTROLLER_BUTTON_MAX, such as 255
// (SDL's invalid -1 held in a Uint8), gives nothing.
std::optional<PadKeys::Button> map_pad_button(Uint8 button) {
    using B = PadKeys::Button;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return B::south;
        case SDL_CONTROLLER_BUTTON_B:
            return B::east;
        case SDL_CONTROLLER_BUTTON_X:
            return B::west;
        case SDL_CONTROLLER_BUTTON_Y:
            return B::north;
        case SDL_CONTROLLER_BUTTON_BACK:
            return B::back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return B::guide;
        case SDL_CONTROLLER_BUTTON_START:
            return B::start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return B::left_stick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return B::right_stick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return B::left_shoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return B::right_shoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return B::dpad_up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return B::dpad_down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return B::dpad_left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return B::dpad_right;
        default:
            // Misc, the paddles, the touchpad: buttons all the same.
            return button < SDL_CONTROLLER_BUTTON_MAX ? std::optional(B::misc) : std::nullopt;
    }
}

// Only the axis is translated; its value goes to PadKeys unscaled.
std::optional<PadKeys::Axis> map_pad_axis(Uint8 axis) {
    using A = PadKeys::Axis;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return A::stick_x;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return A::stick_y;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return A::left_trigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return A::right_trigger;
        // The right stick's two axes end here, so moving it types nothing, though pressing it is a
        // button above.
        default:
            return std::nullopt;
    }
}

}  // namespace plat::window
