// What AtomicFile's two systems share (atomic_file.cpp: POSIX; atomic_file_win.cpp: Windows):
// the temporary files in being, and the hooks each system gives for the steps that differ.
#pragma once

#include <cstdio>
#include <string>

namespace plat::atomic_file {

// The temporary files in being, for remove_temporaries(): registered once made, forgotten
// once committed or removed.
void remember(const char* tmp);
void forget(const char* tmp);

// The system's own steps: a file removed now (async-signal-safe on POSIX systems), a written
// file's bytes made durable, and the temporary file put in the target's place, replacing it
// (each 0, or the errno value of what failed).
void remove_now(const char* path) noexcept;
int sync_to_disk(std::FILE* f);
int put_in_place(const std::string& tmp, const std::string& target);

}  // namespace plat::atomic_file
