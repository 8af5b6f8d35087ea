#include "platform/capture/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

constexpr std::size_t kRiffHeader = 44;
constexpr std::size_t kRf64Header = 80;  // RIFF's, and the ds64 chunk of 8 + 28 bytes
constexpr std::size_t kChunkSamples = 16384;
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

std::vector<std::uint8_t> wav_header(std::int64_t samples, bool rf64) {
    std::vector<std::uint8_t> h(rf64 ? kRf64Header : kRiffHeader);
    std::uint8_t* p = h.data();
    const std::uint64_t data = samples < 0 ? 0 : static_cast<std::uint64_t>(samples) * 2;
    // Streaming tools take the largest sizes for a length not known.
    const std::uint32_t riff32 =
        samples < 0 || rf64 ? kUnknown : static_cast<std::uint32_t>(36 + data);
    const std::uint32_t data32 = samples < 0 || rf64 ? kUnknown : static_cast<std::uint32_t>(data);
    std::memcpy(p, rf64 ? "RF64" : "RIFF", 4);
    put32(p + 4, riff32);
    std::memcpy(p + 8, "WAVE", 4);
    p += 12;
    if (rf64) {
        std::memcpy(p, "ds64", 4);
        put32(p + 4, 28);
        put64(p + 8, kRf64Header - 8 + data);                // the RF64 chunk's size
        put64(p + 16, data);                                 // the data chunk's size
        put64(p + 24, static_cast<std::uint64_t>(samples));  // sample frames
        put32(p + 32, 0);                                    // no table of other chunks
        p += 36;
    }
    std::memcpy(p, "fmt ", 4);
    put32(p + 4, 16);                     // fmt chunk size
    put16(p + 8, 1);                      // PCM
    put16(p + 10, 1);                     // mono
    put32(p + 12, WavWriter::kRate);      // samples per second
    put32(p + 16, WavWriter::kRate * 2);  // bytes per second
    put16(p + 20, 2);                     // bytes per sample frame
    put16(p + 22, 16);                    // bits per sample
    std::memcpy(p + 24, "data", 4);
    put32(p + 28, data32);
    return h;
}

bool WavWriter::open(const std::string& path, int volume, std::string& err) {
    written_ = 0;
    rf64_ = false;
    wave_ = {};
    amplitude_ = static_cast<std::int16_t>(sound::amplitude(volume));
    if (!file_.open(path, err)) return false;
    // A stream that cannot seek back (a pipe) gets its header first, with the sizes of a length
    // not known; a file gets the exact sizes at the end.
    const std::vector<std::uint8_t> h =
        file_.seekable() ? std::vector<std::uint8_t>(kRiffHeader) : wav_header(-1, false);
    file_.write(h.data(), h.size());
    chunk_.reserve(kChunkSamples * 2);
    return true;
}

void WavWriter::render_until(std::int64_t sample) {
    while (written_ < sample) {
        std::int64_t n = std::min<std::int64_t>(sample - written_, kChunkSamples);
        if (!rf64_ && file_.rewritable()) {
            if (written_ == riff_samples_) {
                // Past what a RIFF header can hold: room for the ds64 chunk before the samples.
                file_.insert_gap(kRiffHeader, kRf64Header - kRiffHeader);
                rf64_ = true;
            } else {
                n = std::min(n, riff_samples_ - written_);
            }
        }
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
        // A device written in place past what RIFF can hold keeps a stream's sizes.
        const bool too_long = !rf64_ && written_ > riff_samples_;
        const std::vector<std::uint8_t> h = wav_header(too_long ? -1 : written_, rf64_);
        file_.seek(0);
        file_.write(h.data(), h.size());
    }
    std::vector<std::uint8_t>().swap(chunk_);
    return file_.commit(err);
}

}  // namespace plat
