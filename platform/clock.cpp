/*
 * Gives the milliseconds since a start point, set as the program loads and moved to now by
 * wall_reset.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace plat {
namespace {
using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> g_start{Clock::now().time_since_epoch().count()};
}  // namespace

double wall_ms() {
    const auto now = Clock::now().time_since_epoch().count();
    // The subtraction is done on whole ticks, before the conversion to fractional milliseconds.
    const auto ticks = Clock::duration(now - g_start.load(std::memory_order_relaxed));
    return std::chrono::duration<double, std::milli>(ticks).count();
}

void wall_reset() {
    g_start.store(Clock::now().time_since_epoch().count());
}

}  // namespace plat
