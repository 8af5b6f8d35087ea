// Gamepads as the console keyboard: the d-pad and the left stick type the arrow keys, South
// ENTER, Start F1, Back ESC, and every other button a blank (so that any button passes a "press
// any key" wait). A held direction types as a held arrow key does on a PC keyboard: one keystroke
// at once, then after the typematic delay repeats at the typematic rate into the same buffer
// (Typematic: a repeat only while the buffer is empty); letting go stops them, and of two
// directions held the one pressed last repeats. Buttons type once per press.
//
// Pure: the backends feed it their controllers' changes with the run's clock, and call due()
// as the clock moves on; it needs no device and no real time, so it is tested as a table.
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "platform/input/keybuffer.h"
#include "platform/input/typematic.h"

namespace plat {

class PadKeys {
  public:
    // A controller's controls, by their place on a standard pad (South is the lower face
    // button: A on most pads).
    enum class Button {
        dpad_up,
        dpad_down,
        dpad_left,
        dpad_right,
        south,
        east,
        west,
        north,
        back,
        guide,
        start,
        left_stick,
        right_stick,
        left_shoulder,
        right_shoulder,
        left_trigger,
        right_trigger,
        misc,  // a share, capture or microphone button, paddles, a touchpad's click
        count
    };
    // The left stick's axes, and triggers that report how far they are pulled.
    enum class Axis { stick_x, stick_y, left_trigger, right_trigger };

    static constexpr double kDelayMs = Typematic::kDelayMs;
    static constexpr double kPeriodMs = Typematic::kPeriodMs;
    // An axis (-32768 to 32767; triggers from 0) counts as pushed from half its travel on, and
    // as let go again once back within a third of it.
    static constexpr int kPushed = 16384;
    static constexpr int kLetGo = 10923;

    // type: each keystroke, as it is typed (it goes into the keyboard buffer there, which may
    // lose it). buffer: that buffer, which a repeat must find empty; with none every repeat is
    // typed.
    explicit PadKeys(std::function<void(Keystroke)> type, const KeyBuffer* buffer = nullptr)
        : type_(type), repeat_(std::move(type), buffer) {}

    // A controller's changes, at now_ms on the run's clock. pad: the backend's number for the
    // controller. The state may be given again unchanged (a backend that polls): only a change
    // types.
    void button(double now_ms, int pad, Button b, bool down);
    void axis(double now_ms, int pad, Axis a, int value);
    // The controller is gone: whatever it held is let go.
    void removed(double now_ms, int pad);

    // Forgets every controller, typing nothing.
    void clear() {
        pads_.clear();
        repeat_.release_all();
    }

    // Types the repeats that fell due up to now_ms.
    void due(double now_ms) { repeat_.due(now_ms); }
    // When the next repeat falls due, or +inf.
    double next_due() const { return repeat_.next_due(); }

  private:
    static constexpr int kDirections = 4;  // up, down, left, right
    static constexpr int kButtons = static_cast<int>(Button::count);
    // What one controller holds: its buttons, and each direction of its stick.
    struct Pad {
        int id = 0;
        std::array<bool, kButtons> buttons{};
        std::array<bool, kDirections> stick{};
    };

    Pad& pad(int id);
    // Whether any controller holds the direction, on its d-pad or its stick.
    bool direction_down(int dir) const;
    // Sets one of p's sources of a direction (its d-pad button or its stick) and types what the
    // change makes.
    void hold(double now_ms, bool& source, int dir, bool down);

    std::function<void(Keystroke)> type_;
    std::vector<Pad> pads_;
    Typematic repeat_;  // the held directions, by their number
};

}  // namespace plat
