// The speaker on SDL's sound device: each change is stamped with the wall clock when it is
// made and rendered at its own sample a fixed latency later, whatever the device's buffer size.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/audio/tone.h"
#include "platform/clock.h"

namespace plat {
namespace {

constexpr int kRate = audio::ToneRenderer::kRate;

// Keeps what the sound libraries write to standard error (ALSA's complaints when no device
// opens) off the user's screen while it lives.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

class SdlSpeaker final : public Speaker {
  public:
    explicit SdlSpeaker(int volume) : tone_(volume) {}
    ~SdlSpeaker() override { close(); }

    bool open(std::string& why) override {
        if (dev_ != 0) return true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = std::string("no sound device: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlSpeaker::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to whatever the device wants; the wave is made at 48 kHz mono.
        dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (dev_ == 0) {
            why = std::string("no sound device: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // The latency covers one buffer and a margin, so that every change of the buffer's span
        // is known when it is rendered; never more than 30 ms.
        const double buffer_ms = 1000.0 * have.samples / have.freq;
        latency_ms_ = std::clamp(buffer_ms + 8.0, 12.0, 30.0);
        SDL_PauseAudioDevice(dev_, 0);
        return true;
    }

    void change(const tones::Change& c) override {
        if (dev_ == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (tone_.pending() > kMaxPending) return;  // the device stopped taking samples
        tone_.change(c);
    }

    bool lost() const override {
        // A removed device keeps calling back like SDL's dummy driver, but it is stopped.
        return dev_ != 0 && SDL_GetAudioDeviceStatus(dev_) == SDL_AUDIO_STOPPED;
    }

    void close() override {
        if (dev_ == 0) return;
        QuietStderr quiet;
        SDL_CloseAudioDevice(dev_);
        dev_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    static constexpr std::size_t kMaxPending = 100000;

    static void SDLCALL callback(void* self, Uint8* stream, int len) {
        static_cast<SdlSpeaker*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                             len / static_cast<int>(sizeof(std::int16_t)));
    }

    void fill(std::int16_t* out, int n) {
        // The stream's clock follows the wall clock minus the latency. Small differences (the
        // callback's jitter, the device's drift) are taken up one sample per buffer; a large
        // one (the first buffer, a stall) moves the stream at once.
        const double stream_ms = wall_ms() - latency_ms_;
        const auto expected = static_cast<std::int64_t>(std::llround(stream_ms * kRate / 1000.0));
        std::lock_guard<std::mutex> lock(mutex_);
        const std::int64_t err = expected - tone_.position();
        if (!locked_ || std::llabs(err) > kRate / 50) {
            tone_.seek(expected);
            locked_ = true;
        } else if (err > kRate / 1000) {
            tone_.seek(tone_.position() + 1);
        } else if (err < -kRate / 1000) {
            tone_.seek(tone_.position() - 1);
        }
        tone_.render(out, n);
    }

    audio::ToneRenderer tone_;
    std::mutex mutex_;
    SDL_AudioDeviceID dev_ = 0;
    double latency_ms_ = 30.0;
    bool locked_ = false;
};

}  // namespace

extern const SinkEntry sdl_sound_sink{"sdl", [](int volume) -> std::unique_ptr<Speaker> {
                                          return std::make_unique<SdlSpeaker>(volume);
                                      }};

}  // namespace plat
