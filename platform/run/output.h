// What the run shows and sounds: the screen the game draws on, the backend that shows it, the
// speaker, and the warning lines for the user (which wait while a backend owns the terminal).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/input/keybuffer.h"
#include "platform/render/screen.h"
#include "platform/run/backend.h"
#include "platform/run/options.h"
#include "platform/sound/speaker.h"
#include "platform/sound/timeline.h"

namespace plat {

class Output {
  public:
    // tones: the speaker's timeline, which the speaker reads while it is open.
    Output(KeyBuffer& keys, sound::Timeline& tones)
        : host_{screen_, keys, [this](const std::string& line) { tell(line); }}, tones_(tones) {}
    ~Output() {
        finish_opening();
        finish_closing();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Screen& screen() { return screen_; }

    // The backends and sound sinks to choose from (none until given).
    void use(const BackendTables& tables) { tables_ = &tables; }
    const BackendTables& tables() const { return *tables_; }

    // Chooses the backend (the one named, or the first that --video=auto may pick) and opens
    // its display. False with why, one line for the user, when none opens.
    bool open_display(const Options& options, std::string& why);
    // Gives the display back; the backend stays chosen (its clock goes on).
    void close_display();
    bool showing() const { return showing_; }
    Backend* backend() const { return backend_.get(); }
    // The chosen backend's entry (null before one is chosen).
    const BackendEntry* entry() const { return entry_; }
    // Shows what changed and collects input without waiting.
    void poll() {
        if (showing_) backend_->poll();
    }
    // How the user asked the open display to end the run.
    Stop stop() const { return showing_ ? backend_->stop() : Stop::none; }

    // Opens the first sound sink that opens; false with why when none does.
    bool open_speaker(int volume, std::string& why);
    // True once, when the device was lost. It is closed then on a thread of its own, as its
    // driver may take tens of milliseconds to give up, which the run's pauses would feel.
    bool speaker_lost();
    // With no speaker (lost, or none at the start), looks for one again now and then: each
    // attempt on a thread of its own (a driver may take a tenth of a second to answer no), the
    // first 100 ms after the loss, then backing off to one every 800 ms. True once, when one
    // opened; it plays the tone of the moment from now_ms on.
    bool speaker_back(int volume, double now_ms);
    void close_speaker();

    // The one way a line reaches the user: LINE as it stands on standard error, or, while a
    // backend that draws on the terminal shows the picture, as soon as it has given it back.
    // Allocates nothing when the line can be written at once.
    void say(std::string_view line);
    // "whirlbeak: TEXT", said so. Control characters in it are shown as \xNN.
    void tell(const std::string& text) { say(error_line(text)); }
    // "whirlbeak: warning: MESSAGE", told so.
    void warn(const std::string& message) { tell("warning: " + message); }

    // The display was given back without the backend (a crash): the lines held for it go out
    // now, and every later one at once.
    void display_released() {
        released_ = true;
        flush_warnings();
    }

  private:
    void flush_warnings();
    void finish_closing();
    void finish_opening();

    static constexpr BackendTables kNoTables{};

    const BackendTables* tables_ = &kNoTables;
    Screen screen_;
    Host host_;
    std::unique_ptr<Backend> backend_;
    const BackendEntry* entry_ = nullptr;
    bool showing_ = false;
    sound::Timeline& tones_;
    std::unique_ptr<Speaker> speaker_;
    std::thread closing_;  // closes a lost speaker
    std::atomic<bool> closed_{false};
    // An attempt to open a speaker again: its thread, whether it ended, what it opened.
    std::thread opening_;
    std::atomic<bool> opened_{false};
    std::unique_ptr<Speaker> found_;
    double retry_at_ = -1;  // the next attempt's time (-1: 100 ms from the first look)
    double retry_ms_ = 100;
    std::string pending_warnings_;
    bool released_ = false;
};

}  // namespace plat
