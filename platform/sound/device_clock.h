// Where the sound device's stream stands on the program's clock, from the times its callbacks
// come. A callback comes when the device has room for the next buffer; the earliest ones lie on
// a line, wall time = a + position / rate, that the device's own clock draws. Later ones were
// only held up (a busy machine), and at stream start the server asks for several buffers at
// once, all of them later than the line. So the line is the lower envelope of the callbacks:
// it moves down at once when one comes earlier, and up only when every callback of a while
// lies above it (the device's clock runs slow). A stream that fell behind (an underrun: the
// device played silence while it waited, and every sample since plays that much later) is
// followed sooner, once every callback of a short while lies well above the line: a callback
// that was only held up is followed by one back on the line within a buffer or two.
// Pure: the caller reads the clock.
#pragma once

#include <cstdint>
#include <deque>

namespace plat::sound {

class DeviceClock {
  public:
    static constexpr double kWindowMs = 500;  // the while over which the envelope is taken
    static constexpr double kRiseMs = 0.25;   // the least rise of the envelope that moves the line
    // A step is followed once the lowest callback of this short while lies a step above the
    // line: at least kStepMs, and kStepBuffers of a buffer, since a stream that ran dry plays
    // a server's cycle of silence, and some servers' callbacks swing by most of a buffer.
    static constexpr double kStepWindowMs = 50;
    static constexpr double kStepMs = 2;
    static constexpr double kStepBuffers = 0.75;

    // margin_ms: how far behind the line the program's clock is played; at least one buffer,
    // so that every change within a buffer is known when the buffer is rendered.
    explicit DeviceClock(double margin_ms) : margin_ms_(margin_ms) {}
    // A callback at wall time now_ms (the program's clock) asks for the buffer that starts at
    // sample `position` of the device's stream (48 kHz): returns the sample of the program's
    // clock (as sound::sample_at counts) that this device sample plays.
    std::int64_t at(double now_ms, std::int64_t position);

  private:
    struct Arrival {
        double now, offset;
    };
    std::deque<Arrival> recent_;
    double margin_ms_;
    double line_ = 0;
    bool known_ = false;
    std::int64_t last_position_ = 0;
};

}  // namespace plat::sound
