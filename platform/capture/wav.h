// The speaker's sound as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/atomic_file.h"
#include "platform/sound/timeline.h"

namespace plat {

// The speaker as a 48 kHz, 16-bit mono square wave, streamed to the temporary file in chunks:
// a reader of the speaker's timeline. The amplitude is round(16384 * volume / 100).
//
// A RIFF file's sizes are 32-bit: up to kRiffSamples (about 12.4 hours) the file is a RIFF WAVE
// with a 44-byte header. A longer one becomes RF64 (EBU Tech 3306) when it grows past that: its
// samples move up by 36 bytes for the ds64 chunk, which holds the 64-bit sizes, and nothing is
// lost. A stream that cannot seek back (a pipe, a device written in place) keeps the sizes of a
// length not known (0xFFFFFFFF) and goes on past 4 GiB.
class WavWriter final : public sound::Reader {
  public:
    static constexpr int kRate = sound::kRate;
    static constexpr std::int64_t kRiffSamples = (0xFFFFFFFFll - 36) / 2;
    // riff_samples: the most samples a RIFF header is written for (a test's small stand-in for
    // the 4 GiB limit).
    explicit WavWriter(std::int64_t riff_samples = kRiffSamples) : riff_samples_(riff_samples) {}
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
    const std::int64_t riff_samples_;
    AtomicFile file_;
    std::int64_t written_ = 0;  // samples so far
    bool rf64_ = false;         // the samples begin after the RF64 header
    sound::SquareWave wave_;
    std::int16_t amplitude_ = 0;
    std::vector<std::uint8_t> chunk_;  // little-endian samples on their way to the file
};

// The header of a WAV file of so many samples: RIFF's 44 bytes, or with rf64 the 80 bytes of
// RF64's (its ds64 chunk before the format). samples < 0: a stream's, of a length not known.
std::vector<std::uint8_t> wav_header(std::int64_t samples, bool rf64);

}  // namespace plat
