#include "platform/run/output.h"

#include <algorithm>
#include <cstdio>

#include "platform/capture/no_sigpipe.h"

namespace plat {

namespace {

template <class Entry>
const Entry* find(std::span<const Entry* const> table, std::string_view name) {
    for (const Entry* e : table)
        if (e->name == name) return e;
    return nullptr;
}

}  // namespace

const BackendEntry* BackendTables::find_backend(std::string_view name) const {
    return find(backends, name);
}

const SinkEntry* BackendTables::find_sink(std::string_view name) const {
    return find(sinks, name);
}

std::vector<VideoChoice> BackendTables::video_choices() const {
    std::vector<VideoChoice> out;
    for (const BackendEntry* b : backends)
        out.push_back({b->name, b->auto_help ? b->auto_help : ""});
    return out;
}

bool Output::open_display(const Options& options, std::string& why) {
    entry_ = nullptr;
    if (options.video == "auto") {
        std::string missing;
        for (const BackendEntry* b : tables_->backends) {
            if (!b->auto_help || b->virtual_clock) continue;
            if (b->available()) {
                entry_ = b;
                break;
            }
            missing += (missing.empty() ? "no " : " and no ") + std::string(b->auto_missing);
        }
        if (!entry_) {
            why = (missing.empty() ? std::string("nothing") : missing) +
                  " to play in (try --video=headless for a run without a screen)";
            return false;
        }
    } else if (!(entry_ = tables_->find_backend(options.video))) {
        why = "this build has no " + options.video + " support";
        return false;
    }
    backend_ = entry_->make(host_, options);
    if (!backend_->open(why)) {
        backend_.reset();
        entry_ = nullptr;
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

namespace {

std::unique_ptr<Speaker> first_speaker(std::span<const SinkEntry* const> sinks, int volume,
                                       std::string& why) {
    why = "this build has no sound support";
    for (const SinkEntry* sink : sinks) {
        std::unique_ptr<Speaker> speaker = sink->make(volume);
        if (speaker->open(why)) return speaker;
    }
    return nullptr;
}

}  // namespace

bool Output::open_speaker(int volume, std::string& why) {
    if (speaker_) return true;
    speaker_ = first_speaker(tables_->sinks, volume, why);
    if (speaker_) tones_.attach(*speaker_);
    return speaker_ != nullptr;
}

bool Output::speaker_back(int volume, double now_ms) {
    if (speaker_) return false;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A build without threads cannot look for a device in the background; the page's sound
    // that could not start stays off, as it said.
    (void)volume;
    (void)now_ms;
    return false;
#endif
    if (opening_.joinable()) {
        if (!opened_) return false;
        finish_opening();
        if (found_) {
            speaker_ = std::move(found_);
            tones_.attach(*speaker_);
            if (const unsigned hz = tones_.playing(); hz != 0)
                speaker_->change(sound::Change{sound::sample_at(now_ms), hz});
            retry_at_ = -1;
            retry_ms_ = 100;
            return true;
        }
        retry_at_ = now_ms + retry_ms_;
        retry_ms_ = std::min(retry_ms_ * 2, 800.0);
        return false;
    }
    if (retry_at_ < 0) retry_at_ = now_ms + retry_ms_;
    if (now_ms < retry_at_) return false;
    // The lost one is given up first: one driver at a time.
    if (closing_.joinable()) {
        if (!closed_) return false;
        finish_closing();
    }
    opened_ = false;
    opening_ = std::thread([this, volume, sinks = tables_->sinks] {
        std::string why;
        found_ = first_speaker(sinks, volume, why);
        for (const SinkEntry* sink : sinks)
            if (sink->thread_done) sink->thread_done();
        opened_ = true;
    });
    return false;
}

bool Output::speaker_lost() {
    if (!speaker_ || !speaker_->lost()) return false;
    tones_.detach(*speaker_);
    finish_closing();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A build without threads cannot start one: the lost speaker is closed here and now.
    speaker_->close();
    speaker_.reset();
#else
    closed_ = false;
    closing_ = std::thread([this, lost = std::move(speaker_)] {
        lost->close();
        closed_ = true;
    });
#endif
    return true;
}

void Output::finish_closing() {
    if (closing_.joinable()) closing_.join();
}

void Output::finish_opening() {
    if (!opening_.joinable()) return;
    opening_.join();
    // Lines said while the sound libraries were kept off standard error.
    if (!showing_ || !backend_->owns_terminal()) flush_warnings();
}

void Output::close_speaker() {
    finish_opening();
    found_.reset();
    retry_at_ = -1;
    retry_ms_ = 100;
    finish_closing();
    if (!speaker_) return;
    tones_.detach(*speaker_);
    speaker_->close();
    speaker_.reset();
}

void Output::say(std::string_view line) {
    // (An attempt to open a speaker may have standard error pointed elsewhere for a moment.)
    if ((showing_ && !released_ && backend_->owns_terminal()) || opening_.joinable()) {
        pending_warnings_.append(line);
        pending_warnings_ += '\n';
        return;
    }
    // Standard error is unbuffered: one write, from a buffer on the stack. A pipe that no one
    // reads any more loses the line, not the run and its captures.
    without_sigpipe(
        [&] { return std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); });
}

void Output::flush_warnings() {
    if (pending_warnings_.empty()) return;
    without_sigpipe([&] { return std::fputs(pending_warnings_.c_str(), stderr); });
    pending_warnings_.clear();
}

}  // namespace plat
