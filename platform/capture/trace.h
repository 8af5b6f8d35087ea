// The event trace: one line per event, its time and its text.
#pragma once

#include <string>

#include "platform/capture/atomic_file.h"

namespace plat {

class TraceWriter {
  public:
    // integer_times: the virtual clock's whole milliseconds ("%lld"); else three decimals.
    // Each event is one line: the time, a blank, the text. err as AtomicFile's.
    bool open(const std::string& path, bool integer_times, std::string& err);
    bool is_open() const { return file_.is_open(); }
    void event(double t_ms, const std::string& text);
    bool finish(std::string& err);
    // Gives up the file: no target is written and the temporary file is removed.
    void abandon() { file_.abandon(); }

  private:
    AtomicFile file_;
    bool integer_ = true;
};

}  // namespace plat
