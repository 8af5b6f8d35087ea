/*
 * Switches the terminal between its saved modes and the game's raw, alternate-screen setup, and
 * turns signals into flags for ordinary code to pick up. enter_terminal saves the modes and signal
 * actions, installs handlers and then changes the terminal; leave_terminal undoes this, and both
 * do nothing when already in the wanted state. The handlers only set a flag, which the matching
 * take_ function reads and clears, so several signals between two calls count as one. If a fatal
 * signal arrives in between, restore_on_fatal does a shorter undo from the same saved modes.
 */
#include "platform/backends/terminal/terminal_mode.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/run/stop.h"

namespace plat::term {
namespace {

// The switch to the alternate screen comes first, so that the clear at the end wipes that screen
// and not the user's.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// Also leaves the application keypad mode that libtermkey may have set, for the crash path
// where libtermkey gets no chance to undo it.
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kLeaveCrash[] = "\x1b[0m\x1b[?1l\x1b>\x1b[?7h\x1b[?25h\x1b[?1049l";

struct termios g_saved;
volatile std::sig_atomic_t g_entered = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_suspend = 0;
volatile std::sig_atomic_t g_continued = 0;
bool g_tstp_ignored = false;
struct sigaction g_old_winch, g_old_tstp, g_old_cont;

// Runs inside the fatal signal handler, so it uses nothing but write(). A short write goes on from
// where it stopped: 4 of 10 bytes written leaves 6. Unlike write_all, it gives up at once when the
// output would block.
void raw_write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// For a signal that ends the process: the modes and the screen back, async-signal-safe.
void restore_on_fatal() {
    if (!g_entered) return;
    // Cleared before the work, so that a second call finds nothing to do.
    g_entered = 0;
    raw_write(kLeaveCrash, sizeof kLeaveCrash - 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

extern "C" void on_winch(int) {
    g_resized = 1;
}

extern "C" void on_tstp(int) {
    g_suspend = 1;
}

extern "C" void on_cont(int) {
    g_continued = 1;
}

}  // namespace

bool enter_terminal(std::string& why) {
    if (g_entered) return true;
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
        why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    struct sigaction winch {};
    winch.sa_handler = on_winch;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &g_old_winch);
    ::sigaction(SIGTSTP, nullptr, &g_old_tstp);
    // An ignored SIGTSTP stays ignored: no handler is installed, and can_suspend() reports false.
    g_tstp_ignored = g_old_tstp.sa_handler == SIG_IGN;
    if (!g_tstp_ignored) {
        struct sigaction tstp = winch;
        tstp.sa_handler = on_tstp;
        ::sigaction(SIGTSTP, &tstp, nullptr);
    }
    struct sigaction cont = winch;
    cont.sa_handler = on_cont;
    ::sigaction(SIGCONT, &cont, &g_old_cont);
    g_suspend = 0;
    g_continued = 0;

    struct termios raw = g_saved;
    // Bytes as typed: no echo, no line editing, no signals from keys (Ctrl+C is read as byte 3),
    // no flow control, no CR/NL translation either way.
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Set before the first change to the terminal, because restore_on_fatal does nothing while it
    // is 0.
    g_entered = 1;
    set_fatal_restore(restore_on_fatal);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    raw_write(kEnter, sizeof kEnter - 1);
    g_resized = 0;
    return true;
}

void leave_terminal() {
    if (!g_entered) return;
    // Written before the modes go back; TCSADRAIN then waits until this output has been sent.
    raw_write(kLeave, sizeof kLeave - 1);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
    g_entered = 0;
    set_fatal_restore(nullptr);
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
    ::sigaction(SIGTSTP, &g_old_tstp, nullptr);
    ::sigaction(SIGCONT, &g_old_cont, nullptr);
}

const struct termios& saved_modes() {
    return g_saved;
}

bool take_resize() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool take_suspend() {
    if (!g_suspend) return false;
    g_suspend = 0;
    return true;
}

bool take_continued() {
    if (!g_continued) return false;
    g_continued = 0;
    return true;
}

bool can_suspend() {
    return !g_tstp_ignored;
}

void stop_job() {
    // The whole process group stops, as with the suspend key: a pipeline stops together.
    ::kill(0, SIGTSTP);
}

void write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p {
                STDOUT_FILENO, POLLOUT, 0
            };
            // A timeout returns 0 and also retries, so a terminal that stays full holds the caller
            // here in steps of 100 ms.
            if (::poll(&p, 1, 100) >= 0) continue;
        }
        return;
    }
}

}  // namespace plat::term
