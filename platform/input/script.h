// Key scripts: keystrokes and shots placed on the script's own time line.
//
// Tokens are separated by spaces, tabs, commas and line breaks (\n, \r\n). A '#' anywhere,
// also inside a token, begins a comment that runs to the end of the line (so text: and shot:
// cannot hold a '#'; code:35 types one). Token names and the text:, code:, scan:, wait:, shot:
// prefixes are case-insensitive; what follows text: and shot: is taken as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keybuffer.h"

namespace plat {

// One token of a script that does something at its time, as Script gives it out: a view into
// the script, valid while the script lives and is not changed.
struct ScriptEvent {
    // key: one keystroke; text: one keystroke per character of text, typed in turn at the same
    // time (kept as one event, so that a long text costs its characters only): chars; shot: a PNG.
    enum Kind { key, text, shot } kind = key;
    std::int64_t time_ms = 0;
    Keystroke keystroke{};
    std::string_view file;   // for shots
    std::string_view chars;  // for text

    // Calls f(Keystroke) for each keystroke the event types (none for a shot).
    template <class F>
    void each_keystroke(F&& f) const {
        if (kind == key) f(keystroke);
        if (kind == text)
            for (char c : chars) f(Keystroke::ch(static_cast<std::uint8_t>(c)));
    }
};

// A script's events, held compactly: eight bytes for each, and the texts and file names once
// in one string, so that a script of the largest size takes memory in proportion to its text.
class ScriptEvents {
  public:
    std::size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    ScriptEvent operator[](std::size_t i) const;

    class iterator {
      public:
        using value_type = ScriptEvent;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const ScriptEvents* of, std::size_t at) : of_(of), at_(at) {}
        ScriptEvent operator*() const { return (*of_)[at_]; }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

      private:
        const ScriptEvents* of_ = nullptr;
        std::size_t at_ = 0;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    // Room for n events more, so that the events of a whole script are allocated once.
    void reserve(std::size_t n) { packed_.reserve(packed_.size() + n); }
    // time_ms from 0 to kMaxWaitMs.
    void add_key(std::int64_t time_ms, Keystroke k);
    void add_text(std::int64_t time_ms, std::string_view chars);
    void add_shot(std::int64_t time_ms, std::string_view file);

  private:
    void add(ScriptEvent::Kind kind, std::int64_t time_ms, std::uint64_t payload);
    void add_string(ScriptEvent::Kind kind, std::int64_t time_ms, std::string_view s);

    // Bits 0-1 the kind, 2-35 the time, 36-63 the payload: a keystroke's code and scan + 1,
    // or the index of a text's or a file name's place in spans_.
    std::vector<std::uint64_t> packed_;
    struct Span {
        std::uint32_t at, size;
    };
    std::vector<Span> spans_;
    std::string strings_;
};

struct Script {
    ScriptEvents events;      // in time order, then script order
    std::int64_t end_ms = 0;  // the time of the last token (waits included)
};

// Longest accepted wait:N, and the latest time a script may reach, in milliseconds (115 days).
constexpr std::int64_t kMaxWaitMs = 10'000'000'000;

struct ScriptError {
    std::size_t position = 0;  // 1-based position of the offending token (comments not counted)
    std::string token;         // the token as written
    // The whole diagnostic line without the program-name prefix and without a newline, e.g.
    //   key script token 3 "FOO": unknown key name; accepted: ENTER ESC ... shot:FILE
    // with the token as written: the caller prints it as every message is printed (error_line),
    // which shows its control characters and invalid bytes as \xNN.
    std::string message;
};

// Parses a whole script. Returns false and fills err on the first bad token. A byte-order mark
// at the start of the text (as some editors save UTF-8) is skipped.
bool parse_script(std::string_view text, Script& out, ScriptError& err);

// A whole number as the key scripts and the command line write it: decimal digits only (no
// sign, no blank; leading zeros allowed, still decimal: 010 is ten). too_big: above max.
enum class Number { ok, not_number, too_big };
Number parse_number(std::string_view s, std::int64_t max, std::int64_t& value);

// The token that types k: its key name, text:C for a printable character that may stand in a
// token, else code:N; an extended keystroke without a name, scan:N. Each is one token that
// types that one keystroke, so that it takes one place of the keyboard buffer as k did.
std::string keystroke_token(Keystroke k);

}  // namespace plat
