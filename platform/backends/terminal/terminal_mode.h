// The terminal's modes while the game owns it: raw input, the alternate screen, a hidden cursor,
// no line wrap. Entering saves the modes and hands the run's fatal signal handler (stop.h) what
// restores them, with async-signal-safe calls only, so that any signal that ends the process (a
// crash too) gives the terminal back before the process dies as it would have.
#pragma once

#include <termios.h>

#include <string>

namespace plat::term {

// Saves the modes of standard input, switches to raw input and the alternate screen and installs
// the crash and resize handlers. False with a reason when standard input has no terminal modes.
bool enter_terminal(std::string& why);
// Restores everything enter_terminal changed; does nothing when not entered.
void leave_terminal();
// The modes as enter_terminal found them (what the terminal's keys did before the game).
const struct termios& saved_modes();

// Whether the terminal was resized (SIGWINCH) since the last call.
bool take_resize();

// Job control. SIGTSTP (kill -TSTP, or Ctrl+Z where the terminal sends it as a signal) is only
// noted while the terminal is entered: take_suspend() tells, and the backend then gives the
// terminal back and calls stop_job(). SIGCONT after a stop that was not ours (SIGSTOP): the
// terminal's modes may have been changed meanwhile; take_continued() tells.
bool take_suspend();
bool take_continued();
// Whether the program may stop itself: false when it was started with SIGTSTP ignored.
bool can_suspend();
// Stops the job as the terminal's suspend key would, and returns once it is continued. Called
// with the terminal left (leave_terminal()).
void stop_job();

// Writes all of data to standard output, retrying after interruptions; gives up on an error
// (such as a terminal that hung up).
void write_all(const char* data, std::size_t size);
inline void write_all(const std::string& s) {
    write_all(s.data(), s.size());
}

}  // namespace plat::term
