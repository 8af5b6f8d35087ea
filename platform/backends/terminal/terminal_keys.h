// What a key decoded by libtermkey means to the game: a console keystroke (a character code, or an
// extended key with its scan code), the whole redraw that Ctrl+L asks for, or nothing. The stop
// and the suspension come from the terminal's interrupt and suspend characters (terminal_input.h).
#pragma once

#include <termkey.h>

#include "platform/input/keybuffer.h"

namespace plat::term {

struct KeyAction {
    enum Kind { none, key, stop, redraw, suspend } kind = none;
    Keystroke stroke{};
};

// One key, read on its own.
KeyAction translate_key(const TermKeyKey& key);

// Turns the keys of one libtermkey instance into actions. It also knows the Linux console's
// F1..F5 (ESC [ [ A .. E), which libtermkey reads as an unknown CSI and a letter when the terminal
// description does not name them.
class KeyDecoder {
  public:
    KeyAction decode(TermKey* tk, const TermKeyKey& key);

  private:
    bool linux_fkey_ = false;  // ESC [ [ was read: a letter A..E follows
};

// The flags and settings every libtermkey instance of the backend uses: keypad keys as the keys
// they stand for, DEL as Backspace, and a lone ESC after wait_ms.
int termkey_flags(bool utf8);
void configure_termkey(TermKey* tk, int wait_ms);

}  // namespace plat::term
