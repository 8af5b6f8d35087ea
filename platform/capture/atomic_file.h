// A file that appears whole or not at all: written to a temporary file beside its target and
// renamed over the target only when complete, so a run that fails never leaves a truncated file
// that looks whole. A target that is a symbolic link stays one: the file it names is replaced.
// An existing target keeps its permissions.
#pragma once

#include <cstdio>
#include <string>

namespace plat {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();  // abandons an uncommitted file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file PATH.XXXXXX beside the target (a target that is a device or
    // a pipe, such as /dev/null, is opened and written in place instead; a pipe that no one
    // reads yet is waited for, which a signal interrupts). False when that is
    // impossible, with err one line such as "cannot create /nonexistent/x.png: No such file or
    // directory".
    bool open(const std::string& path, std::string& err);
    bool is_open() const { return f_ != nullptr; }
    void write(const void* data, std::size_t n);  // errors are remembered for commit()
    void seek(long offset);                       // absolute
    // Whether seek() can work: false for a pipe or a terminal written in place.
    bool seekable() const { return seekable_; }
    // Whether insert_gap() can work: a file of ours, not a device written in place.
    bool rewritable() const { return f_ != nullptr && !direct_; }
    // Moves everything written from offset on n bytes further (what lies in the gap until it is
    // written over is undefined) and goes on writing at the new end. Errors are remembered for
    // commit(). It copies the bytes behind offset: its cost is their size.
    void insert_gap(long offset, long n);
    // Flushes, fsyncs, closes and renames over the target. On any error (of an earlier write
    // too) it removes the temporary file, leaves the target untouched and returns false with err
    // one line such as "cannot write out.wav: No space left on device".
    bool commit(std::string& err);
    void abandon();  // removes the temporary file
    const std::string& path() const { return path_; }

  private:
    std::FILE* f_ = nullptr;
    std::string path_, target_, tmp_;  // as named, as resolved, the temporary file
    bool failed_ = false;
    int errno_ = 0;
    bool direct_ = false;  // the target is a device or pipe, written in place
    bool seekable_ = false;
};

// Who tells the user that a pipe has no reader yet and the open waits for one (nothing is said
// when unset), and who says that the wait should end (a stop signal came; never when unset).
void set_reader_wait_notice(void (*notice)(const std::string& path));
void set_reader_wait_stop(bool (*stop)());

// Removes every temporary file of an AtomicFile not yet committed or abandoned. Async-signal-
// safe: for the handler of a signal that ends the process.
void remove_temporaries() noexcept;

}  // namespace plat
