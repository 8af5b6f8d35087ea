#include "platform/run/stop.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <initializer_list>

#include "platform/capture/atomic_file.h"

namespace plat {
namespace {

volatile std::sig_atomic_t g_signal_stop = 0;  // the number of the stop signal, or 0
void (*volatile g_restore)() = nullptr;
void (*volatile g_rescue)(int) = nullptr;
volatile std::sig_atomic_t g_dying = 0;  // the signal that is ending the process, or 0
pthread_t g_main_thread;

// What the handler does may not take longer: a terminal that stopped reading (the restore's
// writes wait for room), a rescue stuck on a lock that the fault held.
constexpr unsigned kGuardSeconds = 5;
// Room for the handler and a rescue (which writes a PNG) when the fault was a stack overflow.
[[maybe_unused]] constexpr std::size_t kAltStackBytes = 256 * 1024;  // not on the page

extern "C" void on_stop_signal(int sig) {
    g_signal_stop = sig;
}

// Ends the process of sig as it would have ended without a handler (a core included), the
// temporary files removed first.
[[noreturn]] void die_of(int sig) noexcept {
    remove_temporaries();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// A crash of the process's own making in its main thread: a fault of an instruction (the
// kernel's codes are above 0), or abort() raising SIGABRT. A signal sent by kill is none.
bool own_crash(int sig, const siginfo_t* info) {
    switch (sig) {
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGTRAP:
        case SIGSYS:
        case SIGABRT:
            break;
        default:
            return false;
    }
    if (info == nullptr || !::pthread_equal(::pthread_self(), g_main_thread)) return false;
    if (info->si_code > 0) return true;
#ifdef SI_TKILL
    if (info->si_code == SI_TKILL && info->si_pid == ::getpid()) return true;
#endif
    return false;
}

void install_fatal(int sig);

// Every other signal whose default is to end the process: the display is given back, a crash
// of our own completes the captures as far as the run got, the temporary files go, and then the
// signal does what it would have done. A signal during that (the rescue faulting again, or the
// guard's time running out) ends the process at once, of the first signal.
extern "C" void on_fatal_signal(int sig, siginfo_t* info, void*) {
    if (g_dying != 0) die_of(g_dying);
    g_dying = sig;
    install_fatal(SIGALRM);
    ::alarm(kGuardSeconds);
    if (void (*restore)() = g_restore) restore();
    void (*rescue)(int) = g_rescue;
    if (rescue != nullptr && own_crash(sig, info)) {
        // A reader gone fails its capture's write rather than ending the rescue.
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        ::sigaction(SIGPIPE, &ign, nullptr);
        ::alarm(kGuardSeconds);  // the rescue's own time
        rescue(sig);
    }
    die_of(sig);
}

void install_fatal(int sig) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    // SA_NODEFER: a fault inside the handler comes back to it instead of killing the process
    // with the temporaries still there.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    ::sigaction(sig, &sa, nullptr);
}

// The handlers run on a stack of their own, so that a stack overflow can be handled too.
void install_alt_stack() {
#ifndef __EMSCRIPTEN__
    stack_t old{};
    if (::sigaltstack(nullptr, &old) == 0 && !(old.ss_flags & SS_DISABLE) &&
        old.ss_size >= kAltStackBytes)
        return;
    void* stack = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackBytes;
    ss.ss_flags = 0;
    if (::sigaltstack(&ss, nullptr) != 0) ::munmap(stack, kAltStackBytes);
#endif
}

}  // namespace

void install_stop_signals() {
    g_main_thread = ::pthread_self();
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
    // A capture that outgrows the file size limit fails its write (EFBIG) and is told like a
    // full disk, instead of the process dying of it.
    std::signal(SIGXFSZ, SIG_IGN);
    install_alt_stack();
    auto take = [](int s) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0) return;  // reserved by the C library
        // An ignored one stays so, and one that a library handles (a sanitizer) stays its.
        if (old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO)) install_fatal(s);
    };
    for (int s : {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                  SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGSYS})
        take(s);
#ifdef SIGSTKFLT
    take(SIGSTKFLT);
#endif
#ifdef SIGPWR
    take(SIGPWR);
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s);
#endif
}

bool signal_stop_requested() noexcept {
    return g_signal_stop != 0;
}

int stop_signal() noexcept {
    return g_signal_stop;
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

}  // namespace plat
