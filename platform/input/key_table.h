// The one key table: the console's key codes (the BIOS's character codes and scan codes) of
// every key the program names. The backends name the physical key they got and its modifiers
// (the window by SDL key, the page by KeyboardEvent.code, the terminal by libtermkey's key),
// the key scripts name keys by their tokens, and gamepads by the keys their buttons stand for;
// this table gives what the console buffer receives. Pure: no display needed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keybuffer.h"

namespace plat::keys {

enum class Key {
    other,  // a key the table gives nothing for (its character, if any, comes as text)
    enter,
    kp_enter,
    escape,
    backspace,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    function,  // F1 .. F12: index 1 .. 12
    letter,    // a .. z: index 0 .. 25
    digit,     // the main row's 0 .. 9: index 0 .. 9
    keypad,    // the keypad's 0 .. 9: index 0 .. 9
    kp_period,
};

struct Press {
    Key key = Key::other;
    int index = 0;
    bool alt = false, ctrl = false, shift = false, num_lock = false;
};

// The keystroke a press gives, if any. Of two modifiers Alt counts before Ctrl, and Ctrl before
// Shift. F11 gives its scan code here: keystroke() is for a backend with no full screen to
// toggle (the terminal); map_key_down() below gives the window's and the page's meaning.
std::optional<Keystroke> keystroke(const Press& press);

// The keystroke of an unmodified key (Key::up, {Key::function, 1}); code 0 for Key::other.
Keystroke plain(Key key, int index = 0);

struct KeyDown {
    // The press was taken here: the text the system sends for the same press must be dropped
    // (and, in the browser, the page's own use of it prevented). False for keys whose
    // keystroke comes from their text instead.
    bool handled = false;
    bool toggle_fullscreen = false;  // Alt+Enter, F11
    std::optional<Keystroke> key;    // what the console buffer gets, if anything
};

// A key press (auto-repeats included) in a backend with a full screen to toggle (the window,
// the page): Alt+Enter and F11 toggle it, the rest is keystroke()'s.
KeyDown map_key_down(const Press& press);

// A character of typed text: printable ASCII as typed, else nothing.
std::optional<Keystroke> map_text_char(unsigned char c);

// The key scripts' tokens: the key names (ENTER, UP, F1 ...) with the keystroke each types, and
// the prefixes that take an argument (text:STRING ...). The script parser, its error message,
// --help, and the manual's and the README's lists (which tests/docs checks) all come from here.
struct ScriptName {
    const char* name;
    Keystroke keystroke;
};
// Every key name, in the order the lists give them.
std::span<const ScriptName> script_names();

// A run of names of one stem with numbers counting up and keystrokes counting up with them
// (F1 .. F10), which the lists write as one: first .. last. A name alone is a run of one.
struct NameRun {
    std::span<const ScriptName> names;
    bool collapsed() const { return names.size() > 2; }
};
std::vector<NameRun> script_name_runs();

enum class Prefix { text, code, scan, wait, shot };
struct ScriptPrefix {
    Prefix kind;
    const char* prefix;  // "code:", matched in any case
    const char* arg;     // what follows it in the lists: "N"
    const char* help;    // what --help says after the token, or ""
    const char* types;   // what the token does, its argument named by arg
};
std::span<const ScriptPrefix> script_prefixes();
// The prefix token begins with (in any case), or null.
const ScriptPrefix* prefix_of(std::string_view token);

// The keystroke a key name types (in any case).
std::optional<Keystroke> named(std::string_view name);
// The name of the key that types k, or nullptr when no name types it.
const char* name_of(Keystroke k);

// Every token on one line, as a message says what is accepted:
// "ENTER ESC ... F1..F10 text:STRING code:N scan:N wait:N shot:FILE".
std::string accepted_tokens();
// --help's lines of the tokens, each indented by two blanks and ended by a line break.
std::string script_tokens_help();

// Whether a and b are the same ASCII text but for the case of their letters.
bool same_name(std::string_view a, std::string_view b);

}  // namespace plat::keys
