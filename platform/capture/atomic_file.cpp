#include "platform/capture/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/capture/atomic_file_system.h"

namespace plat {
namespace {

void (*g_reader_wait_notice)(const std::string& path) = nullptr;
bool (*g_reader_wait_stop)() = nullptr;

// Opens a pipe for writing without blocking while it has a reader; else says so once and waits
// for one, looking again every 20 ms, until a reader comes or the wait is asked to stop (-1 with
// errno EINTR). A blocking open would miss a stop signal that came just before it began.
int open_pipe(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
        if (g_reader_wait_notice) g_reader_wait_notice(path);
        const struct timespec pause = {0, 20'000'000};
        while (fd < 0 && errno == ENXIO) {
            if (g_reader_wait_stop && g_reader_wait_stop()) {
                errno = EINTR;
                return -1;
            }
            ::nanosleep(&pause, nullptr);
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// No signal is handled between the making of a temporary file and its registration, so that a
// handler that removes the temporaries finds every one.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t old_;
};

// The file a path names, through symbolic links: the path itself when it is none (or does not
// exist), else the end of its chain of links, which need not exist yet.
std::string resolved(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return at;
        const std::string link(buf, static_cast<std::size_t>(n));
        const std::size_t slash = at.rfind('/');
        at = link[0] == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
    }
    return at;
}

}  // namespace

void set_reader_wait_notice(void (*notice)(const std::string& path)) {
    g_reader_wait_notice = notice;
}

void set_reader_wait_stop(bool (*stop)()) {
    g_reader_wait_stop = stop;
}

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
        const int fd =
            S_ISFIFO(st.st_mode) ? open_pipe(path) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        f_ = ::fdopen(fd, "wb");
        if (!f_) {
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        direct_ = true;
        seekable_ = ::lseek(::fileno(f_), 0, SEEK_CUR) >= 0;
        return true;
    }

    target_ = resolved(path);
    std::string tmpl = target_ + ".XXXXXX";
    tmp_.reserve(tmpl.size());  // no allocation while the signals are held
    SignalsHeld held;
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(errno);
    // mkstemp makes the file private; give it the mode of the file it replaces, or the one an
    // ordinary new file would get.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(e);
    }
    tmp_ = tmpl;
    atomic_file::remember(tmp_.c_str());
    seekable_ = true;
    return true;
}

void AtomicFile::insert_gap(long offset, long n) {
    if (!rewritable() || failed_) return;
    auto failed = [&](int e) {
        failed_ = true;
        errno_ = e ? e : EIO;
    };
    if (std::fflush(f_) != 0) return failed(errno);
    const int fd = ::fileno(f_);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) return failed(errno);
    // From the end backwards, so that no byte is written over before it is read.
    std::vector<char> buf(1 << 20);
    for (off_t end = size; end > offset;) {
        const off_t from = std::max<off_t>(offset, end - static_cast<off_t>(buf.size()));
        const auto len = static_cast<std::size_t>(end - from);
        for (std::size_t done = 0; done < len;) {
            const ssize_t r = ::pread(fd, buf.data() + done, len - done, from + done);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return failed(r < 0 ? errno : EIO);
            done += static_cast<std::size_t>(r);
        }
        for (std::size_t done = 0; done < len;) {
            const ssize_t w = ::pwrite(fd, buf.data() + done, len - done, from + n + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return failed(w < 0 ? errno : EIO);
            done += static_cast<std::size_t>(w);
        }
        end = from;
    }
    // The new end (past the file's, when nothing lay behind offset).
    if (std::fseek(f_, static_cast<long>(std::max<off_t>(size, offset) + n), SEEK_SET) != 0)
        failed(errno);
}

namespace atomic_file {

void remove_now(const char* path) noexcept {
    ::unlink(path);
}

int sync_to_disk(std::FILE* f) {
    return ::fsync(::fileno(f)) != 0 ? errno : 0;
}

int put_in_place(const std::string& tmp, const std::string& target) {
    return std::rename(tmp.c_str(), target.c_str()) != 0 ? errno : 0;
}

}  // namespace atomic_file
}  // namespace plat
