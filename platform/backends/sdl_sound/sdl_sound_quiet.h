// What the sound libraries below SDL need around them: on Linux, ALSA's and PulseAudio's
// settings and complaints; on Windows nothing (sdl_sound_quiet_win.cpp).
#pragma once

namespace plat::sdl_sound {

// Keeps what the sound libraries write to standard error (ALSA's complaints when no device
// opens) off the user's screen while it lives.
class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// ALSA reports a recovered underrun, and other trouble it has already dealt with, by printing
// "ALSA lib ..." lines on standard error in the middle of the game: silenced, once SDL's driver
// is open (the run says what matters, a lost device, in its own words).
void quiet_alsa_errors();

// A short latency for the sound server, unless the user chose one (PULSE_LATENCY_MSEC).
void prefer_short_latency();

}  // namespace plat::sdl_sound
