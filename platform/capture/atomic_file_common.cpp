// AtomicFile's steps that are the same on every system; atomic_file_system.h names the others.
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/capture/atomic_file.h"
#include "platform/capture/atomic_file_system.h"

namespace plat {
namespace atomic_file {
namespace {

// Carries an output file from its first write to its end, keeping the first error so that later
// steps are skipped until commit() reports it. A table of pointers to temporary names, shared by
// all AtomicFile objects, lets remove_temporaries() clean up without reaching the objects
// themselves.
constexpr int kSlots = 64;
std::atomic<const char*> g_temps[kSlots];

}  // namespace

void remember(const char* tmp) {
    for (auto& slot : g_temps) {
        // Reset on each pass, because a failed exchange stores the slot's current pointer here.
        const char* none = nullptr;
        if (slot.compare_exchange_strong(none, tmp)) return;
    }
}

void forget(const char* tmp) {
    for (auto& slot : g_temps) {
        // Matches the address, not the text, so callers must pass the same unchanged buffer they
        // registered.
        const char* mine = tmp;
        if (slot.compare_exchange_strong(mine, nullptr)) return;
    }
}

}  // namespace atomic_file

void remove_temporaries() noexcept {
    for (auto& slot : atomic_file::g_temps)
        if (const char* tmp = slot.exchange(nullptr)) atomic_file::remove_now(tmp);
}

AtomicFile::~AtomicFile() {
    abandon();
}

void AtomicFile::write(const void* data, std::size_t n) {
    if (!f_ || failed_ || n == 0) return;
    if (std::fwrite(data, 1, n, f_) != n) {
        failed_ = true;
        // EIO stands in for a zero errno, which commit() would take as success.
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

bool AtomicFile::commit(std::string& err) {
    if (!f_) {
        err = "cannot write " + path_ + ": the file is not open";
        return false;
    }
    int e = failed_ ? errno_ : 0;
    if (!e && std::fflush(f_) != 0) e = errno ? errno : EIO;
    if (!e && !direct_) e = atomic_file::sync_to_disk(f_);
    // Closes even after an error, but an earlier error is the one kept.
    if (std::fclose(f_) != 0 && !e) e = errno ? errno : EIO;
    f_ = nullptr;
    if (direct_) {
        direct_ = false;
        if (e) err = "cannot write " + path_ + ": " + std::strerror(e);
        return e == 0;
    }
    if (!e) e = atomic_file::put_in_place(tmp_, target_);
    // Forgotten only after the rename, so an interrupted one can still be cleaned up, and before
    // clear() changes the registered buffer.
    atomic_file::forget(tmp_.c_str());
    if (e) {
        atomic_file::remove_now(tmp_.c_str());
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
    // Empty after commit(), so the destructor then removes nothing.
    if (!tmp_.empty()) {
        atomic_file::forget(tmp_.c_str());
        atomic_file::remove_now(tmp_.c_str());
        tmp_.clear();
    }
}

}  // namespace plat
