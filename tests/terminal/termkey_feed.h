// Feeds bytes to a libtermkey instance as the terminal backend configures it, through the
// backend's reader, and collects what the backend's decoder makes of them.
#pragma once

#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_input.h"

namespace termfeed {

struct Decoded {
    std::vector<int> codes;  // every keystroke as getch would return it (extended: 0, scan)
    bool stop = false;
    int redraws = 0;
    bool suspend = false;
};

// The bytes under a terminal type, through the backend's reader (with the usual Ctrl+C and
// Ctrl+Z); whatever is left pending is expired, as the backend does after the wait time.
inline Decoded decode(const char* term, const std::string& bytes, bool utf8 = true) {
    using plat::term::KeyAction;
    TermKey* tk = termkey_new_abstract(term, plat::term::termkey_flags(utf8));
    plat::term::configure_termkey(tk, 25);
    Decoded out;
    {
        plat::term::KeyReader reader(tk, plat::term::SignalChars{}, utf8);
        auto take = [&](const KeyAction& a) {
            if (a.kind == KeyAction::stop) out.stop = true;
            if (a.kind == KeyAction::redraw) ++out.redraws;
            if (a.kind == KeyAction::suspend) out.suspend = true;
            if (a.kind != KeyAction::key) return;
            out.codes.push_back(a.stroke.code);
            if (a.stroke.scan >= 0) out.codes.push_back(a.stroke.scan);
        };
        reader.feed(bytes.data(), bytes.size(), take);
        reader.expire(take);
    }
    termkey_destroy(tk);
    return out;
}

// The terminal types the tests decode under.
inline const char* const kTerms[] = {"xterm-256color", "tmux-256color", "linux"};

}  // namespace termfeed
