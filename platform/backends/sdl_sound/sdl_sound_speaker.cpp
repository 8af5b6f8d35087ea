// The speaker on SDL's sound device: each change is stamped with the wall clock when it is
// made and rendered at its own sample a fixed latency later, whatever buffer that sample falls
// in. The device's own clock, as its callbacks show it, says which sample is due.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/sdl_sound/sdl_sound_quiet.h"
#include "platform/run/clock.h"
#include "platform/sound/device_clock.h"
#include "platform/sound/speaker.h"
#include "platform/sound/tone_renderer.h"

namespace plat {
namespace {

using sdl_sound::prefer_short_latency;
using sdl_sound::quiet_alsa_errors;
using sdl_sound::QuietStderr;

constexpr int kRate = sound::ToneRenderer::kRate;

class SdlSpeaker final : public Speaker {
  public:
    explicit SdlSpeaker(int volume) : tone_(volume) {}
    ~SdlSpeaker() override { close(); }

    bool open(std::string& why) override {
        if (dev_ != 0) return true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Whirlbeak");
        prefer_short_latency();
        QuietStderr quiet;
        // Each driver in turn until one opens a device; what each answered makes the reason
        // when none does.
        std::string answers;
        SDL_AudioSpec have{};
        for (const std::string& driver : audio_drivers()) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
            std::string error;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                error = SDL_GetError();
            } else if ((dev_ = open_device(have)) == 0) {
                error = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
            if (dev_ != 0) break;
            // (Some drivers begin their messages with their own name.)
            if (error.size() > driver.size() + 2 &&
                SDL_strncasecmp(error.c_str(), driver.c_str(), driver.size()) == 0 &&
                error.compare(driver.size(), 2, ": ") == 0)
                error.erase(0, driver.size() + 2);
            answers += (answers.empty() ? "" : "; ") + driver + ": " +
                       (error.empty() ? "no device" : error);
        }
        if (dev_ == 0) {
            why = "no sound device: " + (answers.empty() ? "no sound driver" : answers);
            return false;
        }
        // The program's clock is played one buffer and a guard behind the device's line, so
        // that every change of a buffer's span is known when it is rendered.
        quiet_alsa_errors();
        const char* driver = SDL_GetCurrentAudioDriver();
        stalls_ = driver != nullptr && std::strcmp(driver, "pipewire") == 0;
        clock_ = sound::DeviceClock(1000.0 * have.samples / have.freq + kGuardMs);
        SDL_PauseAudioDevice(dev_, 0);
        return true;
    }

    void change(const sound::Change& c) override {
        if (dev_ == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (tone_.pending() > kMaxPending) return;  // the device stopped taking samples
        tone_.change(c);
    }

    bool lost() const override {
        // A removed device keeps calling back like SDL's dummy driver, but it is stopped; a
        // PipeWire stream whose server went away just stops calling. (PulseAudio's may pause
        // for a second while its server lives: its server's loss stops the device.)
        if (dev_ == 0) return false;
        if (SDL_GetAudioDeviceStatus(dev_) == SDL_AUDIO_STOPPED) return true;
        const double last = last_fill_.load(std::memory_order_relaxed);
        return stalls_ && last >= 0 && wall_ms() - last > kStallMs;
    }

    void close() override {
        if (dev_ == 0) return;
        // A lost device is closed on a thread of its own while the run goes on: standard
        // error, the run's too, stays as it is then.
        std::optional<QuietStderr> quiet;
        if (!lost()) quiet.emplace();
        SDL_CloseAudioDevice(dev_);
        dev_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    static constexpr std::size_t kMaxPending = 100000;
    // A device that has not called for this long has stopped (a stopped process, or one that
    // waits for a slow disk, is seldom held so long).
    static constexpr double kStallMs = 1000;

    // The drivers to try: the user's SDL_AUDIODRIVER list, else SDL's own order with PipeWire's
    // first (SDL 2.26 tries PulseAudio first, which on a PipeWire desktop goes through its
    // PulseAudio server with a higher latency). A driver whose server does not answer fails at
    // once, so the next is tried.
    static std::vector<std::string> audio_drivers() {
        std::vector<std::string> out;
        if (const char* env = std::getenv("SDL_AUDIODRIVER"); env != nullptr && *env != 0) {
            std::string list = env;
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at) out.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
            return out;
        }
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const std::string d = SDL_GetAudioDriver(i);
            // SDL picks these two only by name: no sound reaches anyone through them.
            if (d == "disk" || d == "dummy") continue;
            if (d == "pipewire")
                out.insert(out.begin(), d);
            else
                out.push_back(d);
        }
        return out;
    }

    SDL_AudioDeviceID open_device(SDL_AudioSpec& have) {
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = samples_wanted();
        want.callback = &SdlSpeaker::callback;
        want.userdata = this;
        // SDL converts to whatever the device wants; the wave is made at 48 kHz mono.
        return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }

    static void SDLCALL callback(void* self, Uint8* stream, int len) {
        static_cast<SdlSpeaker*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                             len / static_cast<int>(sizeof(std::int16_t)));
    }

    void fill(std::int16_t* out, int n) {
        const double now = wall_ms();
        last_fill_.store(now, std::memory_order_relaxed);
        const std::int64_t due = clock_.at(now, device_position_);
        device_position_ += n;
        std::lock_guard<std::mutex> lock(mutex_);
        if (due != tone_.position()) tone_.seek(due);
        tone_.render(out, n);
    }

    // The buffer the callback fills: small, since the program's clock is played one buffer
    // behind the device's line. The server keeps its own 20 ms so as not to run dry on a busy
    // machine: libpulse (SDL's own driver, and ALSA's pulse plugin) takes that from the
    // environment. SDL's pulse driver keeps a steadier pace with the larger buffer.
    static int samples_wanted() {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver && std::strcmp(driver, "pulseaudio") == 0 ? 512 : 256;
    }

    sound::ToneRenderer tone_;
    std::mutex mutex_;
    SDL_AudioDeviceID dev_ = 0;
    static constexpr double kGuardMs = 1.5;
    sound::DeviceClock clock_{kGuardMs};
    std::int64_t device_position_ = 0;   // of the next buffer, on the audio thread
    std::atomic<double> last_fill_{-1};  // the wall-clock time of the last callback
    bool stalls_ = false;                // a lost device only stops calling
};

}  // namespace

// SDL keeps each thread's error text until the thread's data is cleaned up, which it does by
// itself only for its own threads.
extern const SinkEntry sdl_sound_sink{
    "sdl",
    [](int volume) -> std::unique_ptr<Speaker> { return std::make_unique<SdlSpeaker>(volume); },
    [] { SDL_TLSCleanup(); }};

}  // namespace plat
