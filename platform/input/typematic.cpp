/*
 * Types a key on press, then its repeats as due() catches up with the clock.
 */
#include "platform/input/typematic.h"

namespace plat {

void Typematic::press(double now_ms, int id, Keystroke k) {
    // Repeats the previous key still owes are typed before the new key replaces it.
    due(now_ms);
    type_(k);
    held_ = true;
    id_ = id;
    key_ = k;
    from_ = now_ms;
    repeats_ = 0;
}

void Typematic::release(double now_ms, int id) {
    due(now_ms);
    if (repeating(id)) held_ = false;
}

void Typematic::due(double now_ms) {
    while (held_ && next_due() <= now_ms) {
        // Counted even when not typed: this moves next_due() on and ends the loop.
        ++repeats_;
        if (buffer_ == nullptr || buffer_->empty()) type_(key_);
    }
}

}  // namespace plat
