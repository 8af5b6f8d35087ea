// What any part of the platform layer may tell the runtime. warn() is for the main thread;
// the stop request may come from anywhere, signal handlers included.
#pragma once

#include <string>

namespace plat {

// One warning line for the user ("whirlbeak: warning: ..."). While the terminal backend owns
// the terminal, warnings wait until it has been restored.
void warn(const std::string& message);

// Asks the run to end as a signal does (trace "end signal"): SIGINT, SIGTERM and SIGHUP set it,
// and so does Ctrl+C typed into the terminal backend's raw terminal. Async-signal-safe.
void request_signal_stop() noexcept;
bool signal_stop_requested() noexcept;

}  // namespace plat
