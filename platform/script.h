// Key scripts: keystrokes and shots placed on the script's own time line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keybuffer.h"

namespace plat {

struct ScriptEvent {
    enum Kind { key, shot } kind = key;
    std::int64_t time_ms = 0;
    Keystroke keystroke{};
    std::string file;  // for shots
};

struct Script {
    std::vector<ScriptEvent> events;  // in time order, then script order
    std::int64_t end_ms = 0;          // the time of the last token (waits included)
};

struct ScriptError {
    std::size_t position = 0;  // 1-based position of the offending token
    std::string token;
    std::string message;  // one line: what was wrong and what is accepted
};

// Parses a whole script. Returns false and fills err on the first bad token.
bool parse_script(std::string_view text, Script& out, ScriptError& err);

}  // namespace plat
