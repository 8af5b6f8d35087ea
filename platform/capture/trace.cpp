/*
 * Formats each event as one line and passes it to a file that finish commits; events are dropped
 * while the file is not open.
 */
#include "platform/capture/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plat {

bool TraceWriter::open(const std::string& path, bool integer_times, std::string& err) {
    integer_ = integer_times;
    return file_.open(path, err);
}

void TraceWriter::event(double t_ms, const std::string& text) {
    if (!file_.is_open()) return;
    char buf[40];
    int n = integer_ ? std::snprintf(buf, sizeof buf, "%lld ", std::llround(t_ms))
                     : std::snprintf(buf, sizeof buf, "%.3f ", t_ms);
    // snprintf returns the untruncated length, or a negative value on error, so n is limited to
    // the 0 to 39 characters buf can hold.
    n = std::clamp(n, 0, static_cast<int>(sizeof buf) - 1);
    std::string line(buf, static_cast<std::size_t>(n));
    line += text;
    line += '\n';
    file_.write(line.data(), line.size());
}

bool TraceWriter::finish(std::string& err) {
    if (!file_.is_open()) {
        err = "cannot write the trace: it is not open";
        return false;
    }
    return file_.commit(err);
}

}  // namespace plat
