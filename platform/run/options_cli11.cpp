// The command line read by CLI11 on the native builds.
#include <CLI/CLI.hpp>

#include "platform/run/option_table.h"

namespace plat::options {

ParseResult parse_with_cli11(int argc, char** argv, Options& out,
                             std::span<const VideoChoice> video) {
    CLI::App app{"whirlbeak"};
    app.set_help_flag();
    app.allow_extras();
    std::array<CLI::Option*, kCount> opts{};
    for (std::size_t i = 0; i < kCount; ++i) {
        const Option& o = kTable[i];
        if (o.kind == Kind::flag || o.kind == Kind::yes_no) {
            opts[i] = app.add_flag(o.name);
        } else {
            // At most one word each time, and none that is an option: --trace --wav=x leaves
            // --trace without a value, while --trace=--x names the file --x.
            opts[i] = app.add_option(o.name)->expected(0, 1);
        }
        opts[i]->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    // No check is CLI11's and nothing is converted by it, so that it throws nothing.
    app.parse(argc, argv);
    Given given;
    for (std::size_t i = 0; i < kCount; ++i) given.values[i] = opts[i]->results();
    given.extras = app.remaining();
    return finish(std::move(given), out, video);
}

}  // namespace plat::options
