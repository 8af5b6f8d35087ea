// The one call the program's entry makes into the platform layer before the game starts.
#pragma once

namespace plat {

// Reads the command line (options, key script, captures). Bad options end the program here with
// a message and status 2; --help and --version print and end it with status 0.
void start(int argc, char** argv);

}  // namespace plat
