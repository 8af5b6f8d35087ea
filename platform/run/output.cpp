#include "platform/run/output.h"

#include <cstdio>

namespace plat {

bool Output::open_display(const Options& options, std::string& why) {
    if (options.video == "auto") {
        std::string missing;
        for (const BackendEntry* b : backends()) {
            if (!b->auto_help) continue;
            if (b->available()) {
                backend_ = b->make(host_, options);
                backend_name_ = b->name;
                break;
            }
            missing += (missing.empty() ? "no " : " and no ") + std::string(b->auto_missing);
        }
        if (!backend_) {
            why = (missing.empty() ? std::string("nothing") : missing) +
                  " to play in (try --video=headless for a run without a screen)";
            return false;
        }
    } else if (const BackendEntry* b = find_backend(options.video)) {
        backend_ = b->make(host_, options);
        backend_name_ = b->name;
    } else {
        why = "this build has no " + options.video + " support";
        return false;
    }
    if (!backend_->open(why)) {
        backend_.reset();
        return false;
    }
    showing_ = true;
    return true;
}

void Output::close_display() {
    if (!showing_) return;
    backend_->close();
    showing_ = false;
    flush_warnings();
}

bool Output::open_speaker(int volume, std::string& why) {
    why = "this build has no sound support";
    for (const SinkEntry* sink : sound_sinks()) {
        speaker_ = sink->make(volume);
        if (speaker_->open(why)) {
            tones_.attach(*speaker_);
            return true;
        }
        speaker_.reset();
    }
    return false;
}

bool Output::speaker_lost() {
    if (!speaker_ || !speaker_->lost()) return false;
    tones_.detach(*speaker_);
    finish_closing();
    closing_ = std::thread([lost = std::move(speaker_)] { lost->close(); });
    return true;
}

void Output::finish_closing() {
    if (closing_.joinable()) closing_.join();
}

void Output::close_speaker() {
    finish_closing();
    if (!speaker_) return;
    tones_.detach(*speaker_);
    speaker_->close();
    speaker_.reset();
}

void Output::tell(const std::string& text) {
    const std::string line = error_line(text) + "\n";
    if (showing_ && backend_->owns_terminal()) {
        pending_warnings_ += line;
        return;
    }
    std::fputs(line.c_str(), stderr);
}

void Output::flush_warnings() {
    if (pending_warnings_.empty()) return;
    std::fputs(pending_warnings_.c_str(), stderr);
    pending_warnings_.clear();
}

}  // namespace plat
