// The speaker on SDL's sound device: each change is stamped with the wall clock when it is
// made and rendered at its own sample a fixed latency later, whatever buffer that sample falls
// in. The device's own clock, as its callbacks show it, says which sample is due.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
        if (opened_) return true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Whirlbeak");
        prefer_short_latency();
        QuietStderr quiet;
        // Each driver in turn until one opens a device; what each answered makes the reason
        // when none does.
        std::string answers;
        auto stream = std::make_unique<Stream>(this);
        SDL_AudioDeviceID dev = 0;
        for (const std::string& driver : audio_drivers()) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
            std::string error;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                error = SDL_GetError();
            } else if ((dev = open_device(*stream)) == 0) {
                error = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
            if (dev != 0) break;
            // (Some drivers begin their messages with their own name.)
            if (error.size() > driver.size() + 2 &&
                SDL_strncasecmp(error.c_str(), driver.c_str(), driver.size()) == 0 &&
                error.compare(driver.size(), 2, ": ") == 0)
                error.erase(0, driver.size() + 2);
            answers += (answers.empty() ? "" : "; ") + driver + ": " +
                       (error.empty() ? "no device" : error);
        }
        if (dev == 0) {
            why = "no sound device: " + (answers.empty() ? "no sound driver" : answers);
            return false;
        }
        quiet_alsa_errors();
        const char* driver = SDL_GetCurrentAudioDriver();
        stalls_ = driver != nullptr && std::strcmp(driver, "pipewire") == 0;
        // A new PipeWire stream keeps the latency of the last from its first buffer; PulseAudio's
        // null sink takes two buffers of a new stream, then none for a while, and its first tone
        // lands some 5 ms from the rest, at times with an edge too many; SDL's file-writing
        // driver starts its file anew. Only PipeWire's stream is closed through a silence.
        parks_ = stalls_;
        opened_ = true;
        quit_ = park_ = wake_ = parked_ = false;
        failed_ = false;
        play(dev, std::move(stream));
        parker_ = std::thread([this] {
            park_and_wake();
            SDL_TLSCleanup();  // (SDL cleans up only its own threads)
        });
        return true;
    }

    void change(const sound::Change& c) override {
        if (!opened_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (tone_.pending() > kMaxPending) return;  // the device stopped taking samples
        tone_.change(c);
        // (A stream about to be closed is opened again at once.)
        if (c.hz != 0 && (parked_ || park_) && !wake_) {
            wake_ = true;
            wake_at_ = c.at;
            wakeup_.notify_one();
        }
    }

    bool lost() const override {
        // A removed device keeps calling back like SDL's dummy driver, but it is stopped; a
        // PipeWire stream whose server went away just stops calling. (PulseAudio's may pause
        // for a second while its server lives: its server's loss stops the device.) A stream
        // that would not open again after a silence is lost too.
        if (!opened_) return false;
        if (failed_) return true;
        std::lock_guard<std::mutex> lock(device_mutex_);
        if (dev_ == 0) return false;  // closed through a silence
        if (SDL_GetAudioDeviceStatus(dev_) == SDL_AUDIO_STOPPED) return true;
        const double last = stream_last_fill_->load(std::memory_order_relaxed);
        return stalls_ && last >= 0 && wall_ms() - last > kStallMs;
    }

    void close() override {
        if (!opened_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            wakeup_.notify_one();
        }
        if (parker_.joinable()) parker_.join();
        if (closer_.joinable()) closer_.join();
        // A lost device is closed on a thread of its own while the run goes on: standard
        // error, the run's too, stays as it is then.
        std::optional<QuietStderr> quiet;
        if (!lost()) quiet.emplace();
        if (dev_ != 0) SDL_CloseAudioDevice(dev_);
        dev_ = 0;
        stream_.reset();
        opened_ = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    static constexpr std::size_t kMaxPending = 100000;
    // A device that has not called for this long has stopped (a stopped process, or one that
    // waits for a slow disk, is seldom held so long).
    static constexpr double kStallMs = 1000;
    // After this much silence (the title card, the help page) the stream is closed: a running
    // one costs its callbacks and the server's work however quiet it is. The next tone opens a
    // new one, which takes a few milliseconds, less than the buffer and guard the program's
    // clock is played behind: the tone still starts on time.
    static constexpr std::int64_t kParkSamples = kRate;
    // The most a new stream's latency may grow so that its first tone is whole.
    static constexpr double kMaxLateMs = 8;

    // One stream of the device, from its opening to its closing: its own clock, since a new
    // stream starts anew. A stream being closed may call once more; it then plays silence.
    struct Stream {
        explicit Stream(SdlSpeaker* s) : speaker(s) {}
        SdlSpeaker* speaker;
        sound::DeviceClock clock{kGuardMs};
        std::int64_t position = 0;          // of the next buffer, on the audio thread
        std::atomic<double> last_fill{-1};  // the wall-clock time of the last callback
        double margin_ms = kGuardMs;        // how far behind the line the program plays
        std::int64_t starts_at = -1;        // the sample of the tone that opened it
        bool live = true;                   // under the speaker's mutex_
    };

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

    // Opens a stream, paused. The program's clock is played one buffer and a guard behind the
    // device's line, so that every change of a buffer's span is known when it is rendered.
    static SDL_AudioDeviceID open_device(Stream& stream) {
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = samples_wanted();
        want.callback = &SdlSpeaker::callback;
        want.userdata = &stream;
        // SDL converts to whatever the device wants; the wave is made at 48 kHz mono.
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (dev != 0) {
            stream.margin_ms = 1000.0 * have.samples / have.freq + kGuardMs;
            stream.clock = sound::DeviceClock(stream.margin_ms);
        }
        return dev;
    }

    // The stream plays from now on.
    void play(SDL_AudioDeviceID dev, std::unique_ptr<Stream> stream) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            parked_ = false;
            silent_ = 0;
            std::lock_guard<std::mutex> device(device_mutex_);
            stream_last_fill_ = &stream->last_fill;
            stream_ = std::move(stream);
            dev_ = dev;
        }
        SDL_PauseAudioDevice(dev, 0);
    }

    // On a thread of its own: closes the stream after a silence, opens a new one at the next
    // tone. The closing runs beside it (PulseAudio's can take a second and more), so that a
    // tone right after it is not held up.
    void park_and_wake() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wakeup_.wait(lock,
                         [this] { return quit_ || (park_ && !parked_) || (wake_ && parked_); });
            if (quit_) return;
            if (park_ && !parked_) {
                park_ = false;
                parked_ = true;
                stream_->live = false;
                SDL_AudioDeviceID dev;
                std::unique_ptr<Stream> stream;
                {
                    std::lock_guard<std::mutex> device(device_mutex_);
                    dev = std::exchange(dev_, 0);
                    stream = std::move(stream_);
                }
                lock.unlock();
                if (closer_.joinable()) closer_.join();
                closer_ = std::thread([dev, s = std::move(stream)] {
                    SDL_CloseAudioDevice(dev);
                    SDL_TLSCleanup();
                });
                lock.lock();
                continue;
            }
            wake_ = false;
            auto stream = std::make_unique<Stream>(this);
            stream->starts_at = wake_at_;
            lock.unlock();
            const SDL_AudioDeviceID dev = open_device(*stream);
            if (dev == 0) {
                failed_ = true;  // said as a lost device; the run looks for another
                return;
            }
            play(dev, std::move(stream));
            lock.lock();
        }
    }

    static void SDLCALL callback(void* stream, Uint8* out, int len) {
        auto* s = static_cast<Stream*>(stream);
        s->speaker->fill(*s, reinterpret_cast<std::int16_t*>(out),
                         len / static_cast<int>(sizeof(std::int16_t)));
    }

    void fill(Stream& s, std::int16_t* out, int n) {
        const double now = wall_ms();
        if (s.last_fill.load(std::memory_order_relaxed) < 0 && s.starts_at >= 0) {
            // A stream that took longer to open than its margin would cut the start of the
            // tone that opened it: played that much further behind, the whole tone is heard
            // (a stream that took very long loses the start instead of being late throughout).
            const double late = now - static_cast<double>(s.starts_at) * 1000.0 / kRate;
            if (late > s.margin_ms && late < s.margin_ms + kMaxLateMs)
                s.clock = sound::DeviceClock(late);
        }
        s.last_fill.store(now, std::memory_order_relaxed);
        const std::int64_t due = s.clock.at(now, s.position);
        s.position += n;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!s.live) {
            std::fill(out, out + n, std::int16_t{0});
            return;
        }
        if (due != tone_.position()) tone_.seek(due);
        tone_.render(out, n);
        if (!tone_.silent()) {
            silent_ = 0;
        } else if ((silent_ += n) >= kParkSamples && !park_ && parks_) {
            park_ = true;
            wakeup_.notify_one();
        }
    }

    // The buffer the callback fills: small, since the program's clock is played one buffer
    // behind the device's line. The server keeps its own 20 ms so as not to run dry on a busy
    // machine: libpulse (SDL's own driver, and ALSA's pulse plugin) takes that from the
    // environment. SDL's pulse driver keeps a steadier pace with the larger buffer.
    static int samples_wanted() {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver && std::strcmp(driver, "pulseaudio") == 0 ? 512 : 256;
    }

    static constexpr double kGuardMs = 1.5;
    sound::ToneRenderer tone_;
    // mutex_ guards the tone and the state below; device_mutex_ the stream that plays.
    std::mutex mutex_;
    mutable std::mutex device_mutex_;
    std::condition_variable wakeup_;
    SDL_AudioDeviceID dev_ = 0;
    std::unique_ptr<Stream> stream_;
    const std::atomic<double>* stream_last_fill_ = nullptr;
    std::int64_t silent_ = 0;   // samples of silence the stream played last
    bool park_ = false;         // the stream has been silent long enough to close
    bool wake_ = false;         // a tone came while it was closed
    std::int64_t wake_at_ = 0;  // its sample
    bool parked_ = false;       // closed through a silence
    bool quit_ = false;
    std::atomic<bool> opened_{false};
    std::atomic<bool> failed_{false};  // a new stream would not open
    std::thread parker_, closer_;
    bool stalls_ = false;  // a lost device only stops calling
    bool parks_ = false;   // the stream is closed through a silence
};

}  // namespace

// SDL keeps each thread's error text until the thread's data is cleaned up, which it does by
// itself only for its own threads.
extern const SinkEntry sdl_sound_sink{
    "sdl",
    [](int volume) -> std::unique_ptr<Speaker> { return std::make_unique<SdlSpeaker>(volume); },
    [] { SDL_TLSCleanup(); }};

}  // namespace plat
