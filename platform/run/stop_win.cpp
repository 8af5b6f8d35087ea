// Windows' stop events: the console's control handler stands for the POSIX stop signals (Ctrl+C
// and Ctrl+Break as SIGINT, the console closed as SIGHUP, log-off and shut-down as SIGTERM), so
// that the run ends with whole captures and the same exit statuses. A closed console, a log-off
// or a shut-down ends the process once the handler returns: it waits for the run's exit instead,
// which the system allows for some seconds. SIGABRT and a crash complete what was captured so
// far and remove the captures' temporary files.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>

#include "platform/capture/atomic_file.h"
#include "platform/run/stop.h"

namespace plat {
namespace {

// The numbers the exit statuses are made of (128 + the number), as on POSIX systems.
constexpr int kSigHup = 1, kSigInt = 2, kSigTerm = 15;

std::atomic<int> g_signal_stop{0};

BOOL WINAPI on_console_event(DWORD event) {
    int sig = 0;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            sig = kSigInt;
            break;
        case CTRL_CLOSE_EVENT:
            sig = kSigHup;
            break;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            sig = kSigTerm;
            break;
        default:
            return FALSE;
    }
    int none = 0;
    g_signal_stop.compare_exchange_strong(none, sig);
    // Returning from these ends the process at once: the run's own exit ends this thread.
    if (sig != kSigInt) Sleep(INFINITE);
    return TRUE;
}

void (*volatile g_restore)() = nullptr;
void (*volatile g_rescue)(int) = nullptr;
std::atomic<bool> g_rescuing{false};

// A crash of the program's own: what was captured so far is completed (once: a crash in the
// rescue only cleans up), then the temporaries go.
void crashed(int sig) {
    if (void (*restore)() = g_restore) restore();
    void (*rescue)(int) = g_rescue;
    if (rescue != nullptr && !g_rescuing.exchange(true)) rescue(sig);
    remove_temporaries();
}

extern "C" void on_fatal_signal(int sig) {
    crashed(sig);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    crashed(SIGSEGV);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_stop_signals() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::signal(SIGABRT, on_fatal_signal);
    SetUnhandledExceptionFilter(on_crash);
}

bool signal_stop_requested() noexcept {
    return g_signal_stop.load() != 0;
}

int stop_signal() noexcept {
    return g_signal_stop.load();
}

void clear_stop_signal() noexcept {
    g_signal_stop = 0;
}

void set_fatal_restore(void (*restore)()) noexcept {
    g_restore = restore;
}

void set_crash_rescue(void (*rescue)(int sig)) noexcept {
    g_rescue = rescue;
}

std::string signal_name(int sig) {
    switch (sig) {
        case SIGABRT:
            return "Aborted";
        case SIGSEGV:
            return "Segmentation fault";
        case SIGFPE:
            return "Floating point exception";
        case SIGILL:
            return "Illegal instruction";
        default:
            return "Signal " + std::to_string(sig);
    }
}

}  // namespace plat
