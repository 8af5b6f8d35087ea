// Runs the game inside the test's own process on the headless backend: for harnesses that watch
// it from within (the soak, the game fuzzer, the frame benchmark). The run's end, which would exit
// the program, comes back here as its exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wbt {

struct InProcess {
    // The program's options (argv[1..]).
    std::vector<std::string> args;
    // At the start of every delay(ms), with the run's clock.
    void (*before_delay)(unsigned ms, double now_ms) = nullptr;
};

// Starts a fresh run with the options, calls body (the game's main) and ends the run as the
// program would; returns the exit status. A run already in this process is forgotten first.
int run_in_process(const InProcess& how, const std::function<void()>& body);

}  // namespace wbt
