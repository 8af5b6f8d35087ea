#include "platform/capture/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kChunkSamples = 16384;
// The RIFF sizes are 32-bit: the data stops short of 4 GiB (about 12.4 hours).
constexpr std::int64_t kMaxSamples = (0xFFFFFFFFll - 36) / 2;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// The header for data bytes of samples. Streaming tools take the largest sizes for a length
// not known yet.
void header(std::uint8_t* h, std::uint32_t data, std::uint32_t riff) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, riff);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);                    // fmt chunk size
    put16(h + 20, 1);                     // PCM
    put16(h + 22, 1);                     // mono
    put32(h + 24, WavWriter::kRate);      // samples per second
    put32(h + 28, WavWriter::kRate * 2);  // bytes per second
    put16(h + 32, 2);                     // bytes per sample frame
    put16(h + 34, 16);                    // bits per sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
}

}  // namespace

bool WavWriter::open(const std::string& path, int volume, std::string& err) {
    written_ = 0;
    wave_ = {};
    amplitude_ = static_cast<std::int16_t>(sound::amplitude(volume));
    if (!file_.open(path, err)) return false;
    // A stream that cannot seek back (a pipe) gets its header first, with the sizes of a length
    // not known; a file gets the exact sizes at the end.
    std::uint8_t h[kHeaderBytes] = {};
    if (!file_.seekable()) header(h, 0xFFFFFFFFu, 0xFFFFFFFFu);
    file_.write(h, sizeof h);
    chunk_.reserve(kChunkSamples * 2);
    return true;
}

void WavWriter::render_until(std::int64_t sample) {
    sample = std::min(sample, kMaxSamples);
    while (written_ < sample) {
        const std::int64_t n = std::min<std::int64_t>(sample - written_, kChunkSamples);
        chunk_.resize(static_cast<std::size_t>(n) * 2);
        std::uint8_t* p = chunk_.data();
        for (std::int64_t i = 0; i < n; ++i, p += 2) {
            const auto v = static_cast<std::int16_t>(wave_.level() * amplitude_);
            wave_.advance();
            put16(p, static_cast<std::uint16_t>(v));
        }
        file_.write(chunk_.data(), chunk_.size());
        written_ += n;
    }
}

void WavWriter::change(const sound::Change& c) {
    if (!file_.is_open()) return;
    render_until(c.at);
    wave_.set(c.hz);
}

bool WavWriter::finish(double end_ms, std::string& err) {
    if (!file_.is_open()) {
        err = "cannot write the WAV file: it is not open";
        return false;
    }
    render_until(sound::sample_at(end_ms));
    if (file_.seekable()) {
        const std::uint32_t data = static_cast<std::uint32_t>(written_ * 2);
        std::uint8_t h[kHeaderBytes];
        header(h, data, 36 + data);
        file_.seek(0);
        file_.write(h, sizeof h);
    }
    std::vector<std::uint8_t>().swap(chunk_);
    return file_.commit(err);
}

}  // namespace plat
