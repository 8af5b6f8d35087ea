// The font file read with the system's calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/font_file.h"

namespace plat {

// Read with the system's calls, not the streams and the file system library, which would
// double the page's download for this one read.
std::optional<StrokeFont> load_jhf_file(const std::string& path, std::string* why) {
    // Opened without waiting, then only a regular file read: a pipe or a device of that name
    // must not block, a directory not fail oddly.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // There, but not to be read (too many open files, no permission): not a missing font.
        struct stat st {};
        if (why && why->empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            *why = path + ": " + std::strerror(err ? err : EIO);
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 static_cast<std::size_t>(st.st_size) <= kMaxJhfBytes;
    if (whole) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // an error, or a file cut short while read: what came is parsed
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (!whole) return std::nullopt;
    return parse_jhf(text);
}

}  // namespace plat
