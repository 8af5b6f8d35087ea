// The stop signals: SIGINT, SIGTERM and SIGHUP set a flag that the run and the backends' waits
// look at. Only real signals set it; a backend reports what its user asked through Backend::stop.
#pragma once

#include <string>

namespace plat {

// Also ignores SIGXFSZ, and makes every other signal that would end the process (SIGQUIT,
// SIGSEGV, SIGTRAP, SIGPWR, the real-time signals...) give the display back and remove the
// captures' temporary files first, on a stack of its own (a stack overflow too).
void install_stop_signals();
bool signal_stop_requested() noexcept;
// The stop signal's number (SIGINT, SIGTERM or SIGHUP), or 0.
int stop_signal() noexcept;
// Forgets a stop signal already seen (for a harness that starts a new run in the same process).
void clear_stop_signal() noexcept;

// What gives a device back (the terminal's modes and screen) when a signal ends the process:
// called first, with async-signal-safe calls only. Null: nothing to give back.
void set_fatal_restore(void (*restore)()) noexcept;
// What completes the captures when the process crashes of itself (a fault in its main thread,
// abort()): called after the restore, with the signal's number. It may do anything; one that
// faults again or takes longer than a few seconds is given up, the temporaries removed.
void set_crash_rescue(void (*rescue)(int sig)) noexcept;
// The signal's name as the system says it ("Segmentation fault").
std::string signal_name(int sig);

// Ends the run at once for a fault of the surroundings that leaves nothing to play on (the
// display went away): the speaker off, the captures completed, "whirlbeak: WHAT" on standard
// error, exit status 1. The backend must be able to close without its display (it says nothing
// to it). Never returns, also when called while the run is already ending.
[[noreturn]] void end_on_fault(const std::string& what);

}  // namespace plat
