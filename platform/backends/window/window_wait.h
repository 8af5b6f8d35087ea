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

// Sleeps until left milliseconds have passed (left > 0; infinite: no deadline), or less: when an
// event comes, and at most the longest single sleep, after which a signal's stop request is
// seen (window_wait*.cpp). Each extra wake-up costs a pump of SDL's events.
Woke wait_event(double left, SDL_Event& ev);

// Whether wait_event ends at once while events wait in the queue, so that the queue needs no
// pump before the first wait.
bool wait_sees_queued_events();

}  // namespace plat::window
