// The stop signals: SIGINT, SIGTERM and SIGHUP set a flag that the run and the backends' waits
// look at. Only real signals set it; a backend reports what its user asked through Backend::stop.
#pragma once

#include <string>

namespace plat {

// Also ignores SIGXFSZ, and makes the other signals that would end the process remove the
// captures' temporary files first.
void install_stop_signals();
bool signal_stop_requested() noexcept;
// The stop signal's number (SIGINT, SIGTERM or SIGHUP), or 0.
int stop_signal() noexcept;
// Forgets a stop signal already seen (for a harness that starts a new run in the same process).
void clear_stop_signal() noexcept;

// Ends the run at once for a fault of the surroundings that leaves nothing to play on (the
// display went away): the speaker off, the captures completed, "whirlbeak: WHAT" on standard
// error, exit status 1. The backend must be able to close without its display (it says nothing
// to it). Never returns, also when called while the run is already ending.
[[noreturn]] void end_on_fault(const std::string& what);

}  // namespace plat
