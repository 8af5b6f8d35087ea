// For a harness that runs the game inside its own process (a fuzzer, a soak, a benchmark): what
// it may watch and change. The program itself sets none; tests/support wraps them for the tests.
#pragma once

namespace plat {

struct RunHooks {
    // At the start of every delay(ms), before the pause, with the clock's time.
    void (*before_delay)(unsigned ms, double now_ms) = nullptr;
    // Once a run has ended and its captures are complete, instead of exiting with status. It
    // must not return: it throws (the harness catches it above the game) or exits.
    void (*ended)(int status) = nullptr;
};

// Takes effect at once and stays for later runs.
void set_run_hooks(const RunHooks& hooks);
// Ends the current run as the return from main does (ESC read) and returns its exit status.
int finish_run();
// Forgets the current run, so that the next plat::start begins afresh.
void discard_run();

}  // namespace plat
