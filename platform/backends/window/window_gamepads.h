// The window's game controllers through SDL's GameController API (so every controller in SDL's
// database, and those SDL_GAMECONTROLLERCONFIG maps), hot-plug included, typing the console's
// keys as PadKeys does.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/input/gamepad_keys.h"

namespace plat::window {

class Gamepads {
  public:
    // type: each keystroke, into buffer (which a repeat must find empty); tell: a line for
    // the user when a controller comes or goes.
    Gamepads(std::function<void(Keystroke)> type, const KeyBuffer* buffer,
             std::function<void(const std::string&)> tell)
        : keys_(std::move(type), buffer), tell_(std::move(tell)) {}
    ~Gamepads() { close(); }

    // Starts SDL's controller support and opens the controllers already plugged in, silently.
    void open();
    void close();
    // Takes a controller's event (and says so); false for any other.
    bool handle(const SDL_Event& ev, double now_ms);
    // The window lost the keyboard focus, where SDL passes no presses: whatever is held is let
    // go, so that nothing repeats behind the player's back.
    void let_go(double now_ms);
    // Types the repeats due by now_ms; when the next falls due.
    void due(double now_ms) { keys_.due(now_ms); }
    double next_due() const { return keys_.next_due(); }

  private:
    void say(const std::string& line) {
        if (tell_) tell_(line);
    }

    PadKeys keys_;
    std::function<void(const std::string&)> tell_;
    bool on_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::set<SDL_JoystickID> seen_;  // every device met: its arrival is told once
};

}  // namespace plat::window
