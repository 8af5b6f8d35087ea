// The terminal's input bytes on their way to libtermkey. libtermkey 0.22 reads out of bounds on
// some sequences that terminals, pastes and line noise can send (a CSI with intermediate bytes
// such as ESC [ * D, a private marker such as ESC [ ? A, more than 16 parameters), takes C1 bytes
// (0x80..0x9f, letters of many 8-bit locales, a lone UTF-8 continuation byte) for Ctrl+Alt keys
// and CSI, and waits for a control string's end until its buffer is full. So the bytes are cut
// into whole units first: a character, ESC and a character (Alt), a CSI or SS3 sequence of the
// kinds libtermkey reads safely. Everything else is left out: other CSI sequences, control
// strings (OSC, DCS) with their terminator, and C1 bytes. Each unit reaches libtermkey alone and
// is decoded at once, so that no sequence forms across units.
//
// Ctrl+C and Ctrl+Z are the terminal's own interrupt and suspend characters (stty intr, susp):
// those bytes, wherever they come, ask for the stop and the suspension, as the terminal would
// have signalled them; no other byte does.
#pragma once

#include <termios.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/backends/terminal/terminal_keys.h"

namespace plat::term {

// The bytes that the terminal turns into signals: -1 for none.
struct SignalChars {
    int interrupt = 3;  // Ctrl+C
    int suspend = 26;   // Ctrl+Z
    // As the terminal's modes define them (none when it sends no signals at all).
    static SignalChars of(const struct termios& modes);
};

// Cuts bytes into units. The pure part of KeyReader, for tests.
class InputGuard {
  public:
    enum class Signal { interrupt, suspend };
    struct Out {
        virtual ~Out() = default;
        virtual void unit(const unsigned char* bytes, std::size_t n) = 0;
        virtual void signal(Signal s) = 0;
    };

    // The longest CSI taken as a key; a longer one is left out whole.
    static constexpr std::size_t kMaxCsi = 32;
    // The longest control string kept until it is known to be one (a string still open after
    // the wait time was typed: ESC ] is Alt+], ESC P Alt+Shift+P).
    static constexpr std::size_t kMaxString = 256;

    InputGuard(SignalChars chars, bool utf8) : chars_(chars), utf8_(utf8) {}
    void feed(const unsigned char* data, std::size_t n, Out& out);
    // No more bytes came for the wait time: what is held is what it is so far (a lone ESC is
    // the Escape key, ESC [ and what followed is Alt+[ and the characters), and a control
    // string not ended is given up.
    void expire(Out& out);
    // Whether bytes are held, or a control string is being left out: expire() is due after the
    // wait time.
    bool pending() const { return state_ != State::ground || !held_.empty(); }
    void set_signal_chars(SignalChars chars) { chars_ = chars; }

  private:
    enum class State { ground, esc, csi, linux_fkey, ss3, utf8, string, string_esc, skip_csi };
    void step(unsigned char b, Out& out);
    void ground(unsigned char b, Out& out);
    void emit(Out& out);
    void csi_done(unsigned char final_byte, Out& out);
    void reset() {
        held_.clear();
        state_ = State::ground;
        need_ = 0;
    }

    SignalChars chars_;
    bool utf8_;
    State state_ = State::ground;
    int need_ = 0;  // continuation bytes still due
    std::string held_;
};

// Turns the terminal's bytes into the backend's key actions through the guard and libtermkey.
class KeyReader {
  public:
    using Sink = std::function<void(const KeyAction&)>;
    // tk: an instance set up with termkey_flags() and configure_termkey(), started; bytes reach
    // it only through this reader.
    KeyReader(TermKey* tk, SignalChars chars, bool utf8) : tk_(tk), guard_(chars, utf8) {}
    void feed(const char* data, std::size_t n, const Sink& sink);
    void expire(const Sink& sink);
    bool pending() const { return guard_.pending(); }
    void set_signal_chars(SignalChars chars) { guard_.set_signal_chars(chars); }

  private:
    struct Units;
    TermKey* tk_;
    InputGuard guard_;
    KeyDecoder decoder_;
};

}  // namespace plat::term
