// The speaker in the browser: the desktop's tone renderer, run on the page's main thread up to
// the present moment and handed in chunks to an AudioWorklet, which plays them a fixed margin
// later. The page makes its AudioContext after the first picture and resumes it at the first
// key or touch; until then the wave is skipped, not queued.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/backends/web/web_js.h"
#include "platform/sound/speaker.h"
#include "platform/sound/tone_renderer.h"

namespace plat {
namespace {

constexpr int kRate = sound::kRate;

// Whether the page can play at all (0), or why not: 1 the browser has no AudioWorklet, 2 the
// page came over plain http from another host, where browsers give it none. The page starts
// its context after the first picture.
EM_JS(int, web_audio_open, (), { return Module.whirlbeak.audioOpen(); });
// 0: not yet running (no context, suspended, or its worklet still loading); 1: running;
// 2: failed for good.
EM_JS(int, web_audio_state, (), { return Module.whirlbeak.audioState(); });
// samples: n of them from stream sample first on; now: the stream sample of the present moment
// (the samples past it are ahead of their time).
EM_JS(void, web_audio_play, (const std::int16_t* samples, int n, double first, double now),
      { Module.whirlbeak.audioPlay(samples, n, first, now); });
EM_JS(void, web_audio_close, (), { Module.whirlbeak.audioClose(); });

class WebSpeaker;
WebSpeaker* g_live = nullptr;

class WebSpeaker final : public Speaker {
  public:
    // The page's wave is the renderer's square wave without the desktop speaker's band filter:
    // the browser's own output stage follows, and the page's tone checks read its edges.
    explicit WebSpeaker(int volume) : tone_(volume, false) {}
    ~WebSpeaker() override { close(); }

    bool open(std::string& why) override {
        switch (web_audio_open()) {
            case 0:
                break;
            case 2:
                why = "sound needs the page over https or from localhost";
                return false;
            default:
                why = "this browser has no Web Audio worklet";
                return false;
        }
        g_live = this;
        return true;
    }

    void change(const sound::Change& c) override {
        if (g_live != this) return;
        pump_to(c.at, c.at, c.at);
        tone_.change(c);
        sounding_ = c.hz != 0;
    }
    // Whether a tone sounds, or some of the wave waits to be handed on: else nothing needs
    // handing on before the next change.
    bool sounding() const { return sounding_ || !buf_.empty(); }

    bool lost() const override { return g_live == this && web_audio_state() == 2; }

    void close() override {
        if (g_live != this) return;
        g_live = nullptr;
        web_audio_close();
    }

    // Renders the wave up to sample `to`, now being the present moment's (the wave past it is
    // the tone that holds until then), and hands on what it holds unless all of it can wait for
    // the pump at `next`, the moment the caller comes back at the latest: each sample goes to
    // the worklet at most kHold after its time, in as few messages as that allows (each costs
    // the worklet's thread more than its samples). While no context runs, the stream only
    // moves on.
    void pump_to(std::int64_t to, std::int64_t now, std::int64_t next) {
        if (web_audio_state() != 1) {
            if (to > tone_.position()) tone_.seek(to);
            buf_.clear();
            return;
        }
        // After a long stall (a hidden tab) the lost time is skipped, not played late.
        if (now - tone_.position() > kRate / 4) {
            buf_.clear();
            tone_.seek(now - kRate / 100);
        }
        if (tone_.position() < to) {
            if (buf_.empty()) first_ = tone_.position();
            const std::size_t had = buf_.size();
            buf_.resize(had + static_cast<std::size_t>(to - tone_.position()));
            tone_.render(buf_.data() + had, static_cast<int>(buf_.size() - had));
        }
        if (!buf_.empty() && next > first_ + kHold) {
            web_audio_play(buf_.data(), static_cast<int>(buf_.size()), static_cast<double>(first_),
                           static_cast<double>(now));
            buf_.clear();
        }
    }
    // How many samples from now the next pump is due: when the oldest sample held, or the
    // next one to render, has waited kHold.
    std::int64_t due(std::int64_t now) const {
        return (buf_.empty() ? tone_.position() : first_) + kHold - now;
    }

  private:
    // The worklet plays a sample 70 ms after its time: 55 ms of it for the message and 15 ms
    // for a late timer.
    static constexpr std::int64_t kHold = kRate * 55 / 1000;

    sound::ToneRenderer tone_;
    std::vector<std::int16_t> buf_;  // rendered, not yet handed on; its first sample is first_
    std::int64_t first_ = 0;
    bool sounding_ = false;
};

}  // namespace

namespace web {
double pump_speaker(double now_ms, double known_ms) {
    if (g_live == nullptr) return std::numeric_limits<double>::infinity();
    // Rendered ahead at most this far: the tone of a long wait is handed on as it goes.
    constexpr double kAheadMs = 125.0;
    // The wave is held for a wait's end, or for a wake this soon at the earliest (a sooner
    // one would cost more than the message it saves).
    constexpr double kSoonMs = 25.0;
    const std::int64_t now = sound::sample_at(now_ms);
    const std::int64_t known =
        std::max(now, sound::sample_at(std::min(known_ms, now_ms + kAheadMs)));
    g_live->pump_to(known, now, std::max(known, sound::sample_at(now_ms + kSoonMs)));
    if (!g_live->sounding()) return std::numeric_limits<double>::infinity();
    return std::max(0.0, static_cast<double>(g_live->due(now)) * 1000.0 / kRate);
}
}  // namespace web

extern const SinkEntry web_sound_sink{"web", [](int volume) -> std::unique_ptr<Speaker> {
                                          return std::make_unique<WebSpeaker>(volume);
                                      }};

}  // namespace plat
