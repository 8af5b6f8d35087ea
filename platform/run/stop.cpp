#include "platform/run/stop.h"

#include <csignal>
#include <initializer_list>

#include "platform/capture/atomic_file.h"

namespace plat {
namespace {

volatile std::sig_atomic_t g_signal_stop = 0;  // the number of the stop signal, or 0

extern "C" void on_stop_signal(int sig) {
    g_signal_stop = sig;
}

// Any other signal whose default is to end the process: the temporary files of the captures go
// first, then the signal does what it would have done.
extern "C" void on_fatal_signal(int sig) {
    remove_temporaries();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};

}  // namespace

void install_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    // A capture that outgrows the file size limit fails its write (EFBIG) and is told like a
    // full disk, instead of the process dying of it.
    std::signal(SIGXFSZ, SIG_IGN);
    sa.sa_handler = on_fatal_signal;
    for (int s : kFatalSignals) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_DFL) sigaction(s, &sa, nullptr);  // an ignored one stays so
    }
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

}  // namespace plat
