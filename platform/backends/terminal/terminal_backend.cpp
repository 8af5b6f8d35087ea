// The text-terminal backend: the visual page drawn with chafa on the alternate screen, keys
// read from standard input and decoded with libtermkey (through InputGuard), the wall clock.
#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termkey.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/backends/terminal/terminal_input.h"
#include "platform/backends/terminal/terminal_mode.h"
#include "platform/backends/terminal/terminal_picture.h"
#include "platform/run/backend.h"
#include "platform/run/clock.h"
#include "platform/run/stop.h"

extern char** environ;

namespace plat {
namespace {

constexpr double kFrameMs = 1000.0 / 30.0;  // at most 30 pictures a second
// chafa's work grows with the cells that change: drawing may take at most this share of the
// processor time (all of chafa's threads), pictures coming less often when it would take more.
// The cost is a running average, so that one whole redraw does not hold back the next pictures.
constexpr double kDrawShare = 0.5;
constexpr double kCostWeight = 0.25;  // the newest picture's weight in the average
// The longest sleep: a signal caught by another thread (chafa's, the sound device's) does not
// interrupt the main thread's poll, so the flags are looked at this often at least.
constexpr double kSliceMs = 50;
constexpr int kEscWaitMs = 25;  // a lone ESC is a key after this long

class TerminalBackend final : public Backend {
  public:
    TerminalBackend(Host& host, const Options&) : host_(host) {}
    ~TerminalBackend() override { close(); }

    bool open(std::string& why) override {
        if (open_) return true;
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
            why = "the terminal video mode needs a terminal on standard input and output";
            return false;
        }
        const char* term = std::getenv("TERM");
        if (!term || !*term || std::strcmp(term, "dumb") == 0) {
            why = std::string("the terminal (TERM=") + (term ? term : "") +
                  ") cannot place text, so it cannot show the picture";
            return false;
        }
        const Size size = terminal_size();
        picture_ = std::make_unique<term::Picture>(environ, size.cell_w > 0 && size.cell_h > 0);
        tk_ = termkey_new(STDIN_FILENO,
                          term::termkey_flags(picture_->caps().utf8) | TERMKEY_FLAG_NOSTART);
        if (!tk_) {
            why = "cannot read keys from the terminal";
            picture_.reset();
            return false;
        }
        term::configure_termkey(tk_, kEscWaitMs);
        if (!term::enter_terminal(why)) {
            termkey_destroy(tk_);
            tk_ = nullptr;
            picture_.reset();
            return false;
        }
        termkey_start(tk_);
        reader_ = std::make_unique<term::KeyReader>(tk_, term::SignalChars::of(term::saved_modes()),
                                                    picture_->caps().utf8);
        open_ = true;
        relayout_ = true;
        last_present_ = -std::numeric_limits<double>::infinity();
        esc_deadline_ = std::numeric_limits<double>::infinity();
        return true;
    }

    void close() override {
        if (!open_) return;
        open_ = false;
        termkey_stop(tk_);  // leaves the keypad mode it set
        reader_.reset();
        termkey_destroy(tk_);
        tk_ = nullptr;
        term::leave_terminal();
        picture_.reset();
    }

    double now() override { return wall_ms(); }

    void wait_until(double deadline, bool wake_on_key) override {
        if (!open_) return;
        for (;;) {
            job_control();
            if (stop_ != Stop::none || signal_stop_requested() || !open_) return;
            double t = now();
            present_if_due(t);
            if (t >= deadline) return;
            // Asleep until the deadline, the end of a lone ESC's wait, a picture held back by
            // the frame rate, input, a signal, or a slice at most.
            double wake = std::min({deadline, esc_deadline_, t + kSliceMs});
            if (last_present_ + frame_gap_ > t) wake = std::min(wake, last_present_ + frame_gap_);
            const int timeout = static_cast<int>(std::ceil(std::clamp(wake - t, 0.0, kSliceMs)));
            struct pollfd p {
                STDIN_FILENO, POLLIN, 0
            };
            const int ready = ::poll(&p, 1, timeout);
            int got = 0;
            if (ready > 0) got += read_input(p.revents);
            got += force_lone_escape(now());
            if (wake_on_key && got > 0) return;
        }
    }

    void poll() override {
        if (!open_) return;
        job_control();
        if (!open_) return;
        struct pollfd p {
            STDIN_FILENO, POLLIN, 0
        };
        if (::poll(&p, 1, 0) > 0) read_input(p.revents);
        force_lone_escape(now());
    }

    Stop stop() const override { return stop_; }
    bool owns_terminal() const override { return true; }

  private:
    struct Size {
        int cols = 80, rows = 24, cell_w = 0, cell_h = 0;
    };

    static double cpu_ms() {
        struct timespec ts {};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

    static Size terminal_size() {
        Size s;
        struct winsize ws {};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            s.cols = ws.ws_col;
            s.rows = ws.ws_row;
            if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
                s.cell_w = ws.ws_xpixel / ws.ws_col;
                s.cell_h = ws.ws_ypixel / ws.ws_row;
            }
        }
        return s;
    }

    // Ctrl+Z or SIGTSTP: the terminal is given back as it was and the job stops; once it is
    // continued the terminal is taken again and the whole picture drawn anew. The program's
    // clock stands still meanwhile. A SIGCONT after someone else's stop takes the terminal again
    // too, since the shell may have changed its modes.
    void job_control() {
        const bool continued = term::take_continued();
        const bool suspend = (term::take_suspend() || suspend_key_) && term::can_suspend();
        suspend_key_ = false;
        if (!suspend && !continued) return;
        termkey_stop(tk_);
        term::leave_terminal();
        if (suspend) {
            wall_hold();
            term::stop_job();
            wall_resume();
        }
        std::string why;
        if (!term::enter_terminal(why)) {
            stop_ = Stop::hung_up;  // the terminal is gone
            close();
            return;
        }
        termkey_start(tk_);
        reader_->set_signal_chars(term::SignalChars::of(term::saved_modes()));
        relayout_ = true;  // the size may have changed meanwhile
        picture_->redraw_all();
    }

    // Draws the visual page when it differs from what the terminal shows (or the terminal was
    // resized), no sooner than a frame after the last picture.
    void present_if_due(double t) {
        if (term::take_resize()) relayout_ = true;
        if (t - last_present_ < frame_gap_) return;
        const int visual = host_.screen.visual();
        const Page& page = host_.screen.page(visual);
        // Where the game drew on the page since the last picture; anywhere when the terminal
        // shows another page.
        const Rect drawn = host_.screen.take_dirty(visual);
        const bool same_page = visual == shown_page_;
        shown_page_ = visual;
        if (relayout_) {
            relayout_ = false;
            const Size s = terminal_size();
            picture_->configure(term::fit_picture(s.cols, s.rows, s.cell_w, s.cell_h), s.cell_w,
                                s.cell_h);
        }
        const double cpu0 = cpu_ms();
        // Nothing to send when the terminal shows this page already.
        if (!picture_->render(page, out_, same_page ? &drawn : nullptr)) return;
        const double cost = cpu_ms() - cpu0;
        draw_cost_ = draw_cost_ < 0 ? cost : draw_cost_ + kCostWeight * (cost - draw_cost_);
        frame_gap_ = std::max(kFrameMs, draw_cost_ / kDrawShare);
        term::write_all(out_);
        out_.clear();
        last_present_ = t;
    }

    // Reads what the terminal sent; returns the number of keystrokes that entered the buffer.
    // A terminal that went away without a SIGHUP (the program not in its session) shows only
    // here: the read fails, or gives the end of input.
    int read_input(short revents) {
        if (!(revents & POLLIN)) {
            if (revents & (POLLHUP | POLLERR | POLLNVAL)) stop_ = Stop::hung_up;
            return 0;
        }
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (n <= 0) {
            stop_ = Stop::hung_up;
            return 0;
        }
        int got = 0;
        reader_->feed(buf, static_cast<std::size_t>(n),
                      [&](const term::KeyAction& a) { got += deliver(a); });
        esc_deadline_ =
            reader_->pending() ? now() + kEscWaitMs : std::numeric_limits<double>::infinity();
        return got;
    }

    // A sequence left unfinished for the wait time is what it is so far (a lone ESC).
    int force_lone_escape(double t) {
        if (t < esc_deadline_) return 0;
        esc_deadline_ = std::numeric_limits<double>::infinity();
        int got = 0;
        reader_->expire([&](const term::KeyAction& a) { got += deliver(a); });
        return got;
    }

    int deliver(const term::KeyAction& a) {
        if (a.kind == term::KeyAction::stop) stop_ = Stop::interrupted;
        if (a.kind == term::KeyAction::redraw) picture_->redraw_all();
        if (a.kind == term::KeyAction::suspend) suspend_key_ = true;
        if (a.kind != term::KeyAction::key) return 0;
        // A terminal sends a held key's repeats at the desktop's rate and never its release:
        // a key that comes again faster than fingers type it, while it is still waiting in the
        // buffer, is taken for such a repeat and left out, so that a held key's keystrokes do
        // not pile up and go on after it is let go.
        const double t = now();
        const bool again = a.stroke.code == last_.code && a.stroke.scan == last_.scan &&
                           t - last_at_ < kRepeatGapMs;
        last_ = a.stroke;
        last_at_ = t;
        const KeyBuffer& waiting = host_.keys;
        if (again && !waiting.empty()) {
            const Keystroke newest = waiting.at(waiting.size() - 1);
            if (newest.code == a.stroke.code && newest.scan == a.stroke.scan) return 0;
        }
        host_.keys.push(a.stroke);
        return 1;
    }

    // Closer than this, the same key twice is the terminal's repeat (25 to 30 a second), not
    // two presses.
    static constexpr double kRepeatGapMs = 70.0;

    Host& host_;
    Stop stop_ = Stop::none;
    Keystroke last_{};  // the key the terminal sent last, and when
    double last_at_ = -1e9;
    TermKey* tk_ = nullptr;
    std::unique_ptr<term::KeyReader> reader_;
    std::unique_ptr<term::Picture> picture_;
    bool open_ = false;
    bool relayout_ = true;
    bool suspend_key_ = false;  // Ctrl+Z was typed
    double last_present_ = 0;
    double frame_gap_ = kFrameMs;
    double draw_cost_ = -1;  // processor ms a picture, averaged; below 0 before the first
    double esc_deadline_ = std::numeric_limits<double>::infinity();
    int shown_page_ = -1;  // the page last handed to the picture
    std::string out_;
};

}  // namespace

extern const BackendEntry terminal_backend{
    "terminal", "the terminal when stdin and stdout are terminals", "terminal",
    [] { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); },
    [](Host& host, const Options& options) -> std::unique_ptr<Backend> {
        return std::make_unique<TerminalBackend>(host, options);
    }};

}  // namespace plat
