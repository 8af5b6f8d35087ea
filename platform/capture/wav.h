// The speaker's sound as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/atomic_file.h"
#include "platform/sound/timeline.h"

namespace plat {

// The speaker as a 48 kHz, 16-bit mono square wave, streamed to the temporary file in chunks:
// a reader of the speaker's timeline. The amplitude is round(16384 * volume / 100). The RIFF
// sizes being 32-bit, samples past about 12.4 hours are not written.
class WavWriter final : public sound::Reader {
  public:
    static constexpr int kRate = sound::kRate;
    // volume 0..100 (clamped). err as AtomicFile::open's.
    bool open(const std::string& path, int volume, std::string& err);
    bool is_open() const { return file_.is_open(); }
    // Writes the wave up to the change's sample, then follows the change.
    void change(const sound::Change& c) override;
    // Writes the samples up to round(end_ms * 48) and the header, and commits; err as commit's.
    bool finish(double end_ms, std::string& err);
    // Gives up the file: no target is written and the temporary file is removed.
    void abandon() { file_.abandon(); }

  private:
    void render_until(std::int64_t sample);
    AtomicFile file_;
    std::int64_t written_ = 0;  // samples so far
    sound::SquareWave wave_;
    std::int16_t amplitude_ = 0;
    std::vector<std::uint8_t> chunk_;  // little-endian samples on their way to the file
};

}  // namespace plat
