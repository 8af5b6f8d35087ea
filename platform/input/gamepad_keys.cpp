/*
 * Turns gamepad events into keystrokes. Plain buttons and triggers type a key once when pressed,
 * while the d-pad and the stick act as arrow keys, handed to repeat_ for as long as at least one
 * pad holds the direction. Each event first calls due with its time and only then changes the
 * pad's flags, with hold comparing a direction before and after the change.
 */
#include "platform/input/gamepad_keys.h"

#include <algorithm>

#include "platform/input/key_table.h"

namespace plat {
namespace {

// The arrow keys, by direction: up, down, left, right.
Keystroke arrow(int dir) {
    constexpr keys::Key kArrows[4] = {keys::Key::up, keys::Key::down, keys::Key::left,
                                      keys::Key::right};
    return keys::plain(kArrows[dir]);
}

int index(PadKeys::Button b) {
    return static_cast<int>(b);
}

// The direction a d-pad button holds, or -1.
int dpad_direction(PadKeys::Button b) {
    // Relies on the four d-pad buttons being numbered in a row in the order up, down, left, right,
    // as in arrow().
    const int i = index(b) - index(PadKeys::Button::dpad_up);
    return i >= 0 && i < 4 ? i : -1;
}

Keystroke button_key(PadKeys::Button b) {
    switch (b) {
        case PadKeys::Button::south:
            return keys::plain(keys::Key::enter);
        case PadKeys::Button::start:
            return keys::plain(keys::Key::function, 1);
        case PadKeys::Button::back:
            return keys::plain(keys::Key::escape);
        // Any other button, triggers included, types a space; d-pad buttons never get here, as
        // button() handles them first.
        default:
            return *keys::map_text_char(' ');
    }
}

}  // namespace

PadKeys::Pad& PadKeys::pad(int id) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it != pads_.end()) return *it;
    pads_.push_back(Pad{});
    pads_.back().id = id;
    return pads_.back();
}

bool PadKeys::direction_down(int dir) const {
    const int dpad = index(Button::dpad_up) + dir;
    return std::any_of(pads_.begin(), pads_.end(),
                       [&](const Pad& p) { return p.buttons[dpad] || p.stick[dir]; });
}

void PadKeys::hold(double now_ms, bool& source, int dir, bool down) {
    if (source == down) return;
    // The source is one of the flags direction_down reads, so the direction is sampled on both
    // sides of the change. With d-pad up held, pushing the stick up presses nothing new, and
    // letting go of the d-pad releases nothing until the stick returns.
    const bool was = direction_down(dir);
    source = down;
    const bool is = direction_down(dir);
    // As on a keyboard, the key pressed last is the one that repeats.
    if (!was && is) repeat_.press(now_ms, dir, arrow(dir));
    if (was && !is) repeat_.release(now_ms, dir);
}

void PadKeys::button(double now_ms, int id, Button b, bool down) {
    if (b == Button::count) return;
    due(now_ms);
    Pad& p = pad(id);
    bool& state = p.buttons[index(b)];
    const int dir = dpad_direction(b);
    if (dir >= 0) {
        hold(now_ms, state, dir, down);
        return;
    }
    // A repeated event for the same state types nothing, so a held button gives one key.
    if (state == down) return;
    state = down;
    if (down) type_(button_key(b));
}

void PadKeys::axis(double now_ms, int id, Axis a, int value) {
    due(now_ms);
    Pad& p = pad(id);
    // Whether a control held until now is still held at this value (its magnitude).
    auto held = [](bool was, int magnitude) {
        // A new push is measured against kPushed and a held one against kLetGo, so that small
        // wavering need not flip the state.
        return was ? magnitude >= kLetGo : magnitude >= kPushed;
    };
    switch (a) {
        case Axis::stick_x:
        case Axis::stick_y: {
            const int negative = a == Axis::stick_x ? 2 : 0;  // left, up
            const int positive = negative + 1;                // right, down
            // Let go of one end before pushing the other, for a stick that flips at once.
            const bool neg = held(p.stick[negative], -value);
            const bool pos = held(p.stick[positive], value);
            if (!neg) hold(now_ms, p.stick[negative], negative, false);
            if (!pos) hold(now_ms, p.stick[positive], positive, false);
            if (neg) hold(now_ms, p.stick[negative], negative, true);
            if (pos) hold(now_ms, p.stick[positive], positive, true);
            break;
        }
        case Axis::left_trigger:
        case Axis::right_trigger: {
            const Button b = a == Axis::left_trigger ? Button::left_trigger : Button::right_trigger;
            // Going through button() makes a trigger pulled slowly type once, on crossing the
            // threshold.
            button(now_ms, id, b, held(p.buttons[index(b)], value));
            break;
        }
    }
}

void PadKeys::removed(double now_ms, int id) {
    due(now_ms);
    auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    for (int dir = 0; dir < kDirections; ++dir) {
        // Cleared through hold before the pad is erased; otherwise a direction held at unplugging
        // would get no release and could go on repeating.
        hold(now_ms, it->buttons[index(Button::dpad_up) + dir], dir, false);
        hold(now_ms, it->stick[dir], dir, false);
    }
    pads_.erase(it);
}

}  // namespace plat
