/*
 * Opens key scripts through POSIX calls; O_CLOEXEC keeps the descriptor from programs started by
 * exec.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/input/script_file.h"

namespace plat {

int open_script(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int script_stdin() {
    return STDIN_FILENO;
}

}  // namespace plat
