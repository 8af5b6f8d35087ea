/*
 * Writes a file so that its name shows either the old content or the whole new one. open() makes a
 * temporary file beside the target, write() and seek() fill it, and commit() renames it into
 * place. The first failed write or seek is remembered and stops later ones, so callers need to
 * check only open() and commit(). Devices and pipes are written directly, without that guarantee.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

AtomicFile::~AtomicFile() {
    abandon();
}

// Drops whatever an earlier open() left uncommitted, so one object can serve several files in
// turn.
bool AtomicFile::open(const std::string& path, std::string& err) {
    abandon();
    path_ = path;
    failed_ = false;
    errno_ = 0;
    auto fail = [&](int e) {
        err = "cannot create " + path + ": " + std::strerror(e);
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe (/dev/null, /dev/stdout): written in place, never renamed over.
        f_ = std::fopen(path.c_str(), "wb");
        if (!f_) return fail(errno);
        direct_ = true;
        return true;
    }

    // In the same directory, hence on the same file system, as rename() needs. mkstemp replaces
    // the X's in place: "a.wav" may become "a.wav.k3Xb9Q".
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(errno);
    // mkstemp makes the file private; give it the mode an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        // Saved first, since close and unlink may change errno.
        const int e = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(e);
    }
    tmp_ = tmpl;
    return true;
}

void AtomicFile::write(const void* data, std::size_t n) {
    if (!f_ || failed_ || n == 0) return;
    if (std::fwrite(data, 1, n, f_) != n) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
}

void AtomicFile::seek(long offset) {
    if (!f_ || failed_) return;
    if (std::fseek(f_, offset, SEEK_SET) != 0) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
}

// Whatever the result, the stream is closed and the object holds no file afterwards. The first
// error is the one reported.
bool AtomicFile::commit(std::string& err) {
    if (!f_) {
        err = "cannot write " + path_ + ": the file is not open";
        return false;
    }
    int e = failed_ ? errno_ : 0;
    if (!e && std::fflush(f_) != 0) e = errno ? errno : EIO;
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (!e && !direct_ && ::fsync(::fileno(f_)) != 0) e = errno;
    if (std::fclose(f_) != 0 && !e) e = errno ? errno : EIO;
    f_ = nullptr;
    if (direct_) {
        direct_ = false;
        if (e) err = "cannot write " + path_ + ": " + std::strerror(e);
        return e == 0;
    }
    // Reached with no error only when all data was written and closed; otherwise the old file
    // stays as it was.
    if (!e && std::rename(tmp_.c_str(), path_.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
        err = "cannot write " + path_ + ": " + std::strerror(e);
        return false;
    }
    tmp_.clear();
    return true;
}

// Harmless when nothing is open or after commit(). Bytes already sent to a device or pipe cannot
// be taken back.
void AtomicFile::abandon() {
    if (f_) {
        std::fclose(f_);
        f_ = nullptr;
    }
    direct_ = false;
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
    }
}

}  // namespace plat
