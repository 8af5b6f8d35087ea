// SDL's own wait, which counts whole milliseconds; the last fraction of one slept. The queue is
// pumped after either (X11's and Wayland's pumps are a read of the socket, not a round trip).
#include "platform/backends/window/window_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace plat::window {

// The longest single sleep.
constexpr double kMaxSleepMs = 50;

Woke wait_event(double left, SDL_Event& ev) {
    const double ms = std::min(left, kMaxSleepMs);
    if (ms >= 1.0)
        return SDL_WaitEventTimeout(&ev, static_cast<int>(ms)) ? Woke::event : Woke::maybe;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    return Woke::maybe;
}

bool wait_sees_queued_events() {
    return false;
}

}  // namespace plat::window
