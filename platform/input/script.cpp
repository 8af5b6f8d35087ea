/*
 * Parses a key script's text into timed events and packs them for storage. parse_script() cuts the
 * text into tokens and hands them in order to one Parser, which keeps the running time: a wait
 * moves it on, and other tokens add an event stamped with it. As that time never goes back, the
 * events lie in time order, and a reader can stop at the first one not yet due. ScriptEvents keeps
 * one 64-bit word per event, with the characters of texts and file names in one shared string. The
 * first bad token ends the parse with an error and an empty script.
 */
#include "platform/input/script.h"

#include "platform/input/key_table.h"

namespace plat {
namespace {

// Shared by count_tokens() and parse_script(), which must agree on where tokens end. The carriage
// return lets files with CRLF line ends parse.
bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

// Serves a single parse: position_ and time_ run on from token to token and are never reset.
class Parser {
  public:
    Parser(Script& out, ScriptError& err) : out_(out), err_(err) {}

    bool token(std::string_view t) {
        // Counted before anything can fail, so messages number the tokens from 1.
        ++position_;
        // The colon decides which error a bad token gets: without one it is an unknown key name,
        // with one an unknown token.
        if (t.find(':') == std::string_view::npos) return named(t);
        const keys::ScriptPrefix* p = keys::prefix_of(t);
        if (p == nullptr) return fail(t, "unknown token", keys::accepted_tokens());
        // Cuts by the prefix's length only, so later colons stay in the argument: text:a:b types
        // a:b.
        const std::string_view arg = t.substr(std::string_view(p->prefix).size());
        switch (p->kind) {
            case keys::Prefix::text:
                return text(t, arg);
            case keys::Prefix::code:
                return code(t, arg, false);
            case keys::Prefix::scan:
                return code(t, arg, true);
            case keys::Prefix::wait:
                return wait(t, arg);
            case keys::Prefix::shot:
                return shot(t, arg);
        }
        return false;
    }

    // Waits after the last event count too: "ENTER wait:500" types at 0 and ends at 500.
    void finish() { out_.end_ms = time_; }

  private:
    bool named(std::string_view t) {
        if (const auto k = keys::named(t)) {
            key(*k);
            return true;
        }
        return fail(t, "unknown key name", keys::accepted_tokens());
    }

    bool text(std::string_view t, std::string_view arg) {
        constexpr const char* accepted =
            "text:STRING of printable ASCII characters (no blank, comma or #)";
        if (arg.empty()) return fail(t, "text: needs at least one character", accepted);
        // The whole argument is checked before the event is added, so a refused text adds nothing.
        for (std::size_t i = 0; i < arg.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(arg[i]);
            if (c < 33 || c > 126) {
                const std::string what =
                    "character " + std::to_string(i + 1) + " of the text is not printable ASCII";
                return fail(t, what, accepted);
            }
        }
        // One event holds the whole text, so all its characters fall due at the same time.
        out_.events.add_text(time_, arg);
        return true;
    }

    // code:N, one keystroke of the key code N; scan:N, one extended keystroke of the scan code N.
    bool code(std::string_view t, std::string_view arg, bool scan) {
        const char* accepted = scan ? "scan:N with N a whole number from 0 to 255"
                                    : "code:N with N a whole number from 0 to 255";
        std::int64_t n = 0;
        switch (parse_number(arg, 255, n)) {
            case Number::not_number:
                return fail(t,
                            scan ? "the scan code is not a whole number"
                                 : "the key code is not a whole number",
                            accepted);
            case Number::too_big:
                return fail(t,
                            scan ? "the scan code is out of range" : "the key code is out of range",
                            accepted);
            case Number::ok:
                break;
        }
        // Cannot lose bits, as parse_number() has held n to 255.
        const auto byte = static_cast<std::uint8_t>(n);
        key(scan ? Keystroke::extended(byte) : Keystroke::ch(byte));
        return true;
    }

    bool wait(std::string_view t, std::string_view arg) {
        const std::string accepted =
            "wait:N with N a whole number of milliseconds from 0 to " + std::to_string(kMaxWaitMs);
        std::int64_t n = 0;
        switch (parse_number(arg, kMaxWaitMs, n)) {
            case Number::not_number:
                return fail(t, "the wait is not a whole number", accepted);
            case Number::too_big:
                return fail(t, "the wait is too long", accepted);
            case Number::ok:
                break;
        }
        // Limits the sum of all waits, not just each one. Both values lie between 0 and
        // kMaxWaitMs, so the subtraction cannot go negative, and time_ keeps fitting the packed
        // time field.
        if (time_ > kMaxWaitMs - n)
            return fail(t, "the script's time would pass " + std::to_string(kMaxWaitMs) + " ms",
                        accepted);
        time_ += n;
        return true;
    }

    // A file name cannot hold a blank, a comma or #, since these end the token before it gets
    // here.
    bool shot(std::string_view t, std::string_view arg) {
        if (arg.empty()) return fail(t, "shot: needs a file name", "shot:FILE");
        out_.events.add_shot(time_, arg);
        return true;
    }

    void key(Keystroke k) { out_.events.add_key(time_, k); }

    // Returns false in every case, so that callers can report and give up in one statement.
    bool fail(std::string_view t, const std::string& what, const std::string& accepted) {
        err_.position = position_;
        err_.token = std::string(t);
        // A quote or a backslash of the token is escaped, so that it cannot end the quotes early;
        // every other byte is shown as written (the message's printer escapes what it must).
        std::string shown;
        for (char c : t) {
            if (c == '"' || c == '\\') shown += '\\';
            shown += c;
        }
        err_.message = "key script token " + std::to_string(position_) + " \"" + shown +
                       "\": " + what + "; accepted: " + accepted;
        return false;
    }

    Script& out_;
    ScriptError& err_;
    std::size_t position_ = 0;
    std::int64_t time_ = 0;
};

// The number of tokens in text, for the room its events need: no more than one each.
std::size_t count_tokens(std::string_view text) {
    // Follows the same rules as the loop in parse_script(): # ends a token and hides the rest of
    // its line, so "ENTER#x" and F1 on the next line count as 2.
    std::size_t n = 0;
    bool in_token = false, in_comment = false;
    for (const char c : text) {
        if (c == '\n') in_comment = false;
        if (in_comment || c == '#' || is_separator(c)) {
            in_comment = in_comment || c == '#';
            in_token = false;
        } else if (!in_token) {
            in_token = true;
            ++n;
        }
    }
    return n;
}

// An event's word: the kind in bits 0 and 1, the time in the 34 bits from 2 to 35, the payload in
// the 28 bits from 36 up.
constexpr int kTimeShift = 2, kPayloadShift = 36;
constexpr std::uint64_t kTimeMask = (std::uint64_t{1} << (kPayloadShift - kTimeShift)) - 1;
// Stops the build if the longest script time would no longer fit its field, as add() would cut it
// without notice.
static_assert(kMaxWaitMs <= static_cast<std::int64_t>(kTimeMask));

}  // namespace

void ScriptEvents::add(ScriptEvent::Kind kind, std::int64_t time_ms, std::uint64_t payload) {
    packed_.push_back(static_cast<std::uint64_t>(kind) |
                      (static_cast<std::uint64_t>(time_ms) & kTimeMask) << kTimeShift |
                      payload << kPayloadShift);
}

void ScriptEvents::add_key(std::int64_t time_ms, Keystroke k) {
    // The scan code is stored plus one, so that -1 becomes 0 and sets no high bits. ENTER packs as
    // 13, UP (scan 72) as 73 * 256 = 18688.
    add(ScriptEvent::key, time_ms, k.code | static_cast<std::uint64_t>(k.scan + 1) << 8);
}

void ScriptEvents::add_string(ScriptEvent::Kind kind, std::int64_t time_ms, std::string_view s) {
    // The payload is the index the span gets on the next line, so it must be read before the push;
    // likewise the span takes its start before the characters are appended.
    add(kind, time_ms, spans_.size());
    spans_.push_back(
        {static_cast<std::uint32_t>(strings_.size()), static_cast<std::uint32_t>(s.size())});
    strings_.append(s);
}

void ScriptEvents::add_text(std::int64_t time_ms, std::string_view chars) {
    add_string(ScriptEvent::text, time_ms, chars);
}

void ScriptEvents::add_shot(std::int64_t time_ms, std::string_view file) {
    add_string(ScriptEvent::shot, time_ms, file);
}

ScriptEvent ScriptEvents::operator[](std::size_t i) const {
    const std::uint64_t p = packed_[i];
    ScriptEvent e;
    e.kind = static_cast<ScriptEvent::Kind>(p & 3);
    e.time_ms = static_cast<std::int64_t>(p >> kTimeShift & kTimeMask);
    const std::uint64_t payload = p >> kPayloadShift;
    if (e.kind == ScriptEvent::key) {
        e.keystroke.code = static_cast<std::uint8_t>(payload & 0xFF);
        // Undoes the plus one of add_key(): a stored 0 is a plain character again.
        e.keystroke.scan = static_cast<std::int16_t>(static_cast<int>(payload >> 8) - 1);
        return e;
    }
    const Span span = spans_[payload];
    const std::string_view s = std::string_view(strings_).substr(span.at, span.size);
    (e.kind == ScriptEvent::text ? e.chars : e.file) = s;
    return e;
}

std::string keystroke_token(Keystroke k) {
    if (const char* name = keys::name_of(k)) return name;
    if (k.scan >= 0) return "scan:" + std::to_string(k.scan);
    const char c = static_cast<char>(k.code);
    // Blank, comma and # would not survive as text, because the parser ends a token at them; a
    // comma becomes code:44.
    if (k.code > 32 && k.code < 127 && c != ',' && c != '#') return std::string("text:") + c;
    return "code:" + std::to_string(k.code);
}

Number parse_number(std::string_view s, std::int64_t max, std::int64_t& value) {
    if (s.empty()) return Number::not_number;
    value = 0;
    bool big = false;
    for (char c : s) {
        // Signs and blanks are refused as well; leading zeros are allowed, so 007 is 7.
        if (c < '0' || c > '9') return Number::not_number;
        // Once past max the value stops growing, which prevents overflow, but the scan goes on, so
        // that 999x is reported as not a number and not as too big. With max 255, 99999 stops at
        // 999.
        if (!big) {
            value = value * 10 + (c - '0');
            if (value > max) big = true;
        }
    }
    return big ? Number::too_big : Number::ok;
}

bool parse_script(std::string_view text, Script& out, ScriptError& err) {
    out = Script{};
    err = ScriptError{};
    out.events.reserve(count_tokens(text));
    Parser parser(out, err);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Skips a UTF-8 byte order mark at the start, which would otherwise stick to the first token
    // and make it unknown.
    std::size_t i = text.substr(0, 3) == kByteOrderMark ? 3 : 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_separator(c)) {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            // A # directly after a token ends it and is left for the next round, which skips the
            // comment.
            const std::size_t start = i;
            while (i < text.size() && !is_separator(text[i]) && text[i] != '#') ++i;
            if (!parser.token(text.substr(start, i - start))) {
                // Drops the events added so far, so that a caller never gets half a script; err
                // keeps the message.
                out = Script{};
                return false;
            }
        }
    }
    parser.finish();
    return true;
}

}  // namespace plat
