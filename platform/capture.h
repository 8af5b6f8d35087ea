// The three captures: PNG shots of a page, the speaker as WAV, the event trace. Each is written
// to a temporary file beside its target and renamed over the target only when complete, so a
// run that fails never leaves a truncated file that looks whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace plat {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // abandons an uncommitted file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with a one-line reason when that is impossible.
    bool open(const std::string& path, std::string& err);
    bool is_open() const { return f_ != nullptr; }
    void write(const void* data, std::size_t n);  // errors are remembered for commit()
    void seek(long offset);                        // absolute
    // Flushes, closes and renames over the target. False (and no target written) on any error.
    bool commit(std::string& err);
    void abandon();  // removes the temporary file
    const std::string& path() const { return path_; }

private:
    std::FILE* f_ = nullptr;
    std::string path_, tmp_;
    bool failed_ = false;
    int errno_ = 0;
};

// The visual palette: RGB of the 16 colour numbers.
extern const std::uint8_t kPalette[16][3];

// A page as an 8-bit palette PNG, deterministic bytes.
std::vector<std::uint8_t> encode_png(const Page& page);
// Decodes any PNG of 640 x 200 back to colour numbers (for tests); false if not one of ours.
bool decode_png(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& rgb, int& w,
                int& h);
bool write_png(const std::string& path, const Page& page, std::string& err);

// The speaker as a 48 kHz, 16-bit mono square wave.
class WavWriter {
public:
    static constexpr int kRate = 48000;
    bool open(const std::string& path, int volume, std::string& err);
    bool is_open() const { return file_.is_open(); }
    // The speaker changes to hz (0: off) at t ms from the start.
    void set(double t_ms, unsigned hz);
    // Writes the samples up to end_ms and the header, and commits.
    bool finish(double end_ms, std::string& err);

private:
    void render_until(std::int64_t sample);
    AtomicFile file_;
    std::int64_t written_ = 0;  // samples so far
    unsigned hz_ = 0;
    std::uint64_t phase_ = 0;  // in units of 1 / (2 * kRate) of a cycle
    std::int16_t amplitude_ = 0;
    std::vector<std::int16_t> chunk_;
};

class TraceWriter {
public:
    // integer_times: the virtual clock's whole milliseconds; else three decimals.
    bool open(const std::string& path, bool integer_times, std::string& err);
    bool is_open() const { return file_.is_open(); }
    void event(double t_ms, const std::string& text);
    bool finish(std::string& err);

private:
    AtomicFile file_;
    bool integer_ = true;
};

}  // namespace plat
