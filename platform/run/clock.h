// The wall clock shared by the real backends and the sound device: milliseconds since the
// program started.
#pragma once

namespace plat {

double wall_ms();
// Sets the start of the wall clock to now (called once, at start-up).
void wall_reset();
// Holds the clock from wall_hold() to wall_resume(): the time the process spends stopped (job
// control) does not pass for the program.
void wall_hold();
void wall_resume();

}  // namespace plat
