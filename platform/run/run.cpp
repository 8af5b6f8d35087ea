#include "platform/run/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/run/backend.h"
#include "platform/run/clock.h"
#include "platform/run/hooks.h"
#include "platform/run/stop.h"

namespace plat {
namespace {

RunHooks g_hooks;

Run*& slot() {
    static Run* r = nullptr;  // lives until the process ends, atexit handlers included
    return r;
}

void out_of_memory() {
    std::set_new_handler(nullptr);
    std::fputs("whirlbeak: out of memory\n", stderr);
    Run::current().end(EndReason::error, 1);
}

extern "C" void at_exit_hook() {
    if (Run* r = slot()) {
        const int status = r->finish_at_exit();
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

// A key script is read whole, up to this size.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// Reads a key script file ("-": standard input, which when it is a terminal is said once, for a
// person who would otherwise see the program wait without a word), no more than kMaxScriptBytes
// of it: false with err the reason when it cannot be read (a directory, a read error, too large).
bool read_script(const std::string& path, std::string& out, std::string& err) {
    const bool in = path == "-";
    if (in && ::isatty(STDIN_FILENO))
        std::fprintf(stderr, "%s\n",
                     error_line("reading the key script from the terminal until Ctrl+D").c_str());
    const int fd = in ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = std::strerror(errno);
        return false;
    }
    struct stat st {};
    int e = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    out.clear();
    char buf[65536];
    while (e == 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) e = errno;
            continue;
        }
        if (out.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
            err = "larger than 16 MiB, the most a key script may be";
            if (!in) ::close(fd);
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    if (!in) ::close(fd);
    if (e != 0) err = std::strerror(e);
    return e == 0;
}

// Where a path leads: the file itself when it exists (device and inode), else the resolved
// folder and the name in it.
struct FileId {
    bool exists = false, regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string where;
};

FileId file_id(const std::string& path) {
    FileId id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.regular = S_ISREG(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char* real = ::realpath(dir.c_str(), nullptr);
    id.where = std::string(real ? real : dir) + "/" + path.substr(slash + 1);
    std::free(real);
    return id;
}

// Two of the files the run reads or writes that are one: false with err naming both. Devices
// and pipes (/dev/null for two captures) may be named as often as wanted; two shots of the
// script may be one file, the later replacing the earlier.
bool named_once(const Options& o, const Script& script, std::string& err) {
    std::vector<std::pair<std::string, std::string>> files;  // what names it, the path
    if (o.keys_file && *o.keys_file != "-") files.emplace_back("--keys-file", *o.keys_file);
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--trace", &o.trace},
        {"--wav", &o.wav},
        {"--screenshot", &o.screenshot},
        {"--record", &o.record},
        {"--gif", &o.gif}};
    for (const auto& [name, path] : outputs)
        if (*path) files.emplace_back(name, **path);
    const std::size_t options = files.size();
    for (const ScriptEvent& e : script.events)
        if (e.kind == ScriptEvent::shot)
            files.emplace_back("the key script's shot:" + e.file, e.file);
    std::vector<FileId> ids;
    for (const auto& f : files) ids.push_back(file_id(f.second));
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (i >= options) break;  // shot and shot
            const FileId &a = ids[i], &b = ids[j];
            const bool same = a.exists ? b.exists && a.dev == b.dev && a.ino == b.ino && a.regular
                                       : !b.exists && a.where == b.where;
            if (!same) continue;
            err = files[i].first + " and " + files[j].first + " name the same file " +
                  files[j].second + "; accepted: a different file for each";
            return false;
        }
    }
    return true;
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
    if (r == nullptr) r = new Run;
    return *r;
}

void Run::fail_start(const std::string& line) {
    captures_.abandon();
    std::fprintf(stderr, "%s\n", error_line(line).c_str());
    std::exit(2);
}

void Run::start(int argc, char** argv) {
    if (started_) return;
    started_ = true;
    wall_reset();

    const ParseResult pr = parse_options(argc, argv, options_, video_choices());
    if (pr.kind == ParseResult::exit_ok) {
        std::fputs(pr.output.c_str(), stdout);
        if (!pr.output.empty() && pr.output.back() != '\n') std::fputc('\n', stdout);
        std::exit(0);
    }
    if (pr.kind == ParseResult::error) {
        std::fprintf(stderr, "%s\n", pr.output.c_str());
        std::exit(2);
    }
    const bool headless = options_.video == "headless";
    clock_.set_real(!headless);
    if (headless && options_.audio == AudioMode::on)
        fail_start(
            "--audio=on: the headless mode opens no sound device; accepted with "
            "--video=headless: --audio=off or --audio=auto");

    std::string text;
    if (options_.keys) text = *options_.keys;
    if (options_.keys_file) {
        std::string err;
        if (!read_script(*options_.keys_file, text, err))
            fail_start("cannot read the key script " + *options_.keys_file + ": " + err);
    }
    Script script;
    ScriptError serr;
    if (!parse_script(text, script, serr)) fail_start(serr.message);
    std::string twice;
    if (!named_once(options_, script, twice)) fail_start(twice);

    // Every output must be creatable before anything starts; nothing is left behind if not.
    std::string err;
    if (!captures_.open(options_, script, headless, tones_, err)) fail_start(err);
    input_.load(std::move(script));

    install_stop_signals();
    std::set_new_handler(out_of_memory);
    static bool hooked = false;
    if (!hooked) std::atexit(at_exit_hook);
    hooked = true;

    // --audio=on must find its device before anything starts; --audio=auto looks for one once
    // there is a screen to play on, so that a run that cannot start says only why.
    if (options_.audio == AudioMode::on) open_speaker();
}

void Run::open_speaker() {
    std::string why;
    if (output_.open_speaker(options_.volume, why)) return;
    if (options_.audio == AudioMode::on) fail_start("--audio=on: " + why);
    if (!sound_sinks().empty()) warn(why + "; playing silently");
}

Screen* Run::open_graphics() {
    if (output_.showing()) return &output_.screen();
    if (!started_) {
        // A program that never handed over its command line runs with the defaults.
        char name[] = "whirlbeak";
        char* argv[] = {name, nullptr};
        start(1, argv);
    }
    std::string why;
    if (!output_.open_display(options_, why)) {
        clock_.set_real(true);
        std::fprintf(stderr, "%s\n", error_line(why).c_str());
        return nullptr;
    }
    Backend* b = output_.backend();
    clock_.follow(b);
    clock_.set_real(b->real_time());
    clock_.set_showing(true);
    output_.screen().reset();
    captures_.recording().set_header(recording_header(output_.backend_name()));
    // A virtual clock (headless) plays no sound.
    if (options_.audio == AudioMode::auto_ && b->real_time()) open_speaker();
    return &output_.screen();
}

void Run::close_graphics() {
    graphics_.screen = nullptr;
    output_.close_display();
    clock_.set_showing(false);
}

void Run::deliver_due() {
    input_.deliver_due(now(), [this](const std::string& file) {
        std::string err;
        if (!captures_.shot(file, output_.screen().page(output_.screen().visual()), now(), err))
            warn(err);
    });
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
            end(EndReason::signal, 128 + SIGHUP);
    }
    if (output_.speaker_lost()) warn("the sound device was lost; going on silently");
}

void Run::wait_for(double deadline, bool wake_on_key) {
    clock_.wait_for(deadline, wake_on_key, input_.keys(), [this] {
        deliver_due();
        check_stop();
        return input_.next_due();
    });
}

bool Run::script_over() const {
    return !clock_.real() && output_.backend() != nullptr && !input_.keys_left() &&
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
    close_graphics();
    print_end_lines();
    return status;
}

void Run::print_end_lines() {
    for (const std::string& line : end_lines_)
        std::fprintf(stderr, "%s\n", error_line(line).c_str());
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
