/*
 * Reads a whole key script into a string, from a path or, for "-", from standard input. One errno
 * value, e, carries a failure from fstat or read to the end, where it becomes the error text.
 */
#include "platform/input/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

bool read_script_file(const std::string& path, std::string& out, std::string& err) {
    const bool in = path == "-";
    const int fd = in ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Opening a directory for reading can succeed, so it is refused here, and a nonzero e skips
    // the read loop.
    int e = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    out.clear();
    // A file's whole text in one allocation, where its size is known.
    if (e == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(std::min(static_cast<std::size_t>(st.st_size), kMaxScriptBytes) + 1);
    char buf[65536];
    while (e == 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read leaves e at 0, so the loop tries again.
            if (errno != EINTR) e = errno;
            continue;
        }
        // Checked before appending: exactly kMaxScriptBytes passes, one byte more fails.
        if (out.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
            err = "larger than 16 MiB, the most a key script may be";
            if (!in) ::close(fd);
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    if (!in) ::close(fd);
    if (e != 0) err = std::strerror(e);
    return e == 0;
}

}  // namespace plat
