// The colours a terminal has, from its terminfo entry. Apart from the picture's code because
// term.h defines a macro for every capability's name.
#include <term.h>

#include <cstring>

#include "platform/backends/terminal/terminal_picture.h"

namespace plat::term {

std::optional<Depth> depth_from_terminfo(const char* term, const char* colorterm) {
    const bool direct = colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                                      std::strcmp(colorterm, "24bit") == 0);
    if (!term || !*term) return std::nullopt;
    // setupterm keeps what it read as the current terminal: put back the one there was.
    TERMINAL* const before = cur_term;
    int err = 0;
    if (setupterm(const_cast<char*>(term), -1, &err) != 0) {
        set_curterm(before);
        if (direct) return Depth::direct;
        return std::nullopt;
    }
    const int colors = tigetnum(const_cast<char*>("colors"));
    del_curterm(set_curterm(before));
    if (direct || colors >= (1 << 24)) return Depth::direct;
    if (colors >= 256) return Depth::indexed256;
    if (colors >= 16 || std::strncmp(term, "linux", 5) == 0) return Depth::indexed16;
    return Depth::indexed8;
}

}  // namespace plat::term
