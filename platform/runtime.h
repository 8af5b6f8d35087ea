// The platform runtime: one per process. It owns the pages, the keyboard buffer, the key script,
// the captures and the chosen backend, and carries out the old services over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/keybuffer.h"
#include "platform/options.h"
#include "platform/screen.h"
#include "platform/script.h"

namespace plat {

enum class EndReason { esc, script, window, signal, error };

class Runtime {
  public:
    static Runtime& instance();

    // Reads the command line, the key script and creates the capture files; exits with status
    // 2 (or 0 for --help/--version) before anything else happens.
    void start(int argc, char** argv);

    Screen& screen() { return screen_; }
    KeyBuffer& keys() { return keys_; }

    // Graphics start and end, and the guard every other graphics call goes through.
    void initgraph();
    void closegraph();
    std::int16_t graphresult();
    // Ends the program with the old library's message when graphics are not open.
    void require_graphics();
    void setactivepage(int p);
    void setvisualpage(int p);

    int kbhit();
    int getch();
    void delay(unsigned ms);
    void sound(unsigned hz);
    void nosound();
    void set_video_mode(int mode);

    void warn(const std::string& message);
    // The program's clock in ms since the start (virtual in headless mode).
    double clock_ms() { return now(); }

    // Ends the run: speaker off, display given back, captures completed, "end REASON" traced,
    // then the process exits (status 0, or 1 when a capture could not be written).
    [[noreturn]] void end(EndReason reason, int status = 0);
    // The end of a run whose main returned (ESC was read).
    void finish_at_exit();

    // For harnesses that run the program many times in one process: end() throws RunEnded
    // (after completing the captures) instead of exiting, and reset() starts afresh.
    struct RunEnded {
        int status;
    };
    static void set_throw_on_end(bool on);
    static void reset();
    // Called at the start of every delay, before the pause (a harness's check point).
    void (*on_delay)() = nullptr;

  private:
    Runtime();
    static Runtime*& slot();
    double now();
    void trace(const std::string& text);
    // Delivers the script's tokens whose time has come; shots are taken here.
    void deliver_due();
    double next_due_time() const;  // of the next undelivered token, or +inf
    void check_stop();
    bool script_keys_left() const;
    // Completes the captures and gives everything back; returns the exit status.
    int complete(EndReason reason, int status);
    void wait_for(double deadline, bool wake_on_key);
    void speaker(unsigned hz);
    void open_speaker();
    void take_shot(const std::string& file);
    bool complete_captures(double end_time, std::string& err);
    void flush_warnings();

    Options options_;
    Screen screen_;
    KeyBuffer keys_;
    Host host_{screen_, keys_};
    Script script_;
    std::size_t next_event_ = 0;
    std::size_t last_key_event_ = 0;  // one past the script's last keystroke
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Speaker> speaker_;
    TraceWriter trace_;
    WavWriter wav_;
    tones::Timeline tones_;  // read by wav_ and speaker_
    bool started_ = false;
    bool graphics_open_ = false;
    bool backend_open_ = false;
    bool defer_warnings_ = false;
    bool real_clock_ = false;
    bool finished_ = false;
    std::int16_t graph_result_ = -1;  // grNoInitGraph
    std::string pending_warnings_;
    std::string capture_error_;
};

}  // namespace plat
