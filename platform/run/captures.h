// The run's captures: the screenshot at the end, the script's shots, the WAV, the trace, the GIF
// and the recording of the keys. All are created before the run starts, so that a run that
// cannot write one does not start.
#pragma once

#include <optional>
#include <string>

#include "platform/capture/gif.h"
#include "platform/capture/record.h"
#include "platform/capture/trace.h"
#include "platform/capture/wav.h"
#include "platform/input/script.h"
#include "platform/render/screen.h"
#include "platform/run/options.h"
#include "platform/sound/timeline.h"

namespace plat {

class Captures {
  public:
    // Makes sure every file the options and the script name can be created, and opens the WAV
    // (a reader of the speaker's timeline) and the trace. False with err one line when one
    // cannot; nothing is left behind then.
    bool open(const Options& options, const Script& script, bool integer_times,
              sound::Timeline& tones, std::string& err);
    // Gives up every capture not yet complete: no target is written.
    void abandon();

    void trace(double t, const std::string& text) {
        if (trace_.is_open()) trace_.event(t, text);
    }
    bool tracing() const { return trace_.is_open(); }
    // A script's shot of page; false with err when it could not be written (the run then ends
    // with status 1, but goes on until then).
    bool shot(const std::string& file, const Page& page, double t, std::string& err);

    // The screen shows page from t on, while the clock moves: a frame of the GIF.
    void picture(double t, const Page& page) {
        if (gif_.is_open()) gif_.show(t, page);
    }
    // The recording of the keys (a recorder that is not open records nothing).
    Recorder& recording() { return recorder_; }
    const Recorder& recording() const { return recorder_; }

    // Completes every capture at t (the speaker silenced by then): the screenshot of page, the
    // WAV, the GIF ending on page, the recording, and the trace with "end REASON" (none when
    // reason is null). Calls failed(line) for each that could not be written, the shot that
    // failed during the run first.
    template <class Failed>
    void complete(double t, const char* reason, const Page& page, Failed&& failed) {
        std::string err;
        if (!shot_error_.empty()) failed(shot_error_);
        if (screenshot_ && !write_screenshot(page, err)) failed(err);
        if (wav_.is_open() && !wav_.finish(t, err)) failed(err);
        if (gif_.is_open() && !gif_.finish(t, page, err)) failed(err);
        if (recorder_.is_open() && !recorder_.finish(err)) failed(err);
        if (trace_.is_open()) {
            if (reason != nullptr) trace_.event(t, std::string("end ") + reason);
            if (!trace_.finish(err)) failed(err);
        }
    }

  private:
    bool write_screenshot(const Page& page, std::string& err);

    std::optional<std::string> screenshot_;
    TraceWriter trace_;
    WavWriter wav_;
    GifWriter gif_;
    Recorder recorder_;
    std::string shot_error_;
};

}  // namespace plat
