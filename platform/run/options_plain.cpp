// The command line read without a library, for the browser page: the words split as CLI11 splits
// them on the native builds (the unit tests hold the two side by side).
#include <string_view>

#include "platform/run/option_table.h"

namespace plat::options {
namespace {

// What a word is: CLI11's classes, of those this command line can meet.
enum class Word { end_of_options, long_option, short_option, other };

bool starts_a_name(char c) {
    return c != '-' && c != '!' && c != ' ' && c != '\n';
}

Word classify(std::string_view w) {
    if (w == "--") return Word::end_of_options;
    if (w.size() > 2 && w.substr(0, 2) == "--" && starts_a_name(w[2])) return Word::long_option;
    // -5 is a value (no option is a digit), -x an option.
    if (w.size() > 1 && w[0] == '-' && starts_a_name(w[1]))
        return w[1] >= '0' && w[1] <= '9' ? Word::other : Word::short_option;
    return Word::other;
}

}  // namespace

ParseResult parse_plain(int argc, char** argv, Options& out, std::span<const VideoChoice> video) {
    Given given;
    bool options_ended = false;
    for (int i = 1; i < argc;) {
        const std::string word = argv[i++];
        const Word kind = options_ended ? Word::other : classify(word);
        if (kind == Word::end_of_options) {
            options_ended = true;
            given.extras.push_back(word);
            continue;
        }
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const Option* option = nullptr;
        if (kind == Word::long_option)
            for (const Option& o : kTable)
                if (name == o.name) option = &o;
        if (!option) {
            given.extras.push_back(word);
            continue;
        }
        std::vector<std::string>& values = given.values[static_cast<std::size_t>(option - kTable)];
        std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (option->kind == Kind::flag || option->kind == Kind::yes_no) {
            values.push_back(value.empty() || value == "{}" ? "true" : value);
            continue;
        }
        // --name=VALUE, else --name VALUE when the next word is no option (after an empty
        // =VALUE too); a "--" after either goes with the option and ends nothing.
        if (value.empty()) {
            if (i < argc && classify(argv[i]) == Word::other) value = argv[i++];
            if (i < argc && std::string_view(argv[i]) == "--") ++i;
        }
        values.push_back(value);
    }
    return finish(std::move(given), out, video);
}

}  // namespace plat::options
