// The run's clock, which is the chosen backend's (virtual when headless), and the waits on it.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/input/keybuffer.h"
#include "platform/run/backend.h"
#include "platform/run/clock.h"

namespace plat {

class RunClock {
  public:
    // Before a backend is chosen the clock is the wall clock when real, else it stands at 0.
    void set_real(bool real) { real_ = real; }
    bool real() const { return real_; }
    // From now on the clock is the backend's; showing: whether its display is open.
    void follow(Backend* backend) { backend_ = backend; }
    void set_showing(bool showing) { showing_ = showing; }

    double now() const { return backend_ ? backend_->now() : real_ ? wall_ms() : 0.0; }

    // Waits until the clock reaches deadline, or until keys holds a keystroke when wake_on_key.
    // step() is called first and after every wake-up: it delivers what fell due (and may end the
    // run) and returns when the next thing falls due.
    template <class Step>
    void wait_for(double deadline, bool wake_on_key, const KeyBuffer& keys, Step&& step) {
        for (;;) {
            const double next = step();
            const double t = now();
            if (t >= deadline || (wake_on_key && !keys.empty())) break;
            const double until = std::min(deadline, next);
            if (backend_ && (showing_ || !backend_->real_time())) {
                backend_->wait_until(until, wake_on_key);
            } else if (!real_) {
                return;  // a virtual clock with no backend yet: no time can pass
            } else {
                // Graphics are closed (or never opened): nothing to show and no keyboard to read.
                const double slice = std::min(until - t, 5.0);
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(slice));
            }
        }
    }

  private:
    Backend* backend_ = nullptr;
    bool real_ = false;
    bool showing_ = false;
};

}  // namespace plat
