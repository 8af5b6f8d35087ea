// Key script files: read whole, from a path or from standard input.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// A key script is read whole, up to this size.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// Reads a key script file ("-": standard input), no more than kMaxScriptBytes of it: false with
// err the reason when it cannot be read (a directory, a read error, too large).
bool read_script_file(const std::string& path, std::string& out, std::string& err);

}  // namespace plat
