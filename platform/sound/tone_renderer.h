// The speaker's wave, sample by sample: a square wave whose changes land on exact samples,
// averaged over each sample's span (a box filter against aliasing) and, if wanted, passed
// through the gentle band filter of a physical speaker. Pure: no device, no clock.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/sound/timeline.h"

namespace plat::sound {

class ToneRenderer {
  public:
    static constexpr int kRate = sound::kRate;

    // volume 0..100; 100 gives an amplitude of half of full scale.
    explicit ToneRenderer(int volume, bool speaker_filter = true);

    // The speaker changes at stream sample c.at. Changes must come in order.
    void change(const sound::Change& c);
    // Renders the next n samples; the first one is stream sample `position()`.
    void render(std::int16_t* out, int n);
    std::int64_t position() const { return pos_; }
    // Moves the stream on to sample `to` (forward or back) without rendering; due changes apply.
    void seek(std::int64_t to);
    std::size_t pending() const { return changes_.size(); }
    // Off, with no change to come: nothing but silence follows (once the filter's tail dies).
    bool silent() const { return wave_.hz() == 0 && changes_.empty(); }

  private:
    void apply_due();
    double next_value();

    std::deque<sound::Change> changes_;
    std::int64_t pos_ = 0;
    sound::SquareWave wave_;
    double amplitude_;
    bool filter_;
    double hp_prev_in_ = 0, hp_out_ = 0, lp_out_ = 0;
    double hp_a_, lp_b_;
};

}  // namespace plat::sound
