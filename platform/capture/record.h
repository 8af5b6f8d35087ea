// --record: the keystrokes of a run as a key script that a headless run replays to the same
// game. The headless clock moves only in pauses and in key waits, so every keystroke is placed
// on a clock that moves the same way (the pauses the program asked for, plus the length of
// each wait of getch for a key) at the moment kbhit or getch first finds it in the buffer; the
// headless run then puts it into the buffer before that same call. A keystroke that the full
// buffer refused never reaches the buffer and is not recorded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/capture/atomic_file.h"
#include "platform/input/keybuffer.h"

namespace plat {

// "whirlbeak VERSION: the keys of a VIDEO session recorded DATE TIME UTC; ..."
std::string recording_header(const std::string& video);

class Recorder {
  public:
    // header: the text of the comment line that opens the script (recording_header()); it
    // may be replaced until the first keystroke is recorded. err as AtomicFile::open's.
    bool open(const std::string& path, const std::string& header, std::string& err);
    void set_header(const std::string& header) { header_ = header; }
    bool is_open() const { return file_.is_open(); }

    // The time of the recording clock, in whole milliseconds.
    std::int64_t now() const { return clock_ms_; }
    // A pause of ms began.
    void pause(unsigned ms) { clock_ms_ += ms; }
    // getch waited ms (real time) for a keystroke; counted in whole milliseconds.
    void waited(double ms);
    // kbhit or getch looks at the buffer: the keystrokes that entered it since the last look
    // are recorded at now().
    void look(const KeyBuffer& keys);
    // The run ended at now(): the script waits to that time, and is committed.
    bool finish(std::string& err);
    void abandon() { file_.abandon(); }

  private:
    void put(const std::string& text);

    AtomicFile file_;
    std::string header_;
    bool header_written_ = false;
    std::int64_t clock_ms_ = 0;
    std::int64_t written_ms_ = 0;  // the script's time after what was written
    std::uint64_t seen_ = 0;       // keystrokes of the buffer looked at so far
    bool line_open_ = false;
};

}  // namespace plat
