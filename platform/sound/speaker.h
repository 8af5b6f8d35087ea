// The speaker on a real sound device, apart from the video backends so that one failing does
// not take the other down. Like the backends, each sound sink lives in a folder of its own,
// defines its SinkEntry there and names it with whirlbeak_sound_sink(); --audio=on and auto open
// the first of them that opens.
#pragma once

#include <memory>
#include <string>

#include "platform/sound/timeline.h"

namespace plat {

// A reader of the speaker's timeline that plays it.
class Speaker : public sound::Reader {
  public:
    virtual ~Speaker() = default;
    // Opens the device. False with one line for the user when none opens.
    virtual bool open(std::string& why) = 0;
    // True once the device was lost during the run (the game then goes on silently).
    virtual bool lost() const = 0;
    virtual void close() = 0;
};

struct SinkEntry {
    const char* name;
    // volume 0..100; the timeline's samples are those of the wall clock (platform/run/clock.h).
    std::unique_ptr<Speaker> (*make)(int volume);
    // Gives back what the sink's library keeps for a thread of ours that tried it (called on
    // that thread before it ends); null: nothing.
    void (*thread_done)() = nullptr;
};

}  // namespace plat
