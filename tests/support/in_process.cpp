/*
 * Runs the body between start and finish, with a hook that throws the exit status, so an early end
 * unwinds to the caller as a return value.
 */
#include "in_process.h"

#include "platform/dos/start.h"
#include "platform/run/hooks.h"

namespace wbt {
namespace {

struct RunEnded {
    int status;
};

[[noreturn]] void throw_ended(int status) {
    throw RunEnded{status};
}

}  // namespace

int run_in_process(const InProcess& how, const std::function<void()>& body) {
    plat::discard_run();
    plat::set_run_hooks({how.before_delay, throw_ended});
    std::vector<std::string> args = how.args;
    args.insert(args.begin(), "whirlbeak");
    // Points into the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        plat::start(static_cast<int>(args.size()), argv.data());
        body();
        return plat::finish_run();
    } catch (const RunEnded& e) {
        return e.status;
    }
}

}  // namespace wbt
