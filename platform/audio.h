// The speaker on a real sound device. Apart from the video backends, so that one failing does
// not take the other down.
#pragma once

#include <memory>
#include <string>

#include "platform/tones.h"

namespace plat {

// A reader of the speaker's timeline that plays it.
class Speaker : public tones::Reader {
  public:
    virtual ~Speaker() = default;
    // Opens the device. False with one line for the user when none opens.
    virtual bool open(std::string& why) = 0;
    // True once the device was lost during the run (the game then goes on silently).
    virtual bool lost() const = 0;
    virtual void close() = 0;
};

#ifdef WHIRLBEAK_HAVE_AUDIO
// The timeline's samples are those of the wall clock (platform/clock.h).
std::unique_ptr<Speaker> make_sdl_speaker(int volume);
#endif

}  // namespace plat
