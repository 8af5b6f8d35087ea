// Feeds bytes to a libtermkey instance as the terminal backend configures it, and collects what
// the backend's decoder makes of them.
#pragma once

#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_keys.h"

namespace termfeed {

struct Decoded {
    std::vector<int> codes;  // every keystroke as getch would return it (extended: 0, scan)
    bool stop = false;
    int redraws = 0;
    bool suspend = false;
};

// The bytes under a terminal type; whatever is left pending is forced out, as the backend does
// after the wait time.
inline Decoded decode(const char* term, const std::string& bytes) {
    using plat::term::KeyAction;
    TermKey* tk = termkey_new_abstract(term, plat::term::termkey_flags(true));
    plat::term::configure_termkey(tk, 25);
    plat::term::KeyDecoder decoder;
    termkey_push_bytes(tk, bytes.data(), bytes.size());
    Decoded out;
    TermKeyKey key;
    auto take = [&](const TermKeyKey& k) {
        const KeyAction a = decoder.decode(tk, k);
        if (a.kind == KeyAction::stop) out.stop = true;
        if (a.kind == KeyAction::redraw) ++out.redraws;
        if (a.kind == KeyAction::suspend) out.suspend = true;
        if (a.kind != KeyAction::key) return;
        out.codes.push_back(a.stroke.code);
        if (a.stroke.scan >= 0) out.codes.push_back(a.stroke.scan);
    };
    TermKeyResult r;
    while ((r = termkey_getkey(tk, &key)) == TERMKEY_RES_KEY) take(key);
    if (r == TERMKEY_RES_AGAIN)
        while (termkey_getkey_force(tk, &key) == TERMKEY_RES_KEY) take(key);
    termkey_destroy(tk);
    return out;
}

// The terminal types the tests decode under.
inline const char* const kTerms[] = {"xterm-256color", "tmux-256color", "linux"};

}  // namespace termfeed
