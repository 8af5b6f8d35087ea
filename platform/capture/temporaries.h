// The temporary files of the AtomicFiles in being (atomic_file.cpp, atomic_file_win.cpp), so that
// remove_temporaries() finds every one.
#pragma once

#include <atomic>

namespace plat::temporaries {

constexpr int kSlots = 64;
inline std::atomic<const char*> g_temps[kSlots];

inline void remember(const char* tmp) {
    for (auto& slot : g_temps) {
        const char* none = nullptr;
        if (slot.compare_exchange_strong(none, tmp)) return;
    }
}

inline void forget(const char* tmp) {
    for (auto& slot : g_temps) {
        const char* mine = tmp;
        if (slot.compare_exchange_strong(mine, nullptr)) return;
    }
}

// Takes each one and removes it with remove. Async-signal-safe when remove is.
inline void remove_all(void (*remove)(const char*)) noexcept {
    for (auto& slot : g_temps)
        if (const char* tmp = slot.exchange(nullptr)) remove(tmp);
}

}  // namespace plat::temporaries
