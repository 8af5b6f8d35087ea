#include "platform/sound/timeline.h"

#include <algorithm>
#include <cmath>

namespace plat::sound {

std::int64_t sample_at(double t_ms) {
    // About 6000 years of samples: far past any run, and safely inside 64 bits.
    constexpr double kFar = 1e16;
    if (!(t_ms > 0)) return 0;
    const double s = std::round(t_ms * (kRate / 1000.0));
    return static_cast<std::int64_t>(std::min(s, kFar));
}

int amplitude(int volume) {
    return (16384 * std::clamp(volume, 0, 100) + 50) / 100;
}

void Timeline::attach(Reader& r) {
    if (std::find(readers_.begin(), readers_.end(), &r) == readers_.end()) readers_.push_back(&r);
}

void Timeline::detach(Reader& r) {
    readers_.erase(std::remove(readers_.begin(), readers_.end(), &r), readers_.end());
}

Change Timeline::set(double t_ms, unsigned hz) {
    last_ = std::max(last_, sample_at(t_ms));
    const Change c{last_, hz};
    hz_ = hz;
    for (Reader* r : readers_) r->change(c);
    return c;
}

void SquareWave::set(unsigned hz) {
    if (hz == 0) phase_ = 0;  // the next tone starts on its positive half
    hz_ = hz;
    step_ = (2 * static_cast<std::uint64_t>(hz)) % kCycle;
}

double SquareWave::mean() const {
    // Above half the sample rate nothing can be heard but aliases.
    if (hz_ == 0 || hz_ >= static_cast<unsigned>(kRate / 2)) return 0;
    // The integral of the level from the start of a cycle: a triangle, since each whole cycle
    // adds nothing.
    auto integral = [](std::uint64_t x) {
        const std::uint64_t f = x % kCycle;
        return static_cast<double>(f < kCycle / 2 ? f : kCycle - f);
    };
    return (integral(phase_ + step_) - integral(phase_)) / static_cast<double>(step_);
}

}  // namespace plat::sound
