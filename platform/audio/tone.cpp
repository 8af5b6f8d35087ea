#include "platform/audio/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat::audio {
namespace {

// The integral of the unit square wave (+1 on the first half cycle, -1 on the second) from 0 to
// x cycles: a triangle, since each whole cycle adds nothing.
double square_integral(double x) {
    const double f = x - std::floor(x);
    return f < 0.5 ? f : 1.0 - f;
}

constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4500.0;

}  // namespace

ToneRenderer::ToneRenderer(int volume, bool speaker_filter)
    : amplitude_(16384.0 * std::clamp(volume, 0, 100) / 100.0), filter_(speaker_filter) {
    const double dt = 1.0 / kRate;
    const double rc_hp = 1.0 / (2 * std::numbers::pi * kHighPassHz);
    const double rc_lp = 1.0 / (2 * std::numbers::pi * kLowPassHz);
    hp_a_ = rc_hp / (rc_hp + dt);
    lp_b_ = dt / (rc_lp + dt);
}

void ToneRenderer::change(std::int64_t at, unsigned hz) {
    changes_.push_back({at, hz});
}

void ToneRenderer::apply_due() {
    while (!changes_.empty() && changes_.front().at <= pos_) {
        const unsigned hz = changes_.front().hz;
        changes_.pop_front();
        // After silence the wave starts on its positive half; a retune keeps the phase.
        if (hz_ == 0 && hz != 0) phase_ = 0;
        hz_ = hz;
    }
}

double ToneRenderer::next_value() {
    double x = 0;
    if (hz_ != 0) {
        const double step = static_cast<double>(hz_) / kRate;
        if (step >= 0.5) {
            x = 0;  // above the Nyquist frequency nothing can be heard but aliases
        } else {
            x = (square_integral(phase_ + step) - square_integral(phase_)) / step;
        }
        phase_ += step;
        phase_ -= std::floor(phase_);
    }
    x *= amplitude_;
    if (!filter_) return x;
    hp_out_ = hp_a_ * (hp_out_ + x - hp_prev_in_);
    hp_prev_in_ = x;
    lp_out_ += lp_b_ * (hp_out_ - lp_out_);
    return lp_out_;
}

void ToneRenderer::render(std::int16_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        apply_due();
        const double v = std::clamp(std::round(next_value()), -32768.0, 32767.0);
        out[i] = static_cast<std::int16_t>(v);
        ++pos_;
    }
}

void ToneRenderer::seek(std::int64_t to) {
    pos_ = to;
    apply_due();
}

}  // namespace plat::audio
