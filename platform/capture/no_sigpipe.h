#pragma once

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace plat {

// Runs write() with SIGPIPE held back, so that a pipe whose reader went away fails the write
// with EPIPE, told like any other failed write, instead of ending the process; the SIGPIPE the
// write raised is taken away. errno is write()'s.
template <class Write>
auto without_sigpipe(Write&& write) {
    sigset_t pipe, old, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const auto result = write();
    const int e = errno;
    if (!was_pending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const struct timespec now = {0, 0};
        ::sigtimedwait(&pipe, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = e;
    return result;
}

}  // namespace plat
