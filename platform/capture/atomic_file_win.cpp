// AtomicFile the Windows way: the temporary file beside the target is made with CreateFileW and
// put in its place by ReplaceFileW (which keeps the replaced file's attributes and security) or
// MoveFileExW, both of which replace an existing file, unlike rename. Names are UTF-8. A device
// (NUL, CON, a named pipe) is written in place, and so is standard output, named "-" (or
// /dev/stdout, as on POSIX systems; /dev/null is NUL), in binary, as the bytes stand.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/capture/atomic_file.h"
#include "platform/capture/temporaries.h"
#include "platform/capture/win_path.h"

namespace plat {
namespace {

bool is_stdout(const std::string& path) {
    return path == "-" || path == "/dev/stdout";
}

// A FILE over a handle of ours, or null (the handle closed) when it cannot be made.
std::FILE* file_of(HANDLE h, const char* mode) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, mode);
    if (!f) ::_close(fd);
    return f;
}

// A name for the temporary file beside the target: TARGET.XXXXXX.
std::string temporary_name(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    unsigned long long x = GetTickCount64() * 0x9E3779B97F4A7C15ull ^
                           (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                           (counter++ * 0x2545F4914F6CDD1Dull) ^ attempt;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i) {
        name += kChars[x % 62];
        x /= 62;
    }
    return name;
}

}  // namespace

// Windows gives a GUI program no standard handles of its own to be taken by the first file it
// opens: nothing to reopen.
void open_closed_standard_descriptors() {}

bool closed_at_start(int) {
    return false;
}

void set_reader_wait_notice(void (*)(const std::string&)) {}

void set_reader_wait_stop(bool (*)()) {}

void remove_temporaries() noexcept {
    temporaries::remove_all([](const char* tmp) { DeleteFileW(win::wide(tmp).c_str()); });
}

AtomicFile::~AtomicFile() {
    abandon();
}

// Here name_ is the target's whole path (no folder is held open).
bool AtomicFile::can_open(const std::string& path, std::string& err) {
    AtomicFile f;
    return f.open(path, err);  // its temporary file goes with it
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
    if (is_stdout(path)) {
        std::fflush(stdout);
        const int fd = ::_fileno(stdout) < 0 ? -1 : ::_dup(::_fileno(stdout));
        if (fd < 0) return fail(EBADF);
        ::_setmode(fd, _O_BINARY);
        f_ = ::_fdopen(fd, "wb");
        if (!f_) {
            ::_close(fd);
            return fail(EBADF);
        }
        direct_ = true;
        seekable_ = GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == FILE_TYPE_DISK;
        return true;
    }
    const std::wstring wpath = win::wide(path == "/dev/null" ? "NUL" : path);
    const DWORD attrs = GetFileAttributesW(wpath.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return fail(EISDIR);
    // A device or a pipe: written in place, never replaced.
    const HANDLE probe =
        CreateFileW(wpath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        if (GetFileType(probe) != FILE_TYPE_DISK) {
            f_ = file_of(probe, "wb");
            if (!f_) return fail(EIO);
            direct_ = true;
            seekable_ = false;
            return true;
        }
        CloseHandle(probe);
    }

    name_ = path;
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string tmp;
    for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = temporary_name(name_, attempt);
        // Shared for deletion, so that remove_temporaries() can remove it while it is open.
        h = CreateFileW(win::wide(tmp).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) return fail(win::errno_of(GetLastError()));
    tmp_ = tmp;
    temporaries::remember(tmp_.c_str());
    f_ = file_of(h, "w+b");
    if (!f_) {
        abandon();
        return fail(EIO);
    }
    seekable_ = true;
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

void AtomicFile::insert_gap(long offset, long n) {
    if (!rewritable() || failed_) return;
    auto failed = [&](int e) {
        failed_ = true;
        errno_ = e ? e : EIO;
    };
    if (::_fseeki64(f_, 0, SEEK_END) != 0) return failed(errno);
    const long long size = ::_ftelli64(f_);
    if (size < 0) return failed(errno);
    // From the end backwards, so that no byte is written over before it is read.
    std::vector<char> buf(1 << 20);
    for (long long end = size; end > offset;) {
        const long long from =
            std::max<long long>(offset, end - static_cast<long long>(buf.size()));
        const auto len = static_cast<std::size_t>(end - from);
        if (::_fseeki64(f_, from, SEEK_SET) != 0) return failed(errno);
        if (std::fread(buf.data(), 1, len, f_) != len) return failed(errno);
        if (::_fseeki64(f_, from + n, SEEK_SET) != 0) return failed(errno);
        if (std::fwrite(buf.data(), 1, len, f_) != len) return failed(errno);
        end = from;
    }
    // The new end (past the file's, when nothing lay behind offset).
    if (::_fseeki64(f_, std::max<long long>(size, offset) + n, SEEK_SET) != 0) failed(errno);
}

bool AtomicFile::commit(std::string& err) {
    if (!f_) {
        err = "cannot write " + path_ + ": the file is not open";
        return false;
    }
    int e = failed_ ? errno_ : 0;
    if (!e && std::fflush(f_) != 0) e = errno ? errno : EIO;
    if (!e && !direct_ &&
        !FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f_)))))
        e = win::errno_of(GetLastError());
    if (std::fclose(f_) != 0 && !e) e = errno ? errno : EIO;
    f_ = nullptr;
    if (direct_) {
        direct_ = false;
        if (e) err = "cannot write " + path_ + ": " + std::strerror(e);
        return e == 0;
    }
    if (!e) {
        const std::wstring from = win::wide(tmp_), to = win::wide(name_);
        const bool exists = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!(exists && ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) &&
            !MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            e = win::errno_of(GetLastError());
    }
    temporaries::forget(tmp_.c_str());
    if (e) {
        DeleteFileW(win::wide(tmp_).c_str());
        tmp_.clear();
        err = "cannot write " + path_ + ": " + std::strerror(e);
        return false;
    }
    tmp_.clear();
    return true;
}

void AtomicFile::abandon() {
    if (f_) {
        std::fclose(f_);
        f_ = nullptr;
    }
    direct_ = false;
    if (!tmp_.empty()) {
        temporaries::forget(tmp_.c_str());
        DeleteFileW(win::wide(tmp_).c_str());
        tmp_.clear();
    }
}

}  // namespace plat
