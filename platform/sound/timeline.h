// The speaker's one timeline: every change of the speaker, placed on a sample of the program's
// clock, handed in order to each reader (the WAV capture, the sound device). The square wave's
// rules (where a tone starts, its phase across retunes) live here too, so that the readers
// cannot disagree on what the speaker played.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::sound {

inline constexpr int kRate = 48000;

// The sample of the program's clock at t ms: round(t * 48); never before 0.
std::int64_t sample_at(double t_ms);

// The speaker's amplitude at a volume of 0..100 (clamped): round(16384 * volume / 100), so that
// 100 is half of full scale.
int amplitude(int volume);

// The speaker changes to hz (0: off) at sample `at` of the program's clock.
struct Change {
    std::int64_t at;
    unsigned hz;
};

class Reader {
  public:
    virtual ~Reader() = default;
    // Changes arrive in order of `at` (equal `at`s in the order they were made).
    virtual void change(const Change& c) = 0;
};

class Timeline {
  public:
    // A reader sees the changes made after it was attached; detach it before it dies.
    void attach(Reader& r);
    void detach(Reader& r);
    // The speaker changes to hz at t ms. A time before the last change is taken as that
    // change's time, so that the timeline only goes forward.
    Change set(double t_ms, unsigned hz);
    // The tone the speaker plays since the last change (0: off).
    unsigned playing() const { return hz_; }

  private:
    std::vector<Reader*> readers_;
    std::int64_t last_ = 0;
    unsigned hz_ = 0;
};

// The speaker's square wave, sample by sample. Its phase is counted in units of
// 1 / (2 * kRate) of a cycle, so that a whole number of hertz advances it by a whole number of
// units each sample and the wave never drifts. The first half of a cycle is the positive one.
class SquareWave {
  public:
    // A tone after silence starts on its positive half; a retune keeps the phase running.
    void set(unsigned hz);
    unsigned hz() const { return hz_; }
    // The level at the start of the current sample: +1, -1, or 0 while off.
    int level() const {
        if (hz_ == 0) return 0;
        return phase_ < static_cast<std::uint64_t>(kRate) ? 1 : -1;
    }
    // The mean level over the current sample's span (a box filter): between -1 and 1, 0 while
    // off or when the tone is too high to be rendered without aliasing.
    double mean() const;
    void advance() {
        phase_ += step_;
        if (phase_ >= kCycle) phase_ -= kCycle;
    }

  private:
    static constexpr std::uint64_t kCycle = 2 * static_cast<std::uint64_t>(kRate);
    unsigned hz_ = 0;
    std::uint64_t step_ = 0;
    std::uint64_t phase_ = 0;
};

}  // namespace plat::sound
