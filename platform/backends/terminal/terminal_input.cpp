#include "platform/backends/terminal/terminal_input.h"

#include <unistd.h>

#include <algorithm>

namespace plat::term {
namespace {

constexpr unsigned char kEsc = 0x1b;

// The continuation bytes a UTF-8 lead byte wants; -1 for a byte that cannot begin a character.
int utf8_continuations(unsigned char b) {
    if (b >= 0xc2 && b <= 0xdf) return 1;
    if (b >= 0xe0 && b <= 0xef) return 2;
    if (b >= 0xf0 && b <= 0xf4) return 3;
    return -1;
}

// The parameters of a CSI whose handler in libtermkey reads them all safely: digits and
// semicolons only, at most 16 numbers (libtermkey's array) of at most 7 digits, and the ones
// that its handlers read without looking whether they came.
bool safe_csi(const std::string& params, unsigned char final_byte) {
    // X10 and SGR mouse reports: libtermkey would take the next three bytes as the mouse's.
    if (final_byte == 'M' || final_byte == 'm') return false;
    long numbers[16] = {};
    bool present[16] = {};
    int count = 0, digits = 0;
    for (const char c : params) {
        if (c == ';') {
            if (++count >= 16) return false;
            digits = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 7) return false;
        present[count] = true;
        numbers[count] = numbers[count] * 10 + (c - '0');
    }
    if (!params.empty()) ++count;
    // CSI u and CSI ~ read their first number whether it came or not; CSI 27 ; m ; c ~ the third.
    if ((final_byte == 'u' || final_byte == '~') && !present[0]) return false;
    if (final_byte == 'u' && numbers[0] > 0x10ffff) return false;
    if (final_byte == '~' && numbers[0] == 27 && (count < 3 || !present[2])) return false;
    return true;
}

}  // namespace

SignalChars SignalChars::of(const struct termios& modes) {
    SignalChars c{-1, -1};
    if (!(modes.c_lflag & ISIG)) return c;
    auto defined = [](cc_t ch) { return ch == _POSIX_VDISABLE ? -1 : int(ch); };
    c.interrupt = defined(modes.c_cc[VINTR]);
    c.suspend = defined(modes.c_cc[VSUSP]);
    return c;
}

void InputGuard::feed(const unsigned char* data, std::size_t n, Out& out) {
    for (std::size_t i = 0; i < n; ++i) step(data[i], out);
}

void InputGuard::expire(Out& out) {
    while (pending()) {
        const bool string =
            state_ == State::string || state_ == State::string_esc || state_ == State::skip_csi;
        if (held_.empty() || (string && held_.size() > kMaxString)) {
            reset();
            continue;
        }
        // The first two bytes are a key of their own (ESC, Alt+[, Alt+], Alt+O, Alt+Esc), what
        // followed them is read again as bytes typed after it.
        const std::string held = held_;
        reset();
        const std::size_t first = std::min<std::size_t>(2, held.size());
        out.unit(reinterpret_cast<const unsigned char*>(held.data()), first);
        for (std::size_t i = first; i < held.size(); ++i)
            step(static_cast<unsigned char>(held[i]), out);
    }
}

void InputGuard::emit(Out& out) {
    out.unit(reinterpret_cast<const unsigned char*>(held_.data()), held_.size());
    reset();
}

void InputGuard::ground(unsigned char b, Out& out) {
    if (b == kEsc) {
        held_.assign(1, char(kEsc));
        state_ = State::esc;
        return;
    }
    if (b < 0x80 || (!utf8_ && b >= 0xa0)) {
        out.unit(&b, 1);
        return;
    }
    // A C1 byte (0x80..0x9f) is a letter of the locale or a lone UTF-8 continuation byte,
    // never a control; nor is any other byte that cannot begin a UTF-8 character.
    if (!utf8_ || utf8_continuations(b) < 0) return;
    held_.assign(1, char(b));
    need_ = utf8_continuations(b);
    state_ = State::utf8;
}

void InputGuard::csi_done(unsigned char final_byte, Out& out) {
    const std::size_t intro = held_.find('[') + 1;  // after ESC [ or ESC ESC [
    const std::string params = held_.substr(intro);
    if (!safe_csi(params, final_byte)) {
        reset();
        return;
    }
    held_ += char(final_byte);
    // ESC [ [ A .. E: the Linux console's F1 .. F5.
    if (final_byte == '[' && params.empty()) {
        state_ = State::linux_fkey;
        return;
    }
    emit(out);
}

void InputGuard::step(unsigned char b, Out& out) {
    if ((chars_.interrupt >= 0 && b == chars_.interrupt) ||
        (chars_.suspend >= 0 && b == chars_.suspend)) {
        expire(out);
        out.signal(b == chars_.interrupt ? Signal::interrupt : Signal::suspend);
        return;
    }
    switch (state_) {
        case State::ground:
            return ground(b, out);
        case State::esc:
            if (b == kEsc) {
                // ESC ESC: Alt and what the second ESC begins; a third ESC ends Alt+Esc.
                if (held_.size() > 1) emit(out);
                held_ += char(kEsc);
                state_ = State::esc;
                return;
            }
            if (b == '[' || b == 'O' || b == ']' || b == 'P') {
                held_ += char(b);
                state_ = b == '[' ? State::csi : b == 'O' ? State::ss3 : State::string;
                return;
            }
            if (b < 0x80 || (!utf8_ && b >= 0xa0)) {
                held_ += char(b);  // Alt and the character
                return emit(out);
            }
            if (utf8_ && utf8_continuations(b) > 0) {
                held_ += char(b);
                need_ = utf8_continuations(b);
                state_ = State::utf8;
                return;
            }
            reset();  // ESC and a C1 byte (an 8-bit CSI among them): no key
            return;
        case State::csi:
            if (b >= 0x20 && b <= 0x3f) {
                held_ += char(b);
                if (held_.size() > kMaxCsi) {
                    reset();
                    state_ = State::skip_csi;
                }
                return;
            }
            if (b >= 0x40 && b <= 0x7e) return csi_done(b, out);
            reset();  // not a CSI after all: it is left out, the byte is read anew
            return step(b, out);
        case State::skip_csi:
            if (b >= 0x20 && b <= 0x3f) return;
            state_ = State::ground;
            if (b >= 0x40 && b <= 0x7e) return;
            return step(b, out);
        case State::linux_fkey:
            if (b >= 0x40 && b <= 0x7e) {
                held_ += char(b);
                return emit(out);
            }
            emit(out);
            return step(b, out);
        case State::ss3:
            if (b >= 0x20 && b <= 0x7e) {
                held_ += char(b);
                return emit(out);
            }
            emit(out);  // Alt+O
            return step(b, out);
        case State::utf8:
            if (b >= 0x80 && b <= 0xbf) {
                held_ += char(b);
                if (--need_ > 0) return;
                // U+0080..U+009F are the C1 controls, which libtermkey reads as Ctrl+Alt keys
                // (U+009B as Ctrl+Alt+[, that is ESC): no character typed.
                const std::size_t n = held_.size();
                if (static_cast<unsigned char>(held_[n - 2]) == 0xc2 && b <= 0x9f) return reset();
                return emit(out);
            }
            reset();  // a character cut short is none
            return step(b, out);
        case State::string:
            if (b == 0x07 || b == 0x18 || b == 0x1a || (!utf8_ && b == 0x9c)) {
                reset();  // BEL or ST ends it, CAN and SUB cancel it
                return;
            }
            if (b == kEsc) {
                state_ = State::string_esc;
                return;
            }
            if (!held_.empty()) {
                held_ += char(b);
                // Longer than anything typed in the wait time: a string, left out to its end.
                if (held_.size() > kMaxString) held_.clear();
            }
            return;
        case State::string_esc:
            reset();
            if (b == '\\') return;  // ST
            // Another sequence begins: the string is cut off there.
            held_.assign(1, char(kEsc));
            state_ = State::esc;
            return step(b, out);
    }
}

struct KeyReader::Units final : InputGuard::Out {
    Units(KeyReader& r, const Sink& sink) : r(r), sink(sink) {}
    void unit(const unsigned char* bytes, std::size_t n) override {
        const char* p = reinterpret_cast<const char*>(bytes);
        TermKeyKey key;
        while (n > 0) {
            const std::size_t took = termkey_push_bytes(r.tk_, p, n);
            if (took == static_cast<std::size_t>(-1) || took == 0) break;
            p += took;
            n -= took;
            while (termkey_getkey(r.tk_, &key) == TERMKEY_RES_KEY)
                sink(r.decoder_.decode(r.tk_, key));
        }
        // A unit is whole: what libtermkey still waits on is all there is.
        while (termkey_getkey_force(r.tk_, &key) == TERMKEY_RES_KEY)
            sink(r.decoder_.decode(r.tk_, key));
    }
    void signal(InputGuard::Signal s) override {
        sink(KeyAction{s == InputGuard::Signal::interrupt ? KeyAction::stop : KeyAction::suspend,
                       {}});
    }
    KeyReader& r;
    const Sink& sink;
};

void KeyReader::feed(const char* data, std::size_t n, const Sink& sink) {
    Units units(*this, sink);
    guard_.feed(reinterpret_cast<const unsigned char*>(data), n, units);
}

void KeyReader::expire(const Sink& sink) {
    Units units(*this, sink);
    guard_.expire(units);
}

}  // namespace plat::term
