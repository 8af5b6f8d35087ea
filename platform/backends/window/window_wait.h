// The window's sleep between events: until the display has something to say or a time has
// passed, fractions of a millisecond included.
#pragma once

#include <SDL2/SDL.h>

namespace plat::window {

enum class Woke {
    event,  // an event was taken into ev
    maybe,  // events may wait in the queue, for SDL_PollEvent to take
    quiet,  // the time passed and nothing came: the queue needs no pump before the next wait
};

// Sleeps ms milliseconds at most (ms > 0), less when an event comes.
Woke wait_event(double ms, SDL_Event& ev);

}  // namespace plat::window
