// The run as an animated GIF: one frame per picture the visual page showed, each frame holding
// only the box that changed since the frame before it, timed by the program's clock. The 16
// colours are the global colour table and the animation loops. Written through an AtomicFile,
// so a run that fails leaves no half-written GIF behind.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/capture/atomic_file.h"
#include "platform/render/screen.h"

struct GifFileType;

namespace plat {

class GifWriter {
  public:
    // A GIF delay counts hundredths of a second, in 16 bits.
    static constexpr std::int64_t kMaxDelayCs = 65535;
    // Browsers show a frame of 0 or 1 hundredths for a tenth of a second instead, so no frame is
    // made shorter than this: a picture that was shown for less gives its time to the picture
    // after it.
    static constexpr std::int64_t kMinDelayCs = 2;
    static constexpr int kMaxScale = 8;

    // Rows of the GIF per page row at scale N (each page pixel N columns wide): the whole number
    // that brings 640 N by 200 rows closest to 4:3, i.e. round(2.4 N): 2 at N = 1, 5 at N = 2.
    static int rows_per_row(int scale) {
        scale = std::clamp(scale, 1, kMaxScale);
        return (12 * scale + 2) / 5;  // round(2.4 * scale); 2.4 N is never half-way
    }

    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // scale 1..kMaxScale (clamped). err as AtomicFile::open's.
    bool open(const std::string& path, int scale, std::string& err);
    bool is_open() const { return file_.is_open(); }
    int width() const { return kWidth * scale_; }
    int height() const { return kHeight * rows_; }

    // From t_ms on (times never go back) the visual page shows `page`. Until the first call
    // the screen is black from time 0.
    void show(double t_ms, const Page& page);
    // The run ended at t_ms showing `page`: the last frames are written and the file committed.
    // err as AtomicFile::commit's, or names the encoder's fault.
    bool finish(double t_ms, const Page& page, std::string& err);
    // Gives up the file: no target is written and the temporary file is removed.
    void abandon();

  private:
    using Pixels = std::array<std::uint8_t, kWidth * kHeight>;
    struct Frame {
        Pixels px{};
        std::int64_t start_cs = 0;
    };

    static std::int64_t centis(double t_ms);
    void set_pixels(Pixels& dst, const Page& page) const;
    // The frame being shown ends at end_cs: it is held back one frame, so that a picture equal
    // to the one before it only lengthens that one.
    void end_shown(std::int64_t end_cs);
    void write_frame(const Pixels& px, std::int64_t delay_cs);
    void put_image(const Pixels& px, Rect box, int transparent, std::int64_t delay_cs);
    void fail(const char* what, int code);

    AtomicFile file_;
    GifFileType* gif_ = nullptr;
    int scale_ = 1, rows_ = 2;
    bool failed_ = false;
    std::string error_;
    bool written_any_ = false;
    Pixels base_{};  // what a decoder shows after the frames written so far
    bool held_ = false;
    Frame held_frame_;  // complete, not yet written
    std::int64_t held_end_cs_ = 0;
    Frame shown_;  // the picture on the screen now, since shown_.start_cs
    Pixels scratch_{};
};

}  // namespace plat
