// The browser page's side of the platform layer: what the page's script (page.js) and the C++
// backend and speaker share.
#pragma once

namespace plat::web {

// Renders the speaker's wave up to now_ms, or on to known_ms when the tone cannot change before
// then (a wait that only the clock ends), and hands it to the page's audio worklet, if a
// speaker is open; called by the backend's waits so that a long tone never runs dry. Returns
// how long the wait may sleep before it must be called again (infinity without a speaker).
double pump_speaker(double now_ms, double known_ms);

}  // namespace plat::web
