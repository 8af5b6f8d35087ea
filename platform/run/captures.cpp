/*
 * Opens the run's captures, gives them up and writes its PNG pictures. open() first tests the
 * paths of pictures written later, then opens the writers that collect during the run. shot()
 * writes at once and logs to the trace only on success, while complete() in the header reports its
 * stored error at the end.
 */
#include "platform/run/captures.h"

#include "platform/capture/atomic_file.h"
#include "platform/capture/png.h"

namespace plat {

bool Captures::open(const Options& options, const Script& script, bool integer_times,
                    sound::Timeline& tones, std::string& err) {
    // Checked without opening: a FIFO's first reader must get the picture, not an early end.
    auto creatable = [&](const std::string& path) { return AtomicFile::can_open(path, err); };
    if (options.screenshot && !creatable(*options.screenshot)) return false;
    for (const ScriptEvent& e : script.events)
        if (e.kind == ScriptEvent::shot && !creatable(std::string(e.file))) return false;
    if (options.wav && !wav_.open(*options.wav, options.volume, err)) return false;
    if ((options.trace && !trace_.open(*options.trace, integer_times, err)) ||
        (options.gif && !gif_.open(*options.gif, options.gif_scale, err)) ||
        (options.record &&
         !recorder_.open(*options.record, recording_header(options.video), err))) {
        abandon();
        return false;
    }
    // Attached only once every writer has opened, so a failed open() never leaves the timeline
    // feeding an abandoned WAV.
    if (wav_.is_open()) tones.attach(wav_);
    screenshot_ = options.screenshot;
    return true;
}

void Captures::abandon() {
    wav_.abandon();
    trace_.abandon();
    gif_.abandon();
    recorder_.abandon();
}

bool Captures::shot(const std::string& file, const Page& page, double t, std::string& err) {
    if (!write_png(file, page, err)) {
        // Keeps the first failure; later ones reach only the caller through err.
        if (shot_error_.empty()) shot_error_ = err;
        return false;
    }
    trace(t, "shot " + file);
    return true;
}

bool Captures::write_screenshot(const Page& page, std::string& err) {
    return write_png(*screenshot_, page, err);
}

}  // namespace plat
