/*
 * Writes keystrokes as a script of waits and key tokens, timed by a clock that moves only when
 * told to. look compares the buffer's count of accepted keystrokes with seen_ to find new ones,
 * and put sends each piece to the file. clock_ms_ less written_ms_ is the time the script still
 * has to wait out. open resets this state and finish commits the file.
 */
#include "platform/capture/record.h"

#include <cmath>
#include <ctime>

#include "platform/input/script.h"

namespace plat {

#ifndef WHIRLBEAK_VERSION
#define WHIRLBEAK_VERSION "?"
#endif

std::string recording_header(const std::string& video) {
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr)
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string mode = video.empty() || video == "auto" ? "live" : video;
    return std::string("whirlbeak ") + WHIRLBEAK_VERSION + ": the keys of a " + mode +
           " session recorded " + when +
           " UTC; replay it with whirlbeak --video=headless --keys-file=THIS-FILE";
}

bool Recorder::open(const std::string& path, const std::string& header, std::string& err) {
    clock_ms_ = written_ms_ = 0;
    seen_ = 0;
    line_open_ = false;
    header_ = header;
    header_written_ = false;
    return file_.open(path, err);
}

void Recorder::put(const std::string& text) {
    if (!header_written_) {
        // Set before the nested call, which would otherwise recurse without end. Writing the
        // header this late lets set_header still change it.
        header_written_ = true;
        put("# " + header_ + "\n");
    }
    file_.write(text.data(), text.size());
}

void Recorder::waited(double ms) {
    if (ms > 0) clock_ms_ += std::llround(ms);
}

void Recorder::look(const KeyBuffer& keys) {
    if (!file_.is_open()) return;
    const std::uint64_t fresh = keys.accepted() - seen_;
    seen_ = keys.accepted();
    if (fresh == 0) return;
    // Keystrokes enter at the back and leave at the front only through getch, which looks
    // first: the fresh ones are the last of the buffer.
    const int n =
        fresh < static_cast<std::uint64_t>(keys.size()) ? static_cast<int>(fresh) : keys.size();
    // With 100 written and the clock at 350, a new line starts with wait:250; keystrokes found at
    // an unchanged time join the current line.
    if (clock_ms_ > written_ms_) {
        if (line_open_) put("\n");
        put("wait:" + std::to_string(clock_ms_ - written_ms_));
        written_ms_ = clock_ms_;
        line_open_ = true;
    }
    for (int i = keys.size() - n; i < keys.size(); ++i) {
        if (line_open_) put(" ");
        put(keystroke_token(keys.at(i)));
        line_open_ = true;
    }
}

bool Recorder::finish(std::string& err) {
    if (!file_.is_open()) {
        err = "cannot write the recording: it is not open";
        return false;
    }
    // The replay runs on to the moment this run ended.
    if (clock_ms_ > written_ms_) {
        if (line_open_) put("\n");
        put("wait:" + std::to_string(clock_ms_ - written_ms_));
        line_open_ = true;
    }
    // Even empty text goes through put, so a run without keystrokes still gets its header line.
    put(line_open_ ? "\n" : "");
    return file_.commit(err);
}

}  // namespace plat
