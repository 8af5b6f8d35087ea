// The key scripts' tokens in the manual page and the README, written from the key table: each
// file holds them between two marker comments, and this program checks or rewrites that part.
//   key_docs --check PAGE.6 README.md    exit 1 (saying what differs) when a list has drifted
//   key_docs --update PAGE.6 README.md   rewrite both lists from the table
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/key_table.h"

namespace {

using plat::Keystroke;
namespace keys = plat::keys;

struct Format {
    const char* begin;  // the marker lines around the list
    const char* end;
    std::string (*list)();
};

bool extended(const keys::NameRun& run) {
    return run.names.front().keystroke.scan >= 0;
}

int value(const Keystroke& k) {
    return k.scan >= 0 ? k.scan : k.code;
}

// What a group of runs of one kind types: "one keystroke each: key code 13, 27, 9, 8".
std::string group_types(const std::vector<keys::NameRun>& group) {
    std::string values;
    for (const keys::NameRun& run : group) {
        if (!values.empty()) values += ", ";
        values += std::to_string(value(run.names.front().keystroke));
        if (run.collapsed())
            values += " to " + std::to_string(value(run.names.back().keystroke)) + " for " +
                      run.names.front().name + " to " + run.names.back().name;
    }
    if (!extended(group.front())) return "one keystroke each: key code " + values;
    return "one extended keystroke each: key code 0, then its scan code (" + values + ")";
}

// The runs of names, in groups of one kind (plain keystrokes, extended ones), in order.
std::vector<std::vector<keys::NameRun>> groups() {
    std::vector<std::vector<keys::NameRun>> out;
    for (const keys::NameRun& run : keys::script_name_runs()) {
        if (out.empty() || extended(out.back().front()) != extended(run)) out.emplace_back();
        out.back().push_back(run);
    }
    return out;
}

// text with each whole word arg replaced by with.
std::string replace_word(std::string text, const std::string& arg, const std::string& with) {
    for (std::size_t at = text.find(arg); at != std::string::npos; at = text.find(arg, at)) {
        const bool alone = (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) &&
                           (at + arg.size() == text.size() ||
                            !std::isalnum(static_cast<unsigned char>(text[at + arg.size()])));
        if (!alone) {
            at += arg.size();
            continue;
        }
        text.replace(at, arg.size(), with);
        at += with.size();
    }
    return text;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The manual page: tagged paragraphs, the names in bold, an argument in italics.
std::string roff_list() {
    std::string out;
    bool first = true;
    auto item = [&] {
        out += first ? ".TP 16\n" : ".TP\n";
        first = false;
    };
    for (const auto& group : groups()) {
        item();
        std::string line;
        auto flush = [&] {
            if (line.empty()) return;
            out += ".B" + line + "\n.TQ\n";
            line.clear();
        };
        for (const keys::NameRun& run : group) {
            if (run.collapsed()) {
                flush();
                out += std::string(".BR ") + run.names.front().name + " \" .\\|.\\|. \" " +
                       run.names.back().name + "\n.TQ\n";
                continue;
            }
            if (line.size() + std::strlen(run.names.front().name) > 32) flush();
            line += std::string(" ") + run.names.front().name;
        }
        flush();
        out.resize(out.size() - 4);  // the last ".TQ\n"
        out += group_types(group) + ".\n";
    }
    for (const keys::ScriptPrefix& p : keys::script_prefixes()) {
        item();
        const std::string arg = lower(p.arg);
        out += std::string(".BI ") + p.prefix + " " + arg + "\n";
        out += replace_word(p.types, p.arg, "\\fI" + arg + "\\fP") + ".\n";
    }
    return out;
}

// The README: a table of the tokens and what each types.
std::string markdown_list() {
    std::string out = "| token | what it types or does |\n|---|---|\n";
    for (const auto& group : groups()) {
        std::string names;
        for (const keys::NameRun& run : group) {
            if (!names.empty()) names += ' ';
            names += std::string("`") + run.names.front().name + "`";
            if (run.collapsed()) names += std::string(" … `") + run.names.back().name + "`";
        }
        out += "| " + names + " | " + group_types(group) + " |\n";
    }
    for (const keys::ScriptPrefix& p : keys::script_prefixes())
        out += std::string("| `") + p.prefix + p.arg + "` | " + p.types + " |\n";
    return out;
}

const Format kManual = {
    ".\\\" The key script tokens, written from the key table by tests/docs/key_docs.cpp:\n",
    ".\\\" the end of the key script tokens.\n", roff_list};
const Format kReadme = {
    "<!-- The key script tokens, written from the key table by tests/docs/key_docs.cpp: -->\n",
    "<!-- the end of the key script tokens. -->\n", markdown_list};

bool read(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Checks (or, with update, rewrites) the list in path; false when it differs and was not
// rewritten, or the file cannot be read or has no markers.
bool handle(const char* path, const Format& f, bool update) {
    std::string text;
    if (!read(path, text)) {
        std::fprintf(stderr, "key_docs: cannot read %s\n", path);
        return false;
    }
    const std::size_t begin = text.find(f.begin);
    const std::size_t end = begin == std::string::npos ? begin : text.find(f.end, begin);
    if (end == std::string::npos) {
        std::fprintf(stderr, "key_docs: %s has no lines \"%s\" and \"%s\" around its key tokens\n",
                     path, f.begin, f.end);
        return false;
    }
    const std::size_t from = begin + std::strlen(f.begin);
    const std::string have = text.substr(from, end - from);
    const std::string want = f.list();
    if (have == want) return true;
    if (update) {
        text.replace(from, end - from, want);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (out.flush()) return true;
        std::fprintf(stderr, "key_docs: cannot write %s\n", path);
        return false;
    }
    std::fprintf(stderr,
                 "key_docs: the key tokens of %s are not the key table's; it has\n%s\nthe table "
                 "gives\n%s\n(key_docs --update PAGE.6 README.md, in the build folder's tests/, "
                 "rewrites them)\n",
                 path, have.c_str(), want.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool update = argc == 4 && std::strcmp(argv[1], "--update") == 0;
    if (argc != 4 || (!update && std::strcmp(argv[1], "--check") != 0)) {
        std::fputs("usage: key_docs --check|--update PAGE.6 README.md\n", stderr);
        return 2;
    }
    const bool manual = handle(argv[2], kManual, update);
    const bool readme = handle(argv[3], kReadme, update);
    if (!manual || !readme) return 1;
    std::printf("ok: the key tokens of %s and %s are the key table's\n", argv[2], argv[3]);
    return 0;
}
