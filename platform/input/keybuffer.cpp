#include "platform/input/keybuffer.h"

namespace plat {

bool KeyBuffer::push(Keystroke k) {
    if (count_ == kCapacity) return false;
    ring_[(head_ + count_) % kCapacity] = k;
    ++count_;
    ++accepted_;
    return true;
}

std::uint8_t KeyBuffer::pop_code() {
    if (count_ == 0) return 0;
    Keystroke& k = ring_[head_];
    std::uint8_t code = k.code;
    if (k.scan >= 0 && !second_pending_) {
        // First half of an extended keystroke: it keeps its slot until the scan code is read.
        second_pending_ = true;
        return code;
    }
    if (second_pending_) code = static_cast<std::uint8_t>(k.scan);
    second_pending_ = false;
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return code;
}

void KeyBuffer::clear() {
    head_ = 0;
    count_ = 0;
    second_pending_ = false;
}

}  // namespace plat
