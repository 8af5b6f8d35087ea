// A file that appears whole or not at all: written to a temporary file beside its target and
// renamed over the target only when complete, so a run that fails never leaves a truncated file
// that looks whole. The temporary file is made, and renamed, in the folder the path names, under
// the name it names: a symbolic link there is replaced, never followed by us (the kernel follows
// the links of the folder's path, with its protections). An existing target keeps its
// permissions; one that may not be written is refused, as the shell refuses it.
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

    // Creates the temporary file PATH.XXXXXX beside the target. A target that is a device or
    // a pipe, such as /dev/null, is opened and written in place instead (a pipe that no one
    // reads yet is waited for, which a signal interrupts), and so is a descriptor named as
    // /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N: a regular file open there is
    // written at its offset (appended to when opened so), never replaced. False when that is
    // impossible, with err one line such as "cannot create /nonexistent/x.png: No such file or
    // directory".
    bool open(const std::string& path, std::string& err);
    // Whether open(path) would succeed, without opening a pipe or a device (a pipe's first
    // reader then reads what is written, not an early end) and leaving nothing behind.
    static bool can_open(const std::string& path, std::string& err);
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
    bool open_target(const std::string& path, bool probe, std::string& err);
    bool open_in_place(int fd);

    std::FILE* f_ = nullptr;
    std::string path_, tmp_;       // as named; the temporary file, by the folder as named
    int dir_ = -1;                 // the folder the path names
    std::string name_, tmp_name_;  // the target's and the temporary file's names in it
    bool failed_ = false;
    int errno_ = 0;
    bool direct_ = false;  // the target is a device, a pipe or a descriptor, written in place
    bool seekable_ = false;
    bool pipe_ = false;  // written in place into a pipe or a socket, whose reader may go
    long base_ = 0;      // where the bytes begin in a descriptor's regular file
    long end_ = -1;      // the end of what was written, once seek() went back
};

// Who tells the user that a pipe has no reader yet and the open waits for one (nothing is said
// when unset), and who says that the wait should end (a stop signal came; never when unset).
void set_reader_wait_notice(void (*notice)(const std::string& path));
void set_reader_wait_stop(bool (*stop)());

// Opens on /dev/null each standard descriptor (0, 1, 2) closed by whoever started us (2>&-), so
// that the first file we open does not take its number and messages do not land in a capture.
// An output named by a descriptor that was closed (/dev/stdout after >&-) is refused afterwards,
// as the shell refuses to write to it, instead of going to /dev/null.
void open_closed_standard_descriptors();
// Whether standard descriptor fd was closed when open_closed_standard_descriptors() ran.
bool closed_at_start(int fd);

// Removes every temporary file of an AtomicFile not yet committed or abandoned. Async-signal-
// safe: for the handler of a signal that ends the process.
void remove_temporaries() noexcept;

}  // namespace plat
