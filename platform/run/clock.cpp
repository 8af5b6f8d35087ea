/*
 * Measures time from a movable start: wall_resume() shifts g_start forward by the time held, so a
 * hold at 500 ms resumed 300 ms later reads 500 again.
 */
#include "platform/run/clock.h"

#include <atomic>
#include <chrono>

namespace plat {
namespace {
using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> g_start{Clock::now().time_since_epoch().count()};
std::atomic<Clock::rep> g_held{0};
}  // namespace

double wall_ms() {
    const auto now = Clock::now().time_since_epoch().count();
    const auto ticks = Clock::duration(now - g_start.load(std::memory_order_relaxed));
    return std::chrono::duration<double, std::milli>(ticks).count();
}

void wall_reset() {
    g_start.store(Clock::now().time_since_epoch().count());
}

void wall_hold() {
    g_held.store(Clock::now().time_since_epoch().count());
}

void wall_resume() {
    // Zeroing g_held as it is read makes a second resume, or one without a hold, do nothing.
    const auto held = g_held.exchange(0);
    if (held != 0) g_start.fetch_add(Clock::now().time_since_epoch().count() - held);
}

}  // namespace plat
