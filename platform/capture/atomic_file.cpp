#include "platform/capture/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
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

#include "platform/capture/no_sigpipe.h"

namespace plat {
namespace {

// The temporary files in being, for remove_temporaries().
constexpr int kSlots = 64;
std::atomic<const char*> g_temps[kSlots];

void remember(const char* tmp) {
    for (auto& slot : g_temps) {
        const char* none = nullptr;
        if (slot.compare_exchange_strong(none, tmp)) return;
    }
}

void forget(const char* tmp) {
    for (auto& slot : g_temps) {
        const char* mine = tmp;
        if (slot.compare_exchange_strong(mine, nullptr)) return;
    }
}

void (*g_reader_wait_notice)(const std::string& path) = nullptr;
bool (*g_reader_wait_stop)() = nullptr;

// Opens the pipe name in dir for writing without blocking while it has a reader; else says so
// once and waits for one, looking again every 20 ms, until a reader comes or the wait is asked to
// stop (-1 with errno EINTR). A blocking open would miss a stop signal that came just before it
// began.
int open_pipe(int dir, const std::string& name, int flags, const std::string& path) {
    auto try_open = [&] { return ::openat(dir, name.c_str(), O_WRONLY | O_NONBLOCK | flags); };
    int fd = try_open();
    if (fd < 0 && errno == ENXIO) {
        if (g_reader_wait_notice) g_reader_wait_notice(path);
        const struct timespec pause = {0, 20'000'000};
        while (fd < 0 && errno == ENXIO) {
            if (g_reader_wait_stop && g_reader_wait_stop()) {
                errno = EINTR;
                return -1;
            }
            ::nanosleep(&pause, nullptr);
            fd = try_open();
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

// The path without empty and "." parts: "/dev//./stdout" is "/dev/stdout".
std::string lexical(const std::string& path) {
    std::string out = path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i <= path.size();) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i, j - i);
        if (!part.empty() && part != ".") {
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        i = j + 1;
    }
    return out;
}

// The descriptor of ours that path names (/dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N with our PID), or -1.
int descriptor_named(const std::string& path) {
    const std::string p = lexical(path);
    if (p == "/dev/stdin") return 0;
    if (p == "/dev/stdout") return 1;
    if (p == "/dev/stderr") return 2;
    const std::string folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                   "/proc/" + std::to_string(::getpid()) + "/fd/"};
    for (const std::string& folder : folders) {
        if (p.size() <= folder.size() || p.compare(0, folder.size(), folder) != 0) continue;
        const std::string n = p.substr(folder.size());
        if (n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(n);
    }
    return -1;
}

// The standard descriptors that were closed when we started (bit n for descriptor n).
unsigned g_closed_at_start = 0;

// The descriptor of ours that name in the folder dir names, when dir is /dev or a folder of our
// descriptors however it was spelt, or -1.
int descriptor_in(int dir, const std::string& name) {
    struct stat here {};
    if (::fstat(dir, &here) != 0) return -1;
    for (const char* folder : {"/dev", "/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat st {};
        if (::stat(folder, &st) == 0 && st.st_dev == here.st_dev && st.st_ino == here.st_ino)
            return descriptor_named(std::string(folder) + "/" + name);
    }
    return -1;
}

// Six letters or digits for a temporary file's name.
std::string random_suffix() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getentropy(bytes, sizeof bytes) != 0) {
        struct timespec t {};
        ::clock_gettime(CLOCK_REALTIME, &t);
        static unsigned long count = 0;
        unsigned long x = static_cast<unsigned long>(t.tv_nsec) ^
                          (static_cast<unsigned long>(::getpid()) << 20) ^ (++count * 7919);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(x);
            x = x * 6364136223846793005ul + 1442695040888963407ul;
            b ^= static_cast<unsigned char>(x >> 40);
        }
    }
    std::string out;
    for (unsigned char b : bytes) out += chars[b % (sizeof chars - 1)];
    return out;
}

mode_t ordinary_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool closed_at_start(int fd) {
    return fd >= 0 && fd <= 2 && (g_closed_at_start & (1u << fd));
}

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        g_closed_at_start |= 1u << fd;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void set_reader_wait_notice(void (*notice)(const std::string& path)) {
    g_reader_wait_notice = notice;
}

void set_reader_wait_stop(bool (*stop)()) {
    g_reader_wait_stop = stop;
}

void remove_temporaries() noexcept {
    for (auto& slot : g_temps)
        if (const char* tmp = slot.exchange(nullptr)) ::unlink(tmp);
}

AtomicFile::~AtomicFile() {
    abandon();
}

bool AtomicFile::open(const std::string& path, std::string& err) {
    return open_target(path, false, err);
}

bool AtomicFile::can_open(const std::string& path, std::string& err) {
    AtomicFile f;
    return f.open_target(path, true, err);
}

bool AtomicFile::open_target(const std::string& path, bool probe, std::string& err) {
    abandon();
    path_ = path;
    failed_ = false;
    errno_ = 0;
    seekable_ = pipe_ = false;
    base_ = 0;
    end_ = -1;
    auto fail = [&](int e) {
        err = e == EINTR && g_reader_wait_stop && g_reader_wait_stop()
                  ? "cannot write " + path + ": the wait for a reader was stopped"
                  : "cannot create " + path + ": " + std::strerror(e);
        abandon();
        return false;
    };
    if (path.empty()) return fail(ENOENT);

    // A descriptor of ours (the shell's redirection of standard output): written where it
    // stands, through a copy of the descriptor, which shares its offset and its O_APPEND.
    auto descriptor = [&](int n) {
        if (closed_at_start(n)) return fail(EBADF);
        const int flags = ::fcntl(n, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return fail(EBADF);
        if (probe) {
            abandon();
            return true;
        }
        const int fd = ::fcntl(n, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return fail(errno);
        struct stat st {};
        ::fstat(fd, &st);
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        seekable_ = at >= 0 && !(S_ISREG(st.st_mode) && (flags & O_APPEND));
        base_ = S_ISREG(st.st_mode) && at > 0 ? static_cast<long>(at) : 0;
        pipe_ = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
        return open_in_place(fd) || fail(errno);
    };
    if (const int n = descriptor_named(path); n >= 0) return descriptor(n);

    // The folder as named, opened by the kernel (which follows its links, with its
    // protections); the name in it is looked at, created and renamed over, never followed by us.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") {
        struct stat st {};
        return fail(::stat(path.c_str(), &st) != 0 ? errno
                    : S_ISDIR(st.st_mode)          ? EISDIR
                                                   : ENOTDIR);
    }
    dir_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return fail(errno);
    // The same names spelt another way ("/dev/../dev/stdout", "stdout" in /dev): never the
    // system's link replaced by a file.
    if (const int n = descriptor_in(dir_, name_); n >= 0) return descriptor(n);

    struct stat st {};
    const bool exists = ::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    mode_t mode = ordinary_mode();
    if (exists) {
        // What a symbolic link leads to, as the kernel finds it: a link it will not follow (a
        // link of another's in a sticky folder, with fs.protected_symlinks) is refused here.
        const bool link = S_ISLNK(st.st_mode);
        struct stat to = st;
        if (link && ::fstatat(dir_, name_.c_str(), &to, 0) != 0) {
            if (errno != ENOENT) return fail(errno);
            to.st_mode = 0;  // a link that leads nowhere is replaced like any other
        }
        if (S_ISDIR(to.st_mode)) return fail(EISDIR);
        // A sticky folder anyone may write in (/tmp): what another user put there, neither we
        // nor the folder's owner, is no place to write into; its link or FIFO is refused, as
        // the system refuses them with fs.protected_symlinks and fs.protected_fifos on.
        struct stat ds {};
        const uid_t me = ::geteuid();
        const bool sticky = ::fstat(dir_, &ds) == 0 && (ds.st_mode & S_ISVTX);
        const bool planted =
            sticky && (ds.st_mode & S_IWOTH) && st.st_uid != me && st.st_uid != ds.st_uid;
        if (to.st_mode != 0 && !S_ISREG(to.st_mode)) {
            if (planted && (link || S_ISFIFO(to.st_mode))) return fail(EACCES);
            // A device or a pipe (/dev/null, a FIFO): written in place, never renamed over.
            if (probe)
                return ::faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) == 0 || fail(errno);
            const int nofollow = link ? 0 : O_NOFOLLOW;
            const int fd =
                S_ISFIFO(to.st_mode)
                    ? open_pipe(dir_, name_, O_CLOEXEC | nofollow, path)
                    : ::openat(dir_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | nofollow);
            if (fd < 0) return fail(errno);
            pipe_ = S_ISFIFO(to.st_mode) || S_ISSOCK(to.st_mode);
            seekable_ = ::lseek(fd, 0, SEEK_CUR) >= 0;
            return open_in_place(fd) || fail(errno);
        }
        if (!link) {
            // A file we may not write (mode 0444) is refused, as the shell's "> file" is.
            if (::faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
            mode = st.st_mode & 07777;
        }
        // In a sticky folder (/tmp) only the owner of a name may rename over it.
        if (sticky && me != 0 && st.st_uid != me && ds.st_uid != me) return fail(EPERM);
    }

    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        std::string tmp_name = name_ + "." + random_suffix();
        std::string tmp = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + tmp_name;
        SignalsHeld held;
        fd = ::openat(dir_, tmp_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST) return fail(errno);
        if (fd < 0) continue;
        tmp_name_ = std::move(tmp_name);
        tmp_ = std::move(tmp);
        remember(tmp_.c_str());
    }
    if (fd < 0) return fail(EEXIST);
    // Made private; given the mode of the file it replaces, or the one an ordinary new file
    // would get.
    ::fchmod(fd, mode);
    if (probe) {
        ::close(fd);
        abandon();
        return true;
    }
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        const int e = errno;
        ::close(fd);
        return fail(e);
    }
    seekable_ = true;
    return true;
}

bool AtomicFile::open_in_place(int fd) {
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    direct_ = true;
    return true;
}

void AtomicFile::write(const void* data, std::size_t n) {
    if (!f_ || failed_ || n == 0) return;
    auto put = [&] { return std::fwrite(data, 1, n, f_); };
    if ((pipe_ ? without_sigpipe(put) : put()) != n) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
}

void AtomicFile::seek(long offset) {
    if (!f_ || failed_) return;
    // In place, the end of what was written is where the descriptor is left at the end.
    if (direct_ && end_ < 0) end_ = std::ftell(f_);
    if (std::fseek(f_, base_ + offset, SEEK_SET) != 0) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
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

bool AtomicFile::commit(std::string& err) {
    if (!f_) {
        err = "cannot write " + path_ + ": the file is not open";
        return false;
    }
    int e = failed_ ? errno_ : 0;
    if (!e && end_ >= 0 && std::fseek(f_, std::max(end_, std::ftell(f_)), SEEK_SET) != 0)
        e = errno ? errno : EIO;
    auto flush = [&] { return std::fflush(f_); };
    if (!e && (pipe_ ? without_sigpipe(flush) : flush()) != 0) e = errno ? errno : EIO;
    if (!e && !direct_ && ::fsync(::fileno(f_)) != 0) e = errno;
    auto close = [&] { return std::fclose(f_); };
    if ((pipe_ ? without_sigpipe(close) : close()) != 0 && !e) e = errno ? errno : EIO;
    f_ = nullptr;
    if (direct_) {
        direct_ = false;
        if (e) err = "cannot write " + path_ + ": " + std::strerror(e);
        return e == 0;
    }
    if (!e && ::renameat(dir_, tmp_name_.c_str(), dir_, name_.c_str()) != 0) e = errno;
    forget(tmp_.c_str());
    if (e) ::unlinkat(dir_, tmp_name_.c_str(), 0);
    tmp_.clear();
    ::close(dir_);
    dir_ = -1;
    if (e) {
        err = "cannot write " + path_ + ": " + std::strerror(e);
        return false;
    }
    return true;
}

void AtomicFile::abandon() {
    if (f_) {
        auto close = [&] { return std::fclose(f_); };
        pipe_ ? without_sigpipe(close) : close();
        f_ = nullptr;
    }
    direct_ = false;
    if (!tmp_.empty()) {
        forget(tmp_.c_str());
        ::unlinkat(dir_, tmp_name_.c_str(), 0);
        tmp_.clear();
    }
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
}

}  // namespace plat
