// The stop signals: SIGINT, SIGTERM and SIGHUP set a flag that the run and the backends' waits
// look at. Only real signals set it; a backend reports what its user asked through Backend::stop.
#pragma once

namespace plat {

void install_stop_signals();
bool signal_stop_requested() noexcept;
// Forgets a stop signal already seen (for a harness that starts a new run in the same process).
void clear_stop_signal() noexcept;

}  // namespace plat
