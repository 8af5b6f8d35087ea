/*
 * Runs the program's graphics, keyboard, timing and sound calls against one Runtime object, made
 * on first use. start() reads the options and opens the captures, and initgraph() picks a backend,
 * calling start() itself if nobody has. From then on kbhit(), getch() and delay() drive the run:
 * they deliver script events that have come due, check for a stop, and let time pass on the
 * backend's clock. Stops found there go through end(), and a plain return from main goes through
 * the exit hook; both meet in complete(), which does its work once.
 */
#include "platform/runtime.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <thread>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/notify.h"

namespace plat {
namespace {

volatile std::sig_atomic_t g_signal_stop = 0;

// Does nothing but store to a sig_atomic_t, since little else is allowed inside a signal handler;
// check_stop() does the real work later, in normal code.
extern "C" void on_stop_signal(int) {
    g_signal_stop = 1;
}

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART a blocking call such as read() returns with EINTR when a signal comes, so
    // a wait can get back to checking the flag.
    sa.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

// The new-handler. It removes itself first, so that an allocation failing while the run is being
// ended throws bad_alloc instead of entering here again.
void out_of_memory() {
    std::set_new_handler(nullptr);
    std::fputs("whirlbeak: out of memory\n", stderr);
    Runtime::instance().end(EndReason::error, 1);
}

extern "C" void at_exit_hook() {
    Runtime::instance().finish_at_exit();
}

constexpr double kNever = std::numeric_limits<double>::infinity();

// The word for the trace's closing "end" line; nullptr for an error, in which case complete()
// writes no such line.
const char* reason_name(EndReason r) {
    switch (r) {
        case EndReason::esc:
            return "esc";
        case EndReason::script:
            return "script";
        case EndReason::window:
            return "window";
        case EndReason::signal:
            return "signal";
        case EndReason::error:
            return nullptr;
    }
    return nullptr;
}

[[noreturn]] void fail_start(const std::string& line) {
    std::fprintf(stderr, "whirlbeak: %s\n", line.c_str());
    std::exit(2);
}

// The path "-" reads standard input to its end. Reaching the end of a file does not set bad(), so
// that test catches real read errors and an empty file is no failure.
bool read_all(const std::string& path, std::string& out, std::string& err) {
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        err = "read error";
        return false;
    }
    return true;
}

}  // namespace

// Sets the same flag as the handler, so the run ends with reason "signal" at its next
// check_stop().
void request_signal_stop() noexcept {
    g_signal_stop = 1;
}
bool signal_stop_requested() noexcept {
    return g_signal_stop != 0;
}
void warn(const std::string& message) {
    Runtime::instance().warn(message);
}

// Kept outside Runtime so that the setting survives reset(), which destroys the object between
// runs.
static bool g_throw_on_end = false;

Runtime*& Runtime::slot() {
    static Runtime* r = nullptr;  // lives until the process ends, atexit handlers included
    return r;
}

// r is a reference to the pointer inside slot(), so assigning to it is what stores the new object.
Runtime& Runtime::instance() {
    Runtime*& r = slot();
    if (r == nullptr) r = new Runtime;
    return *r;
}

void Runtime::set_throw_on_end(bool on) {
    g_throw_on_end = on;
}

// Completes no captures itself, and leaves references obtained from instance() dangling; the next
// instance() call builds a fresh object that needs its own start().
void Runtime::reset() {
    delete slot();
    slot() = nullptr;
    g_signal_stop = 0;
}

Runtime::Runtime() = default;

void Runtime::start(int argc, char** argv) {
    // A second call is ignored, so the first command line stays in force for this object.
    if (started_) return;
    started_ = true;
    wall_reset();

    ParseResult pr = parse_options(argc, argv, options_);
    if (pr.kind == ParseResult::exit_ok) {
        std::fputs(pr.output.c_str(), stdout);
        if (!pr.output.empty() && pr.output.back() != '\n') std::fputc('\n', stdout);
        std::exit(0);
    }
    if (pr.kind == ParseResult::error) {
        std::fprintf(stderr, "%s\n", pr.output.c_str());
        std::exit(2);
    }
    const bool headless = options_.video == VideoMode::headless;
    real_clock_ = !headless;
    if (headless && options_.audio == AudioMode::on)
        fail_start(
            "--audio=on: the headless mode opens no sound device; accepted with "
            "--video=headless: --audio=off or --audio=auto");

    std::string text;
    if (options_.keys) text = *options_.keys;
    // A key file's text replaces the text of the keys option, because read_all() assigns rather
    // than appends.
    if (options_.keys_file) {
        std::string err;
        if (!read_all(*options_.keys_file, text, err))
            fail_start("cannot read the key script " + *options_.keys_file + ": " + err);
    }
    ScriptError serr;
    if (!parse_script(text, script_, serr)) fail_start(serr.message);

    // Every output must be creatable before anything starts; nothing is left behind if not.
    std::string err;
    auto probe = [&](const std::string& path) {
        AtomicFile f;
        if (!f.open(path, err)) {
            wav_.abandon();
            trace_.abandon();
            fail_start(err);
        }
        f.abandon();
    };
    if (options_.screenshot) probe(*options_.screenshot);
    for (const ScriptEvent& e : script_.events)
        if (e.kind == ScriptEvent::shot) probe(e.file);
    if (options_.wav) {
        if (!wav_.open(*options_.wav, options_.volume, err)) fail_start(err);
        tones_.attach(wav_);
    }
    // The WAV file may already be open here, so it is abandoned before the exit.
    if (options_.trace && !trace_.open(*options_.trace, headless, err)) {
        wav_.abandon();
        fail_start(err);
    }
    // With the events key, shot, key, shot this ends at 3: script_keys_left() is true while
    // next_event_ is below 3, and the last shot does not count. Without keys it stays 0.
    for (std::size_t i = 0; i < script_.events.size(); ++i)
        if (script_.events[i].kind == ScriptEvent::key) last_key_event_ = i + 1;

    install_signal_handlers();
    std::set_new_handler(out_of_memory);
    // start() can run again after reset(), but one registration is enough, as the hook looks up
    // the current instance when it runs.
    static bool hooked = false;
    if (!hooked) std::atexit(at_exit_hook);
    hooked = true;

    // --audio=on must find its device before anything starts; --audio=auto looks for one once
    // there is a screen to play on, so that a run that cannot start says only why.
    if (options_.audio == AudioMode::on) open_speaker();
}

// Called from start() for --audio=on, where a failure ends the program, and from initgraph() for
// --audio=auto, where it costs only a warning. On failure speaker_ is emptied, so a non-null
// speaker_ means an opened device attached to tones_.
void Runtime::open_speaker() {
#ifdef WHIRLBEAK_HAVE_AUDIO
    speaker_ = make_sdl_speaker(options_.volume);
    std::string why;
    if (speaker_->open(why)) {
        tones_.attach(*speaker_);
        return;
    }
    speaker_.reset();
    if (options_.audio == AudioMode::on) {
        wav_.abandon();
        trace_.abandon();
        fail_start("--audio=on: " + why);
    }
    warn(why + "; playing silently");
#else
    if (options_.audio == AudioMode::on) {
        wav_.abandon();
        trace_.abandon();
        fail_start("--audio=on: this build has no sound support");
    }
#endif
}

// The backend's clock counts as soon as there is a backend, and still does after closegraph(),
// which keeps the object. Before that it is wall time, or a constant 0 for a headless run.
double Runtime::now() {
    if (backend_) return backend_->now();
    return real_clock_ ? wall_ms() : 0.0;
}

void Runtime::trace(const std::string& text) {
    if (trace_.is_open()) trace_.event(now(), text);
}

// Failure does not end the program: it prints the cause and leaves grNotDetected for
// graphresult(). A call while graphics are open does nothing.
void Runtime::initgraph() {
    if (graphics_open_) return;
    if (!started_) {
        // A program that never handed over its command line runs with the defaults.
        char name[] = "whirlbeak";
        char* argv[] = {name, nullptr};
        start(1, argv);
    }
    std::string why;
    bool terminal = false;  // the terminal backend owns the terminal: warnings wait
    switch (options_.video) {
        case VideoMode::headless:
            backend_ = make_headless_backend(host_);
            break;
        case VideoMode::window:
#ifdef WHIRLBEAK_HAVE_WINDOW
            backend_ = make_window_backend(host_, options_);
#else
            why = "this build has no window support";
#endif
            break;
        case VideoMode::terminal:
#ifdef WHIRLBEAK_HAVE_TERMINAL
            backend_ = make_terminal_backend(host_, options_);
            terminal = true;
#else
            why = "this build has no terminal support";
#endif
            break;
        case VideoMode::auto_:
#ifdef WHIRLBEAK_HAVE_WINDOW
            // The window is preferred when a display is available. The choice is made once: if the
            // chosen backend then fails to open, no other is tried.
            if (window_display_available()) {
                backend_ = make_window_backend(host_, options_);
                break;
            }
#endif
#ifdef WHIRLBEAK_HAVE_TERMINAL
            // Both ends must be a terminal, so a run with redirected input or output is not played
            // there.
            if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
                backend_ = make_terminal_backend(host_, options_);
                terminal = true;
                break;
            }
#endif
            why =
                "no display and no terminal to play in (try --video=headless for a run "
                "without a screen)";
            break;
    }
    if (backend_ && !backend_->open(why)) backend_.reset();
    if (!backend_) {
        // With no backend, now() must follow wall time and wait_for() must sleep, even if the
        // headless mode was asked for; otherwise time would stand still.
        real_clock_ = true;
        std::fprintf(stderr, "whirlbeak: %s\n", why.c_str());
        graph_result_ = grNotDetected;
        return;
    }
    real_clock_ = backend_->real_time();
    screen_.reset();
    graphics_open_ = true;
    backend_open_ = true;
    defer_warnings_ = terminal;
    graph_result_ = grOk;
    // Comes after defer_warnings_ and backend_open_ are set, so that a warning about a missing
    // sound device is held back while the terminal backend is showing.
    if (options_.audio == AudioMode::auto_ && options_.video != VideoMode::headless) open_speaker();
}

// backend_ is closed but not destroyed, because now() and virtual waits still use its clock. Held
// warnings are printed only after the close, when the terminal has been given back.
void Runtime::closegraph() {
    if (!graphics_open_) return;
    graphics_open_ = false;
    if (backend_open_) {
        backend_->close();
        backend_open_ = false;
    }
    flush_warnings();
}

// An error code stays in place while graphics are closed, so asking twice gives the same answer.
std::int16_t Runtime::graphresult() {
    const std::int16_t r = graph_result_;
    if (graphics_open_) graph_result_ = grOk;
    return r;
}

void Runtime::require_graphics() {
    if (graphics_open_) return;
    std::fputs("BGI Error: Graphics not initialized (use 'initgraph')\n", stderr);
    end(EndReason::error, 255);
}

void Runtime::setactivepage(int p) {
    require_graphics();
    trace("active " + std::to_string(p));
    screen_.setactivepage(p);
}

void Runtime::setvisualpage(int p) {
    require_graphics();
    trace("visual " + std::to_string(p));
    screen_.setvisualpage(p);
}

// Infinity when no event is left lets callers take a minimum without a special case.
double Runtime::next_due_time() const {
    if (next_event_ >= script_.events.size()) return kNever;
    return static_cast<double>(script_.events[next_event_].time_ms);
}

// Works through the events in script order and stops at the first that is not due. With events at
// 100, 100 and 250 and the clock at 120, the first two are delivered and 250 becomes the next due
// time.
void Runtime::deliver_due() {
    const double t = now();
    while (next_event_ < script_.events.size() &&
           static_cast<double>(script_.events[next_event_].time_ms) <= t) {
        const ScriptEvent& e = script_.events[next_event_++];
        if (e.kind == ScriptEvent::key)
            keys_.push(e.keystroke);  // a keystroke that finds the buffer full is lost
        else
            take_shot(e.file);
    }
}

// Calls to end() do not return, so a signal takes precedence over a closed window. The finished_
// test keeps a run that is already completing from being ended again.
void Runtime::check_stop() {
    if (finished_) return;
    if (signal_stop_requested()) end(EndReason::signal);
    if (backend_open_ && backend_->quit_requested()) end(EndReason::window);
    if (speaker_ && speaker_->lost()) {
        // The speaker is detached from the timeline before it is closed and freed, so tones_ is
        // not left with a device that is gone.
        tones_.detach(*speaker_);
        speaker_->close();
        speaker_.reset();
        warn("the sound device was lost; going on silently");
    }
}

// Sleeps from event to event until the deadline. With a deadline of 50 and a shot at 20, it waits
// until 20, takes the shot, then waits until 50. Delivery comes before the deadline test, so an
// event due exactly at the deadline is handled before returning.
void Runtime::wait_for(double deadline, bool wake_on_key) {
    for (;;) {
        deliver_due();
        check_stop();
        const double t = now();
        if (t >= deadline || (wake_on_key && !keys_.empty())) break;
        const double until = std::min(deadline, next_due_time());
        // A virtual-clock backend is used even after it is closed, since its wait is what moves
        // the time on. A closed real-time backend is passed over for the plain sleep below.
        if (backend_open_ || (backend_ && !backend_->real_time())) {
            backend_->wait_until(until, wake_on_key);
        } else if (!real_clock_) {
            return;  // a virtual clock with no backend yet: no time can pass
        } else {
            // Graphics are closed (or never opened): nothing to show and no keyboard to read.
            const double step = std::min(until - t, 5.0);
            // At most 5 ms at a time, even for an infinite deadline, so that the loop soon sees a
            // stop signal. A step of zero or less returns at once and the loop delivers the event.
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(step));
        }
    }
}

bool Runtime::script_keys_left() const {
    return next_event_ < last_key_event_;
}

int Runtime::kbhit() {
    deliver_due();
    if (backend_open_) backend_->poll();
    check_stop();
    if (!keys_.empty()) return 1;
    // In virtual time nobody can press a key once the script has run out, so a program polling for
    // one would loop forever; the run ends here instead, but not before end_ms.
    if (backend_ && !backend_->real_time() && !script_keys_left() &&
        now() >= static_cast<double>(script_.end_ms))
        end(EndReason::script);
    return 0;
}

// Returns one code per call. In virtual time it moves on to the next event, which may be a shot,
// and looks again; in real time a key from the user also cuts the wait short.
int Runtime::getch() {
    for (;;) {
        deliver_due();
        if (backend_open_) backend_->poll();
        check_stop();
        if (!keys_.empty()) {
            const int code = keys_.pop_code();
            trace("key " + std::to_string(code));
            return code;
        }
        if (!real_clock_ && backend_) {
            if (!script_keys_left()) {
                // Nothing will ever come: let the remaining shots see the screen, then stop.
                wait_for(static_cast<double>(script_.end_ms), false);
                end(EndReason::script);
            }
            wait_for(next_due_time(), false);
        } else {
            wait_for(next_due_time(), true);
        }
    }
}

// Keys do not shorten the pause; they stay in the buffer for later. Even a delay of 0 delivers due
// events and checks for a stop.
void Runtime::delay(unsigned ms) {
    if (on_delay) on_delay();
    trace("delay " + std::to_string(ms));
    wait_for(now() + static_cast<double>(ms), false);
}

// Records the tone change at the current time on the timeline that the WAV writer and the speaker
// read; 0 means silence.
void Runtime::speaker(unsigned hz) {
    tones_.set(now(), hz);
}

void Runtime::sound(unsigned hz) {
    trace("sound " + std::to_string(hz));
    speaker(hz);
}

void Runtime::nosound() {
    trace("nosound");
    speaker(0);
}

void Runtime::set_video_mode(int mode) {
    char buf[32];
    // Only the low byte is shown, in upper-case hex: 0x103 gives "mode 3" and -1 gives "mode FF".
    std::snprintf(buf, sizeof buf, "mode %X", static_cast<unsigned>(mode) & 0xFFu);
    trace(buf);
}

void Runtime::take_shot(const std::string& file) {
    std::string err;
    if (!write_png(file, screen_.page(screen_.visual()), err)) {
        // The run goes on after a failed shot; the first error is kept so that complete() can
        // report it and turn exit status 0 into 1.
        if (capture_error_.empty()) capture_error_ = err;
        warn(err);
        return;
    }
    trace("shot " + file);
}

void Runtime::warn(const std::string& message) {
    const std::string line = "whirlbeak: warning: " + message + "\n";
    if (defer_warnings_ && backend_open_) {
        pending_warnings_ += line;
        return;
    }
    std::fputs(line.c_str(), stderr);
}

void Runtime::flush_warnings() {
    if (pending_warnings_.empty()) return;
    std::fputs(pending_warnings_.c_str(), stderr);
    pending_warnings_.clear();
}

// Set finished_ first, so that an end() or check_stop() reached from the steps below cannot start
// this over. The display is closed before any message is printed, and t is taken once so that the
// WAV and the trace end at the same moment.
int Runtime::complete(EndReason reason, int status) {
    if (finished_) return status;
    finished_ = true;
    const double t = now();
    tones_.set(t, 0);
    if (speaker_) {
        tones_.detach(*speaker_);
        speaker_->close();
        speaker_.reset();
    }
    if (backend_open_) {
        backend_->close();
        backend_open_ = false;
    }
    graphics_open_ = false;
    flush_warnings();

    std::string err;
    auto failed = [&](const std::string& what) {
        std::fprintf(stderr, "whirlbeak: %s\n", what.c_str());
        // A failed capture changes only a status of 0; an earlier one such as 255 is kept.
        if (status == 0) status = 1;
    };
    if (!capture_error_.empty()) failed(capture_error_);
    if (options_.screenshot &&
        !write_png(*options_.screenshot, screen_.page(screen_.visual()), err))
        failed(err);
    if (wav_.is_open()) {
        if (!wav_.finish(t, err)) failed(err);
    }
    if (trace_.is_open()) {
        if (const char* name = reason_name(reason)) trace_.event(t, std::string("end ") + name);
        if (!trace_.finish(err)) failed(err);
    }
    // The callers may leave through _Exit, which does not flush the standard streams.
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

void Runtime::end(EndReason reason, int status) {
    // Reached when the run is already ending, for example when memory runs out inside complete().
    // Calling std::exit again during exit is undefined, so the process leaves at once.
    if (finished_ && !g_throw_on_end) std::_Exit(status);
    status = complete(reason, status);
    if (g_throw_on_end) throw RunEnded{status};
    std::exit(status);
}

// Does nothing after end(), whose complete() has set finished_, or if start() never ran.
void Runtime::finish_at_exit() {
    if (finished_ || !started_) return;
    const int status = complete(EndReason::esc, 0);
    // An exit handler cannot change the status that exit() was given, so a failed capture forces
    // its own: main returned 0, the WAV could not be finished, and the process exits with 1.
    if (status != 0) std::_Exit(status);
}

}  // namespace plat
