// The harness's one look at the operating system: a folder of the run's own and the game run in
// it (spawn.cpp: POSIX; spawn_win.cpp: Windows).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wbt {

// A new empty folder for one run; empty, with err, when none could be made.
std::filesystem::path new_run_dir(std::string& err);

// Runs WHIRLBEAK_BIN with args in dir, its standard output and error into dir's stdout.txt and
// stderr.txt, nothing on its standard input. Its exit status, or -1 when it did not exit.
int run_in(const std::filesystem::path& dir, const std::vector<std::string>& args);

}  // namespace wbt
