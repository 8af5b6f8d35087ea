/*
 * Latches SIGINT, SIGTERM and SIGHUP into one flag that stays set until cleared, leaving the
 * handler nothing to do but a store.
 */
#include "platform/run_stop.h"

#include <csignal>
#include <initializer_list>

namespace plat {
namespace {

volatile std::sig_atomic_t g_signal_stop = 0;

extern "C" void on_stop_signal(int) {
    g_signal_stop = 1;
}

}  // namespace

void install_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART, a signal can cut a blocking call short with EINTR.
    sa.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

bool signal_stop_requested() noexcept {
    return g_signal_stop != 0;
}

void clear_stop_signal() noexcept {
    g_signal_stop = 0;
}

}  // namespace plat
