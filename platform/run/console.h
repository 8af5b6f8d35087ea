// The console the program's lines go to.
#pragma once

namespace plat {

// On Windows a GUI-subsystem exe has no console of its own: standard output and error that were
// not redirected are sent to the console it was started from (cmd, PowerShell, Windows
// Terminal), if any. Elsewhere nothing to do.
void attach_console();

}  // namespace plat
