// A held key as a PC keyboard types it: one keystroke at once, then after the typematic delay
// repeats at the typematic rate; of several keys held the one pressed last repeats, and letting
// go of it stops the repeats. The desktop's or the browser's own key repeat is not used: its
// rate is the desktop's, not the PC's.
//
// A repeat is typed only while the keyboard buffer is empty, so that what a held key typed is
// read by the time it is let go: the game reads one code a pass, an arrow two, far slower than
// the rate, and a buffer filled by repeats would go on moving for seconds after the release.
// A press is always typed (a full buffer still loses it).
//
// Pure: the backends feed it presses and releases with the run's clock and call due() as the
// clock moves on.
#pragma once

#include <functional>
#include <limits>
#include <utility>

#include "platform/input/keybuffer.h"

namespace plat {

class Typematic {
  public:
    static constexpr double kDelayMs = 500.0;           // the typematic delay
    static constexpr double kPeriodMs = 1000.0 / 10.9;  // the typematic rate, 10.9 a second

    // type: each keystroke, as it is typed. buffer: where the keystrokes go; with none, every
    // repeat is typed.
    explicit Typematic(std::function<void(Keystroke)> type, const KeyBuffer* buffer = nullptr)
        : type_(std::move(type)), buffer_(buffer) {}

    // The key id (a backend's name for it) went down at now_ms, typing k.
    void press(double now_ms, int id, Keystroke k);
    // The key id was let go: when it is the one that repeats, the repeats stop.
    void release(double now_ms, int id);
    // Every key was let go (the keyboard went elsewhere).
    void release_all() { held_ = false; }
    // Whether the key id is the one that repeats.
    bool repeating(int id) const { return held_ && id_ == id; }

    // Types the repeats due up to now_ms (those that found the buffer holding keys are lost).
    void due(double now_ms);
    // When the next repeat falls due, or +inf.
    double next_due() const {
        return held_ ? from_ + kDelayMs + static_cast<double>(repeats_) * kPeriodMs : kNever;
    }

  private:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    std::function<void(Keystroke)> type_;
    const KeyBuffer* buffer_;
    bool held_ = false;
    int id_ = 0;
    Keystroke key_{};
    double from_ = 0;  // when it went down
    long long repeats_ = 0;
};

}  // namespace plat
