/*
 * Turns key presses, key names and typed characters into console keystrokes. The switch in
 * keystroke() holds the codes: plain(), map_key_down() and the table of script names ask it, so a
 * code changed there changes for backends and scripts alike. Names and prefixes are constant
 * tables, from which the lookups, the list of accepted tokens and the help text are built, so a
 * new row reaches all of these. The names' keystrokes are worked out once, on the first call of
 * script_names().
 */
#include "platform/input/key_table.h"

#include <cstdint>
#include <utility>

namespace plat::keys {
namespace {

// PC scan codes (set 1) of the letters a..z, for Alt+letter.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The keypad's navigation layer (Num Lock off), by digit; 0: the BIOS gives nothing for the
// centre key.
constexpr std::uint8_t kKeypadNav[10] = {82, 79, 80, 81, 75, 0, 77, 71, 72, 73};

// Holds the press and not its codes, so that keystroke() stays their one source. Each row must be
// a press that gives a keystroke, since script_names() dereferences the result unchecked.
struct Named {
    const char* name;
    Press press;
};

// The key scripts' names, in the order the lists give them.
const Named kNames[] = {
    {"ENTER", {Key::enter}},    {"ESC", {Key::escape}},
    {"TAB", {Key::tab}},        {"BACKSPACE", {Key::backspace}},
    {"UP", {Key::up}},          {"DOWN", {Key::down}},
    {"LEFT", {Key::left}},      {"RIGHT", {Key::right}},
    {"HOME", {Key::home}},      {"END", {Key::end}},
    {"PGUP", {Key::page_up}},   {"PGDN", {Key::page_down}},
    {"INS", {Key::insert}},     {"DEL", {Key::del}},
    {"F1", {Key::function, 1}}, {"F2", {Key::function, 2}},
    {"F3", {Key::function, 3}}, {"F4", {Key::function, 4}},
    {"F5", {Key::function, 5}}, {"F6", {Key::function, 6}},
    {"F7", {Key::function, 7}}, {"F8", {Key::function, 8}},
    {"F9", {Key::function, 9}}, {"F10", {Key::function, 10}},
};

// The tokens that take an argument, in the order the lists give them.
constexpr ScriptPrefix kPrefixes[] = {
    {Prefix::text, "text:", "STRING", "",
     "one keystroke per character of STRING (printable ASCII, no blank, comma or #), its "
     "character code"},
    {Prefix::code, "code:", "N", "", "one keystroke giving the single key code N, 0 to 255"},
    {Prefix::scan, "scan:", "N", "",
     "one extended keystroke: key code 0, then the scan code N, 0 to 255"},
    {Prefix::wait, "wait:", "N", "(ms)", "the script's time moves on by N milliseconds"},
    {Prefix::shot, "shot:", "FILE", "(a PNG at the script's time)",
     "a PNG of the visual page, taken at the script's time"},
};

// The cast keeps the low 8 bits only, so callers must stay within 0 to 255; the largest scan code
// made here is 140 (Alt+F12).
Keystroke ext(int scan) {
    return Keystroke::extended(static_cast<std::uint8_t>(scan));
}
Keystroke chr(int c) {
    return Keystroke::ch(static_cast<std::uint8_t>(c));
}

// Changes ASCII letters only and asks no locale, so names compare alike on every system.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A name's stem and number: "F10" is "F" and 10; -1 when it ends in no number.
std::pair<std::string_view, int> stem_and_number(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // More than four digits count as no number, which keeps n at 9999 or less and the sum below
    // from overflowing.
    if (digits == name.size() || name.size() - digits > 4) return {name, -1};
    int n = 0;
    for (char c : name.substr(digits)) n = n * 10 + (c - '0');
    return {name.substr(0, digits), n};
}

// Whether b follows a in a run: the same stem, the next number, the next keystroke.
bool follows(const ScriptName& a, const ScriptName& b) {
    const auto [stem_a, n_a] = stem_and_number(a.name);
    const auto [stem_b, n_b] = stem_and_number(b.name);
    const Keystroke ka = a.keystroke, kb = b.keystroke;
    // Extended keystrokes must step by scan code, characters by character code, and the two kinds
    // never mix. F1 to F2 steps from scan 59 to 60.
    const bool next_key = ka.scan >= 0 ? kb.scan == ka.scan + 1 && kb.code == ka.code
                                       : kb.scan < 0 && kb.code == ka.code + 1;
    // The number test keeps INS and DEL apart: their scan codes 82 and 83 are neighbours, but
    // neither name ends in a number.
    return n_a >= 0 && stem_a == stem_b && n_b == n_a + 1 && next_key;
}

// The names of a run as the lists write them: "F1..F10", or the name.
std::string run_text(const NameRun& run) {
    if (!run.collapsed()) return run.names.front().name;
    return std::string(run.names.front().name) + ".." + run.names.back().name;
}

}  // namespace

std::optional<Keystroke> keystroke(const Press& p) {
    const int i = p.index;
    switch (p.key) {
        case Key::enter:
        case Key::kp_enter:
            return chr(13);
        case Key::escape:
            return chr(27);
        case Key::backspace:
            return chr(8);
        case Key::tab:
            // Only Shift matters for Tab: with it the key is extended, without it the plain
            // character 9.
            return p.shift ? ext(15) : chr(9);
        case Key::up:
            return ext(72);
        case Key::down:
            return ext(80);
        case Key::left:
            return ext(75);
        case Key::right:
            return ext(77);
        case Key::home:
            return ext(71);
        case Key::end:
            return ext(79);
        case Key::page_up:
            return ext(73);
        case Key::page_down:
            return ext(81);
        case Key::insert:
            return ext(82);
        case Key::del:
            return ext(83);
        case Key::function:
            // F1..F10: 59.., Shift 84.., Ctrl 94.., Alt 104..; F11 and F12: 133 and 134,
            // Shift 135 and 136, Ctrl 137 and 138, Alt 139 and 140.
            if (i >= 1 && i <= 10)
                return ext((p.alt ? 104 : p.ctrl ? 94 : p.shift ? 84 : 59) + i - 1);
            // Shift+F12 gives 135 + 12 - 11 = 136. These two need a branch of their own because
            // their codes don't continue the series of F1 to F10.
            if (i == 11 || i == 12)
                return ext((p.alt ? 139 : p.ctrl ? 137 : p.shift ? 135 : 133) + i - 11);
            return std::nullopt;
        case Key::letter:
            // Must come before the table lookup, which has just 26 entries.
            if (i < 0 || i >= 26) return std::nullopt;
            // Testing Alt first makes Ctrl+Alt+A give Alt+A's scan code 30; Ctrl+A alone gives
            // character 1.
            if (p.alt) return ext(kLetterScan[i]);
            if (p.ctrl) return chr(i + 1);
            return std::nullopt;  // typed as text
        case Key::digit:
            // Alt+1 .. Alt+9 give 120 .. 128, Alt+0 gives 129; without Alt, typed as text.
            if (p.alt && i >= 0 && i <= 9) return ext(i == 0 ? 129 : 119 + i);
            return std::nullopt;
        case Key::keypad:
        case Key::kp_period:
            if (p.num_lock) return std::nullopt;  // the digit comes as text
            if (p.key == Key::kp_period) return ext(83);
            // The 0 entry of the centre key means no keystroke here, not scan code 0.
            if (i < 0 || i > 9 || kKeypadNav[i] == 0) return std::nullopt;
            return ext(kKeypadNav[i]);
        case Key::other:
            break;
    }
    return std::nullopt;
}

// Letters and digits without a modifier give no keystroke, as they come as text, so they too end
// up as code 0.
Keystroke plain(Key key, int index) {
    return keystroke(Press{key, index}).value_or(Keystroke::ch(0));
}

KeyDown map_key_down(const Press& p) {
    // Tested before keystroke(), which would otherwise give 13 for Alt+Enter and a scan code for
    // F11, and the toggle would also type.
    if ((p.key == Key::function && p.index == 11) ||
        (p.alt && (p.key == Key::enter || p.key == Key::kp_enter))) {
        return {true, true, std::nullopt};
    }
    if (const auto k = keystroke(p)) return {true, false, k};
    // The keypad's centre key without Num Lock is taken and gives nothing.
    if (p.key == Key::keypad && !p.num_lock) return {true, false, std::nullopt};
    // Leaves handled false, so that an unmodified letter still arrives through its text.
    // Alt+letter has returned above as handled, and its text is dropped.
    return {};
}

std::optional<Keystroke> map_text_char(unsigned char c) {
    // Control characters, 127 and bytes from 128 on give nothing, so a UTF-8 sequence of several
    // bytes types no stray codes.
    if (c >= 32 && c < 127) return Keystroke::ch(c);
    return std::nullopt;
}

std::span<const ScriptName> script_names() {
    // Built once and never changed afterwards, so spans into it stay valid for the rest of the
    // run.
    static const std::vector<ScriptName> names = [] {
        std::vector<ScriptName> out;
        for (const Named& n : kNames) out.push_back({n.name, *keystroke(n.press)});
        return out;
    }();
    return names;
}

std::vector<NameRun> script_name_runs() {
    const std::span<const ScriptName> names = script_names();
    std::vector<NameRun> runs;
    std::size_t start = 0;
    // Runs one step past the last name, so that the final run is closed too: with 24 names,
    // F1..F10 starts at 14 and is pushed at i = 24 with length 10.
    for (std::size_t i = 1; i <= names.size(); ++i) {
        if (i < names.size() && follows(names[i - 1], names[i])) continue;
        runs.push_back({names.subspan(start, i - start)});
        start = i;
    }
    return runs;
}

std::span<const ScriptPrefix> script_prefixes() {
    return kPrefixes;
}

const ScriptPrefix* prefix_of(std::string_view token) {
    for (const ScriptPrefix& p : kPrefixes) {
        const std::string_view prefix = p.prefix;
        // substr() shortens itself to a token smaller than the prefix, and same_name() then fails
        // on the length, so short and empty tokens need no check.
        if (same_name(token.substr(0, prefix.size()), prefix)) return &p;
    }
    return nullptr;
}

std::optional<Keystroke> named(std::string_view name) {
    for (const ScriptName& n : script_names())
        if (same_name(name, n.name)) return n.keystroke;
    return std::nullopt;
}

const char* name_of(Keystroke k) {
    // Both codes must match: every extended keystroke has code 0, so only the scan code tells UP
    // from DOWN. Character 13 is named ENTER whichever key typed it.
    for (const ScriptName& n : script_names())
        if (n.keystroke.code == k.code && n.keystroke.scan == k.scan) return n.name;
    return nullptr;
}

std::string accepted_tokens() {
    std::string out;
    for (const NameRun& run : script_name_runs()) out += run_text(run) + ' ';
    for (const ScriptPrefix& p : kPrefixes) out += std::string(p.prefix) + p.arg + ' ';
    // Drops the blank after the last token; there is one, since kPrefixes is not empty.
    out.pop_back();
    return out;
}

std::string script_tokens_help() {
    // One blank here and one before each name give the line its indent of two.
    std::string names = " ";
    for (const NameRun& run : script_name_runs()) names += ' ' + run_text(run);
    std::string prefixes;
    for (const ScriptPrefix& p : kPrefixes) {
        prefixes += std::string("  ") + p.prefix + p.arg;
        if (*p.help) prefixes += std::string(" ") + p.help;
    }
    return names + "\n" + prefixes + "\n";
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace plat::keys
