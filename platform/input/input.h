// The keyboard as the game reads it: the BIOS buffer, typed into by the backend and by the key
// script at the script's own times.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "platform/input/keybuffer.h"
#include "platform/input/script.h"

namespace plat {

class Input {
  public:
    KeyBuffer& keys() { return keys_; }
    const KeyBuffer& keys() const { return keys_; }

    void load(Script script);

    // Types the script's keystrokes whose time has come (t ms) and hands each due shot's file
    // name to shot(), in script order. A keystroke that finds the buffer full is lost.
    template <class Shot>
    void deliver_due(double t, Shot&& shot) {
        while (next_ < script_.events.size() &&
               static_cast<double>(script_.events[next_].time_ms) <= t) {
            const ScriptEvent e = script_.events[next_++];
            if (e.kind == ScriptEvent::shot)
                shot(std::string(e.file));
            else
                e.each_keystroke([this](Keystroke k) { keys_.push(k); });
        }
    }
    // The time of the next undelivered token, or +inf.
    double next_due() const {
        if (next_ >= script_.events.size()) return std::numeric_limits<double>::infinity();
        return static_cast<double>(script_.events[next_].time_ms);
    }
    // Whether the script still has keystrokes to type.
    bool keys_left() const { return next_ < last_key_; }
    double end_ms() const { return static_cast<double>(script_.end_ms); }

  private:
    KeyBuffer keys_;
    Script script_;
    std::size_t next_ = 0;
    std::size_t last_key_ = 0;  // one past the script's last keystroke
};

}  // namespace plat
