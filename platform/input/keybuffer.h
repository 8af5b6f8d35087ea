// The BIOS keyboard buffer: a ring of 15 keystrokes. A keystroke is a character code, or an
// extended key (code 0 and then its scan code), which leaves the buffer when its second code is
// read. A keystroke that finds the buffer full is lost.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

struct Keystroke {
    std::uint8_t code = 0;   // what getch returns first
    std::int16_t scan = -1;  // the second code of an extended keystroke, or -1
    static Keystroke ch(std::uint8_t c) { return {c, -1}; }
    static Keystroke extended(std::uint8_t s) { return {0, s}; }
};

class KeyBuffer {
  public:
    static constexpr int kCapacity = 15;
    // False when the buffer was full and the keystroke was lost.
    bool push(Keystroke k);
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    // The next key code; the keystroke leaves the buffer once all its codes were read.
    // Callers check empty() first; an empty buffer gives 0 and stays empty.
    std::uint8_t pop_code();
    void clear();
    // Keystrokes accepted since the start; the newest size() of them are in the buffer.
    std::uint64_t accepted() const { return accepted_; }
    // The keystroke i places behind the head (0 is the next to be read), for 0 <= i < size().
    Keystroke at(int i) const { return ring_[(head_ + i) % kCapacity]; }

  private:
    std::array<Keystroke, kCapacity> ring_{};
    int head_ = 0, count_ = 0;
    bool second_pending_ = false;  // the head keystroke's first code was read
    std::uint64_t accepted_ = 0;
};

}  // namespace plat
