/*
 * Queues speaker changes and renders them as 16-bit samples, each sample first applying the
 * changes due at pos_, then scaling the wave's mean and optionally filtering it.
 */
#include "platform/sound/tone_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat::sound {
namespace {

constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4500.0;

}  // namespace

ToneRenderer::ToneRenderer(int volume, bool speaker_filter)
    : amplitude_(sound::amplitude(volume)), filter_(speaker_filter) {
    const double dt = 1.0 / kRate;
    const double rc_hp = 1.0 / (2 * std::numbers::pi * kHighPassHz);
    const double rc_lp = 1.0 / (2 * std::numbers::pi * kLowPassHz);
    // At 48 kHz the two coefficients come to about 0.985 and 0.371.
    hp_a_ = rc_hp / (rc_hp + dt);
    lp_b_ = dt / (rc_lp + dt);
}

void ToneRenderer::change(const sound::Change& c) {
    changes_.push_back(c);
}

void ToneRenderer::apply_due() {
    // With <=, a change that arrives late or that seek() jumped past still applies; of several due
    // together, the last one's tone stands.
    while (!changes_.empty() && changes_.front().at <= pos_) {
        wave_.set(changes_.front().hz);
        changes_.pop_front();
    }
}

double ToneRenderer::next_value() {
    double x = wave_.mean();
    wave_.advance();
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

// Skipped samples advance neither phase nor filter, and going back does not undo applied changes.
void ToneRenderer::seek(std::int64_t to) {
    pos_ = to;
    apply_due();
}

}  // namespace plat::sound
