/*
 * Makes a scratch folder with mkdtemp and runs the game in it through the shell, which does the
 * change of folder and the redirections.
 */
#include "spawn.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace wbt {
namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    // Closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

std::filesystem::path new_run_dir(std::string& err) {
    char templ[] = "/tmp/whirlbeak-game-XXXXXX";
    if (mkdtemp(templ) == nullptr) {
        err = std::string("mkdtemp: ") + std::strerror(errno);
        return {};
    }
    return templ;
}

int run_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    // If cd fails, && keeps the game from starting.
    std::string cmd = "cd " + quote(dir.string()) + " && " + quote(WHIRLBEAK_BIN);
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " >stdout.txt 2>stderr.txt </dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace wbt
