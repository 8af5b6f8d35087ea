// The run's clock, which is the chosen backend's (virtual when its entry says so), and the
// waits on it.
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
    // Before a backend is chosen a virtual clock stands at 0; else it is the wall clock.
    void set_virtual(bool is_virtual) { virtual_ = is_virtual; }
    // From now on the clock is the backend's (virtual or not, as its entry says); showing:
    // whether its display is open.
    void follow(Backend* backend, bool is_virtual) {
        backend_ = backend;
        virtual_ = is_virtual;
    }
    void set_showing(bool showing) { showing_ = showing; }

    double now() const { return backend_ ? backend_->now() : virtual_ ? 0.0 : wall_ms(); }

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
            if (backend_ && (showing_ || virtual_ || backend_->sleeps_closed())) {
                // A virtual clock moves only through its backend, graphics open or not.
                backend_->wait_until(until, wake_on_key);
            } else if (virtual_) {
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
    bool virtual_ = true;
    bool showing_ = false;
};

}  // namespace plat
