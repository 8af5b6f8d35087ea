// Windows' wait: one waitable timer, set to the time in 100 ns units, and the thread's message
// queue, in one MsgWaitForMultipleObjectsEx. SDL's own wait sets a window timer (10 ms at the
// least) and takes it down again around each GetMessage, and a sleep of less than a millisecond
// is Sleep(0), which returns at once: the wait would turn into a loop of message pumps.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/backends/window/window_wait.h"

namespace plat::window {
namespace {

// Defined since Windows 10 1803; older systems refuse it and get a timer of the system's tick.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

HANDLE wait_timer() {
    static const HANDLE timer = [] {
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
        return t != nullptr ? t : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

// The longest single sleep: the flight's longest frame (53 ms) in one wait; each wake-up is a
// few round trips to wine's server there.
constexpr double kMaxSleepMs = 60;

}  // namespace

Woke wait_event(double left, SDL_Event& ev) {
    const double ms = std::min(left, kMaxSleepMs);
    // A gamepad SDL polls: its own wait pumps them every millisecond.
    if (ms >= 1.0 && SDL_NumJoysticks() > 0)
        return SDL_WaitEventTimeout(&ev, static_cast<int>(ms)) ? Woke::event : Woke::maybe;
    const HANDLE timer = wait_timer();
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(1, std::llround(ms * 10000.0));  // relative
    if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        // No timer: whole milliseconds, rounded up.
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(std::ceil(ms))));
        return Woke::maybe;
    }
    // Input in the queue, seen or not, ends the wait; the caller's pump takes it. The timer's
    // end with nothing queued spares a pump, a round trip to wine's server there.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    (void)ev;
    return woke == WAIT_OBJECT_0 ? Woke::quiet : Woke::maybe;
}

// MWMO_INPUTAVAILABLE ends the wait for input already queued, seen or not, and SDL's own wait
// pumps first.
bool wait_sees_queued_events() {
    return true;
}

}  // namespace plat::window
