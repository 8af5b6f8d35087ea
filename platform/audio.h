// The speaker on a real sound device. Apart from the video backends, so that one failing does
// not take the other down.
#pragma once

#include <memory>
#include <string>

namespace plat {

class Speaker {
  public:
    virtual ~Speaker() = default;
    // Opens the device. False with one line for the user when none opens.
    virtual bool open(std::string& why) = 0;
    // The speaker changes to hz (0: off) at t ms since the program started (wall clock).
    virtual void set(double t_ms, unsigned hz) = 0;
    // True once the device was lost during the run (the game then goes on silently).
    virtual bool lost() const = 0;
    virtual void close() = 0;
};

#ifdef WHIRLBEAK_HAVE_AUDIO
// clock: the same wall clock the video backend reports, in ms since the start.
std::unique_ptr<Speaker> make_sdl_speaker(int volume);
#endif

}  // namespace plat
