#include "platform/run/run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "platform/capture/atomic_file.h"
#include "platform/capture/file_id.h"
#include "platform/input/script_file.h"
#include "platform/run/backend.h"
#include "platform/run/clock.h"
#include "platform/run/console.h"
#include "platform/run/hooks.h"
#include "platform/run/stop.h"

namespace plat {
namespace {

RunHooks g_hooks;

// SIGHUP's number, for the status of a terminal that hung up, also where the system has no such
// signal (Windows: a console closed).
constexpr int kHangUp = 1;

Run*& slot() {
    static Run* r = nullptr;  // lives until the process ends, atexit handlers included
    return r;
}

void memory_ran_out() {
    Run::current().out_of_memory(0);
}

void no_memory_for_the_run() {
    static const char line[] = "whirlbeak: out of memory\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
    std::_Exit(1);
}

// Room given back to the allocator when memory runs out, so that the end can complete the
// captures and give the display back. Untouched, it costs no memory.
constexpr std::size_t kReserveBytes = 1u << 20;

extern "C" void at_exit_hook() {
    if (slot() != nullptr) {
        const int status = finish_run();
        if (status != 0) std::_Exit(status);
    }
}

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

// The files the run reads or writes, each with what names it: the key script file, the
// captures, then the key script's shots (which may name one file between them).
std::vector<NamedFile> files_of(const Options& o, const Script& script, std::size_t& shots) {
    std::vector<NamedFile> files;
    if (o.keys_file && *o.keys_file != "-") files.push_back({"--keys-file", *o.keys_file});
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--trace", &o.trace},
        {"--wav", &o.wav},
        {"--screenshot", &o.screenshot},
        {"--record", &o.record},
        {"--gif", &o.gif}};
    for (const auto& [name, path] : outputs)
        if (*path) files.push_back({name, **path});
    shots = files.size();
    for (const ScriptEvent& e : script.events)
        if (e.kind == ScriptEvent::shot)
            files.push_back({"the key script's shot:" + std::string(e.file), std::string(e.file)});
    return files;
}

}  // namespace

void set_run_hooks(const RunHooks& hooks) {
    g_hooks = hooks;
}

int finish_run() {
    return Run::current().finish_at_exit();
}

void discard_run() {
    delete slot();
    slot() = nullptr;
    clear_stop_signal();
}

Run& Run::current() {
    Run*& r = slot();
    if (r == nullptr) {
        open_closed_standard_descriptors();
        // Until the run's own handler is set in start(): not even the run could be made.
        std::set_new_handler(no_memory_for_the_run);
        r = new Run;
    }
    return *r;
}

void Run::fail_start(const std::string& line, int status) {
    captures_.abandon();
    // A stop signal while an output was being opened (a pipe waiting for its reader): the run
    // ends as the signal asked, before it began.
    if (signal_stop_requested()) std::exit(128 + stop_signal());
    tell(line);
    std::exit(status);
}

void Run::start(int argc, char** argv, const BackendTables& tables) {
    if (started_) return;
    started_ = true;
    attach_console();
    output_.use(tables);
    wall_reset();
    if (!reserve_) reserve_ = std::malloc(kReserveBytes);
    std::set_new_handler(memory_ran_out);

    const ParseResult pr = parse_options(argc, argv, options_, tables.video_choices());
    if (pr.kind == ParseResult::exit_ok) {
        std::fputs(pr.output.c_str(), stdout);
        if (!pr.output.empty() && pr.output.back() != '\n') std::fputc('\n', stdout);
        std::exit(0);
    }
    if (pr.kind == ParseResult::error) {
        say(pr.output);
        std::exit(2);
    }
    // The kind of clock is known before the display opens, from the backend named (auto picks
    // only backends on the wall clock): the trace's times and the sound follow it.
    const BackendEntry* named = tables.find_backend(options_.video);
    const bool virtual_clock = named != nullptr && named->virtual_clock;
    clock_.set_virtual(virtual_clock);
    if (virtual_clock && options_.audio == AudioMode::on)
        fail_start("--audio=on: the " + options_.video +
                   " mode opens no sound device; accepted with --video=" + options_.video +
                   ": --audio=off or --audio=auto");

    std::string text;
    if (options_.keys) text = *options_.keys;
    if (options_.keys_file) {
        // A person at a terminal would otherwise see the program wait without a word.
        if (*options_.keys_file == "-" && ::isatty(STDIN_FILENO))
            tell("reading the key script from the terminal until Ctrl+D");
        std::string err;
        // Standard input closed (<&-): nothing to read, as the shell's tools refuse it.
        if (*options_.keys_file == "-" && closed_at_start(STDIN_FILENO))
            fail_start("cannot read the key script -: " + std::string(std::strerror(EBADF)));
        if (!read_script_file(*options_.keys_file, text, err))
            fail_start("cannot read the key script " + *options_.keys_file + ": " + err);
    }
    Script script;
    ScriptError serr;
    if (!parse_script(text, script, serr)) fail_start(serr.message);
    std::string().swap(text);  // the script keeps what it needs of it
    std::string err;
    std::size_t shots = 0;
    const std::vector<NamedFile> files = files_of(options_, script, shots);
    if (!named_once(files, shots, err)) fail_start(err);

    // From the first output on, a stop signal ends the run with its captures complete and the
    // others remove the temporary files: no end at any moment leaves one behind.
    install_stop_signals();
    set_crash_rescue([](int sig) { Run::current().rescue(sig); });
    set_reader_wait_notice(
        [](const std::string& path) { Run::current().tell(path + ": waiting for a reader"); });
    set_reader_wait_stop([] { return signal_stop_requested(); });
    // Every output must be creatable before anything starts; nothing is left behind if not.
    if (!captures_.open(options_, script, virtual_clock, tones_, err)) fail_start(err);
    input_.load(std::move(script));

    static bool hooked = false;
    if (!hooked) std::atexit(at_exit_hook);
    hooked = true;

    // --audio=on must find its device before anything starts; --audio=auto looks for one once
    // there is a screen to play on, so that a run that cannot start says only why.
    if (options_.audio == AudioMode::on) open_speaker();
}

void Run::open_speaker() {
    // From here on a lost device, or one that was not there, is looked for again.
    sound_wanted_ = true;
    std::string why;
    if (output_.open_speaker(options_.volume, why)) return;
    // (Not a bad option: what the run needs is not there.)
    if (options_.audio == AudioMode::on) fail_start("--audio=on: " + why, 1);
    if (!output_.tables().sinks.empty()) warn(why + "; playing silently");
}

Screen* Run::open_graphics(const BackendTables& tables) {
    if (output_.showing()) return &output_.screen();
    if (!started_) {
        // A program that never handed over its command line runs with the defaults.
        char name[] = "whirlbeak";
        char* argv[] = {name, nullptr};
        start(1, argv, tables);
    }
    std::string why;
    if (!output_.open_display(options_, why)) {
        clock_.follow(nullptr, false);  // a backend chosen before is gone
        tell(why);
        return nullptr;
    }
    const BackendEntry& entry = *output_.entry();
    clock_.follow(output_.backend(), entry.virtual_clock);
    clock_.set_showing(true);
    output_.screen().reset();
    captures_.recording().set_header(recording_header(entry.name));
    // A virtual clock plays no sound.
    if (options_.audio == AudioMode::auto_ && !entry.virtual_clock) open_speaker();
    return &output_.screen();
}

void Run::close_graphics() {
    graphics_.screen = nullptr;
    output_.close_display();
    clock_.set_showing(false);
}

bool Run::script_on_game_clock() const {
    const BackendEntry* entry = output_.entry();
    return entry != nullptr && entry->script_on_game_clock;
}

double Run::script_now() const {
    if (!script_on_game_clock()) return now();
    // A pause is counted whole when it begins; a wait for a key as it passes, but never past the
    // script's next time, so that a slow wake-up cannot bring later tokens with it.
    const double game = static_cast<double>(captures_.recording().now());
    if (key_wait_since_ < 0) return game;
    return std::min(game + std::max(0.0, now() - key_wait_since_), key_wait_cap_);
}

void Run::key_wait_begins() {
    if (!script_on_game_clock()) return;
    key_wait_since_ = now();
    key_wait_cap_ = input_.next_due();
}

void Run::key_waited(double ms) {
    if (key_wait_since_ >= 0) {
        // The script's keystroke came at its own time, however late the wake-up.
        ms = std::min(ms, key_wait_cap_ - static_cast<double>(captures_.recording().now()));
        key_wait_since_ = -1;
    }
    captures_.recording().waited(ms);
}

void Run::deliver_due() {
    // A shot that cannot be written is told once, with the captures at the end.
    input_.deliver_due(script_now(), [this](const std::string& file) {
        std::string err;
        captures_.shot(file, output_.screen().page(output_.screen().visual()), now(), err);
    });
}

void Run::collect() {
    deliver_due();
    output_.poll();
    check_stop();
}

int Run::take_key() {
    const int code = input_.keys().pop_code();
    trace("key", code);
    return code;
}

void Run::before_delay(unsigned ms) {
    if (g_hooks.before_delay) g_hooks.before_delay(ms, now());
}

void Run::check_stop() {
    if (finished_) return;
    // A stop signal, or the terminal's keys and hang-up that stand for one, ends the run with
    // the shell's status for it: 128 + the signal's number.
    if (signal_stop_requested()) end(EndReason::signal, 128 + stop_signal());
    switch (output_.stop()) {
        case Stop::none:
            break;
        case Stop::closed:
            end(EndReason::window);
        case Stop::interrupted:
            end(EndReason::signal, 128 + SIGINT);
        case Stop::hung_up:
            end(EndReason::signal, 128 + kHangUp);
    }
    if (output_.speaker_lost()) {
        warn("the sound device was lost; going on silently");
    } else if (sound_wanted_ && output_.speaker_back(options_.volume, now())) {
        tell("sound is back: a sound device answers again");
    }
}

void Run::wait_for(double deadline, bool wake_on_key) {
    clock_.wait_for(deadline, wake_on_key, input_.keys(), [this] {
        deliver_due();
        check_stop();
        if (!script_on_game_clock()) return input_.next_due();
        // On the game's clock nothing more falls due during a pause (it was counted whole as it
        // began); in a wait for a key, the next token's time is that far from the wait's start.
        if (key_wait_since_ < 0) return std::numeric_limits<double>::infinity();
        return key_wait_since_ + (key_wait_cap_ - static_cast<double>(captures_.recording().now()));
    });
}

void Run::wait_for_key() {
    const BackendEntry* entry = output_.entry();
    if (entry == nullptr || !entry->script_ends_run) return wait_for(input_.next_due(), true);
    if (!input_.keys_left()) {
        // Nothing will ever come: let the remaining shots see the screen, then stop.
        wait_for(input_.end_ms(), false);
        end(EndReason::script);
    }
    wait_for(input_.next_due(), false);
}

int Run::kbhit() {
    collect();
    keys_looked_at();
    if (key_waiting()) return 1;
    if (script_over()) end(EndReason::script);
    return 0;
}

int Run::getch() {
    double waiting_since = -1;  // when this getch found the buffer empty
    for (;;) {
        collect();
        if (key_waiting()) {
            if (waiting_since >= 0) key_waited(now() - waiting_since);
            keys_looked_at();
            return take_key();
        }
        if (waiting_since < 0) {
            keys_looked_at();
            waiting_since = now();
            key_wait_begins();
            picture_shown();
        }
        wait_for_key();
    }
}

void Run::delay(unsigned ms) {
    before_delay(ms);
    trace("delay", ms);
    pause_begins(ms);
    wait_for(now() + static_cast<double>(ms), false);
}

bool Run::script_over() const {
    const BackendEntry* entry = output_.entry();
    return entry != nullptr && entry->script_ends_run && !input_.keys_left() &&
           now() >= input_.end_ms();
}

void Run::speaker(unsigned hz, const char* event, bool with_hz) {
    const double t = now();
    if (captures_.tracing())
        captures_.trace(t, with_hz ? event + (' ' + std::to_string(hz)) : std::string(event));
    tones_.set(t, hz);
}

int Run::complete(EndReason reason, int status) {
    if (finished_) return status;
    finished_ = true;
    const double t = now();
    tones_.set(t, 0);
    output_.close_speaker();
    // The captures before the display is given back, so that they are whole even when giving
    // it back fails (the display gone); their errors are told once it has been.
    const Screen& screen = output_.screen();
    captures_.complete(t, reason_name(reason), screen.page(screen.visual()),
                       [&](const std::string& what) {
                           end_lines_.push_back(what);
                           if (status == 0) status = 1;
                       });
    // A stop signal while ending (in the wait for a FIFO's reader) ends with the signal's status.
    if (signal_stop_requested() && status < 128) status = 128 + stop_signal();
    close_graphics();
    print_end_lines();
    return status;
}

void Run::print_end_lines() {
    if (memory_line_[0] != '\0') say(memory_line_);
    memory_line_[0] = '\0';
    for (const std::string& line : end_lines_) tell(line);
    end_lines_.clear();
    std::fflush(stdout);
    std::fflush(stderr);
}

void Run::fault_end(const std::string& what) {
    end_lines_.insert(end_lines_.begin(), what);
    if (!finished_) {
        complete(EndReason::error, 1);
    } else {
        // Already ending, in giving the display back: the captures are complete.
        print_end_lines();
    }
    std::_Exit(1);
}

void Run::out_of_memory(std::uint32_t block) {
    std::set_new_handler(nullptr);
    std::free(std::exchange(reserve_, nullptr));
    if (block != 0)
        std::snprintf(memory_line_, sizeof memory_line_,
                      "whirlbeak: out of memory (a block of %lu bytes)",
                      static_cast<unsigned long>(block));
    else
        std::snprintf(memory_line_, sizeof memory_line_, "whirlbeak: out of memory");
    if (!finished_) {
        try {
            end(EndReason::error, 1);
        } catch (const std::bad_alloc&) {
            // Not even the end found memory: it says so where it got to.
        }
    }
    // Already ending (or the end ran out too): the display is given back by now or never.
    print_end_lines();
    remove_temporaries();
    std::_Exit(1);
}

void Run::rescue(int sig) {
    if (!started_ || finished_) return;  // nothing captured yet, or the end is under way
    finished_ = true;
    const double t = now();
    tones_.set(t, 0);
    // The terminal was given back behind the backend's back: what waited for it, and what
    // follows, goes out at once.
    output_.display_released();
    const Screen& screen = output_.screen();
    captures_.complete(t, nullptr, screen.page(screen.visual()),
                       [&](const std::string& what) { end_lines_.push_back(what); });
    end_lines_.insert(end_lines_.begin(),
                      signal_name(sig) + ": the captures were completed up to it");
    print_end_lines();
}

void end_on_fault(const std::string& what) {
    Run::current().fault_end(what);
}

void Run::end(EndReason reason, int status) {
    if (finished_ && !g_hooks.ended) std::_Exit(status);
    status = complete(reason, status);
    if (g_hooks.ended) g_hooks.ended(status);
    std::exit(status);
}

int Run::finish_at_exit() {
    if (finished_ || !started_) return 0;
    return complete(EndReason::esc, 0);
}

}  // namespace plat
