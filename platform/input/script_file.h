// Key script files: read whole, from a path or from standard input.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// A key script is read whole, up to this size.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// The file descriptor of a key script file open for reading (-1 with errno when it cannot be
// opened), and standard input ready to read one: in binary on Windows, as the bytes stand.
int open_script(const std::string& path);
int script_stdin();

// Reads a key script file ("-": standard input), no more than kMaxScriptBytes of it: false with
// err the reason when it cannot be read (a directory, a read error, too large).
bool read_script_file(const std::string& path, std::string& out, std::string& err);

}  // namespace plat
