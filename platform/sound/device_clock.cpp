#include "platform/sound/device_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/timeline.h"

namespace plat::sound {

std::int64_t DeviceClock::at(double now_ms, std::int64_t position) {
    constexpr double kMsPerSample = 1000.0 / sound::kRate;
    const double offset = now_ms - static_cast<double>(position) * kMsPerSample;
    while (!recent_.empty() && recent_.front().now < now_ms - kWindowMs) recent_.pop_front();
    recent_.push_back({now_ms, offset});
    double lowest = offset, lowest_short = offset, first_short = now_ms;
    int in_short = 0;
    for (const Arrival& a : recent_) {
        lowest = std::min(lowest, a.offset);
        if (a.now >= now_ms - kStepWindowMs) {
            lowest_short = std::min(lowest_short, a.offset);
            first_short = std::min(first_short, a.now);
            ++in_short;
        }
    }
    // Each window must span most of its length before it can lift the line: a few callbacks
    // after a pause say little.
    const bool spanned = now_ms - recent_.front().now >= 0.8 * kWindowMs;
    const double buffer_ms =
        known_ ? static_cast<double>(position - last_position_) * kMsPerSample : 0;
    last_position_ = position;
    const bool step = now_ms - first_short >= 0.8 * kStepWindowMs && in_short >= 3 &&
                      lowest_short > line_ + std::max(kStepMs, kStepBuffers * buffer_ms);
    if (known_ && lowest >= line_ && step) {
        // What came before the step says nothing of the stream now.
        line_ = lowest_short;
        while (recent_.front().now < first_short) recent_.pop_front();
    } else if (!known_ || lowest < line_ || (spanned && lowest > line_ + kRiseMs)) {
        line_ = lowest;
    }
    known_ = true;
    const double program_ms = line_ + static_cast<double>(position) * kMsPerSample - margin_ms_;
    return std::llround(program_ms / kMsPerSample);
}

}  // namespace plat::sound
