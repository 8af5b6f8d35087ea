// The run: one per process, from the command line to the exit. It holds the parts (input,
// output, captures, the clock) and carries the run's life: start-up, the stop signals, the
// out-of-memory handler and every way the run ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/run/captures.h"
#include "platform/run/options.h"
#include "platform/run/output.h"
#include "platform/run/stop.h"
#include "platform/run/waits.h"
#include "platform/sound/timeline.h"

namespace plat {

enum class EndReason { esc, script, window, signal, error };

// What the graphics calls keep from one call to the next. The run holds it, so that its end
// leaves the calls as closegraph would and a new run (a harness's) starts them afresh.
struct GraphicsState {
    Screen* screen = nullptr;  // while graphics are open
    bool tried = false;        // initgraph was called
    bool failed = false;       // and its last call could not open the display
    std::string font_warning;  // for the first use of the stroked font
};

class Run {
  public:
    // The run of this process, made on first use.
    static Run& current();

    // Reads the command line, the key script and creates the capture files; exits with status
    // 2 (or 0 for --help/--version) before anything else happens. A run that was never started
    // starts with the defaults when graphics open. The run chooses its backend and sound sink
    // from tables.
    void start(int argc, char** argv, const BackendTables& tables);

    // The console as the game reads it (kbhit, getch) and its pauses (delay). Each collects
    // what fell due first (the script's tokens, the backend's input, a stop asked for); what
    // kbhit and getch find in the key buffer is recorded, and a getch that finds it empty waits
    // for a keystroke, showing the picture, or ends a run whose script can bring none.
    // Non-zero while a key code waits in the buffer; ends the run when the script is over.
    int kbhit();
    // The next key code, traced as "key N".
    int getch();
    // A pause of ms: traced, shown to the harness (hooks.h), counted by the recording.
    void delay(unsigned ms);
    // The speaker changes to hz (0: off), in the WAV and on the device. Its trace line, event
    // (and hz when with_hz), carries the same moment, so that the trace tells when each tone
    // edge sounds.
    void speaker(unsigned hz, const char* event, bool with_hz);

    // One event in the trace: its text, or its name and number ("delay 20"). Nothing is
    // built when there is no trace.
    void trace(const char* text) {
        if (captures_.tracing()) captures_.trace(now(), text);
    }
    void trace(const char* name, long long number) {
        if (captures_.tracing()) captures_.trace(now(), name + (' ' + std::to_string(number)));
    }
    // A line for the user, as it stands ("BGI Error: ..."), or "whirlbeak: warning: MESSAGE":
    // on standard error, once the terminal is free (Output::say).
    void say(std::string_view line) { output_.say(line); }
    void warn(const std::string& message) { output_.warn(message); }

    // Opens the display (and, for --audio=auto, the speaker). Null, with the reason on standard
    // error, when it cannot; the clock is the wall clock then. tables: as for start.
    Screen* open_graphics(const BackendTables& tables);
    // Gives the display back; graphics().screen is null from then on.
    void close_graphics();
    GraphicsState& graphics() { return graphics_; }

    // Ends the run: speaker off, display given back, captures completed, "end REASON" traced,
    // then the process exits (status 0, or 1 when a capture could not be written).
    [[noreturn]] void end(EndReason reason, int status = 0);
    // Memory ran out (for a block of that many bytes, 0 when not known): the run ends with
    // status 1 and says so once the display has been given back. For the new-handler too: the
    // line is made without allocating, in room of its own.
    [[noreturn]] void out_of_memory(std::uint32_t block);

  private:
    Run() = default;
    ~Run() { std::free(reserve_); }
    friend void discard_run();
    friend int finish_run();
    friend void end_on_fault(const std::string& what);

    double now() const { return clock_.now(); }
    // "whirlbeak: TEXT", said so.
    void tell(const std::string& text) { output_.tell(text); }

    // Delivers the script's tokens whose time has come (shots are taken here), collects the
    // backend's input without waiting, and ends the run when a signal or the display asked it
    // to stop.
    void collect();
    // Whether a key code waits in the keyboard buffer; the next one, traced as "key N".
    bool key_waiting() const { return !input_.keys().empty(); }
    int take_key();
    // The harness's look at every delay (hooks.h).
    void before_delay(unsigned ms);
    // Waits until deadline on the run's clock (or a keystroke when wake_on_key), delivering the
    // script's tokens as they fall due.
    void wait_for(double deadline, bool wake_on_key);
    // getch found the buffer empty: waits for the next keystroke, or, when the key script is the
    // backend's only keyboard, for the script's next one, ending the run when none is left.
    void wait_for_key();
    // A run whose backend's only keyboard is the key script, which has no keystroke left and
    // has reached its end: nothing will ever come.
    bool script_over() const;
    // kbhit or getch looks at the keyboard buffer: the recording takes the keystrokes it finds
    // there for the first time.
    void keys_looked_at() { captures_.recording().look(input_.keys()); }
    // The clock is about to move on (a pause, a wait for a key) with the visual page on the
    // screen: a picture shown, for the GIF.
    void picture_shown() {
        const Screen& s = output_.screen();
        captures_.picture(now(), s.page(s.visual()));
    }
    // A pause of ms begins: the recording's clock moves on by it.
    void pause_begins(unsigned ms) {
        captures_.recording().pause(ms);
        picture_shown();
    }
    // getch begins to wait for a keystroke, and waited ms for one: the recording's clock moves
    // on by it.
    void key_wait_begins();
    void key_waited(double ms);

    // The end of a run whose main returned (ESC was read); returns the exit status.
    int finish_at_exit();
    // See end_on_fault() (stop.h).
    [[noreturn]] void fault_end(const std::string& what);
    // The process crashed of itself (signal sig, the display given back already): the captures
    // are completed as far as the run got, with no end line in the trace, and the user told.
    // The process then dies of the signal.
    void rescue(int sig);
    void deliver_due();
    // Whether the script is due on the game's clock, and that clock's time for it now.
    bool script_on_game_clock() const;
    double script_now() const;
    void check_stop();
    void open_speaker();
    [[noreturn]] void fail_start(const std::string& line, int status = 2);
    // Completes the captures and gives everything back; returns the exit status.
    int complete(EndReason reason, int status);
    // The lines of end_lines_ on standard error.
    void print_end_lines();

    Options options_;
    bool sound_wanted_ = false;  // the run plays sound when a device answers
    sound::Timeline tones_;      // read by the WAV capture and the speaker
    Input input_;
    Output output_{input_.keys(), tones_};
    Captures captures_;
    RunClock clock_;
    bool started_ = false;
    bool finished_ = false;
    std::vector<std::string> end_lines_;  // for the user once the display is given back
    char memory_line_[64] = {};           // the out-of-memory line, first of them
    void* reserve_ = nullptr;             // given back when memory runs out, for the end
    GraphicsState graphics_;
    // While getch waits on a backend whose script is due on the game's clock: when the wait
    // began (-1: not waiting) and the script's next time then, which the wait cannot pass.
    double key_wait_since_ = -1;
    double key_wait_cap_ = 0;
};

}  // namespace plat
