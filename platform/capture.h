// The three captures: PNG shots of a page, the speaker as WAV, the event trace. Each is written
// to a temporary file beside its target and renamed over the target only when complete, so a
// run that fails never leaves a truncated file that looks whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/tones.h"

namespace plat {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();  // abandons an uncommitted file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file PATH.XXXXXX beside the target (a target that is a device or
    // a pipe, such as /dev/null, is opened and written in place instead). False when that is
    // impossible, with err one line such as "cannot create /nonexistent/x.png: No such file or
    // directory".
    bool open(const std::string& path, std::string& err);
    bool is_open() const { return f_ != nullptr; }
    void write(const void* data, std::size_t n);  // errors are remembered for commit()
    void seek(long offset);                       // absolute
    // Flushes, fsyncs, closes and renames over the target. On any error (of an earlier write
    // too) it removes the temporary file, leaves the target untouched and returns false with err
    // one line such as "cannot write out.wav: No space left on device".
    bool commit(std::string& err);
    void abandon();  // removes the temporary file
    const std::string& path() const { return path_; }

  private:
    std::FILE* f_ = nullptr;
    std::string path_, tmp_;
    bool failed_ = false;
    int errno_ = 0;
    bool direct_ = false;  // the target is a device or pipe, written in place
};

// The visual palette: RGB of the 16 colour numbers.
extern const std::uint8_t kPalette[16][3];

// A page as an 8-bit palette PNG, deterministic bytes.
std::vector<std::uint8_t> encode_png(const Page& page);
// Decodes any PNG to 8-bit RGB triples, row by row (for tests); false if it is not a PNG.
bool decode_png(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& rgb, int& w,
                int& h);
// Writes encode_png(page) through an AtomicFile; err as AtomicFile's.
bool write_png(const std::string& path, const Page& page, std::string& err);

// The speaker as a 48 kHz, 16-bit mono square wave, streamed to the temporary file in chunks:
// a reader of the speaker's timeline. The amplitude is round(16384 * volume / 100). The RIFF
// sizes being 32-bit, samples past about 12.4 hours are not written.
class WavWriter final : public tones::Reader {
  public:
    static constexpr int kRate = tones::kRate;
    // volume 0..100 (clamped). err as AtomicFile::open's.
    bool open(const std::string& path, int volume, std::string& err);
    bool is_open() const { return file_.is_open(); }
    // Writes the wave up to the change's sample, then follows the change.
    void change(const tones::Change& c) override;
    // Writes the samples up to round(end_ms * 48) and the header, and commits; err as commit's.
    bool finish(double end_ms, std::string& err);
    // Gives up the file: no target is written and the temporary file is removed.
    void abandon() { file_.abandon(); }

  private:
    void render_until(std::int64_t sample);
    AtomicFile file_;
    std::int64_t written_ = 0;  // samples so far
    tones::SquareWave wave_;
    std::int16_t amplitude_ = 0;
    std::vector<std::uint8_t> chunk_;  // little-endian samples on their way to the file
};

class TraceWriter {
  public:
    // integer_times: the virtual clock's whole milliseconds ("%lld"); else three decimals.
    // Each event is one line: the time, a blank, the text. err as AtomicFile's.
    bool open(const std::string& path, bool integer_times, std::string& err);
    bool is_open() const { return file_.is_open(); }
    void event(double t_ms, const std::string& text);
    bool finish(std::string& err);
    // Gives up the file: no target is written and the temporary file is removed.
    void abandon() { file_.abandon(); }

  private:
    AtomicFile file_;
    bool integer_ = true;
};

}  // namespace plat
