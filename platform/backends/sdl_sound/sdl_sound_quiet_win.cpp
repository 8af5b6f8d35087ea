// Windows' sound drivers (WASAPI, DirectSound) neither print on standard error nor read a
// latency from the environment.
#include "platform/backends/sdl_sound/sdl_sound_quiet.h"

namespace plat::sdl_sound {

QuietStderr::QuietStderr() {}
QuietStderr::~QuietStderr() {}
void quiet_alsa_errors() {}
void prefer_short_latency() {}

}  // namespace plat::sdl_sound
