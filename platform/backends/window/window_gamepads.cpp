/*
 * Turns SDL's controller events into calls on keys_, which does the typing. open() starts the
 * subsystem and fills open_ with the pads already present; handle() then adds and drops pads as
 * they come and go and passes on buttons and axes of those in open_. Both maps go by SDL's
 * instance id, since a device index shifts when devices change. While on_ is false, handle() takes
 * no event.
 */
#include "platform/backends/window/window_gamepads.h"

#include <SDL2/SDL.h>

#include "platform/backends/window/window_keys.h"

namespace plat::window {
namespace {

std::string pad_name(const char* name) {
    return name != nullptr && *name != 0 ? name : "(no name)";
}

}  // namespace

void Gamepads::open() {
    if (on_) return;
    // South is the lower face button on every pad, whatever its label says (the labels of a
    // Nintendo-style pad are swapped).
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // On failure on_ stays false, so the program runs on without pads and a later open() tries
    // again.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        say(std::string("warning: no gamepads: ") + SDL_GetError());
        return;
    }
    on_ = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // Noted before the mapping check, so that a device without a mapping is not announced
        // either when SDL's start-up event for it arrives.
        seen_.insert(id);
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) open_[id] = c;
    }
}

void Gamepads::close() {
    if (!on_) return;
    // The controllers are closed while the subsystem still runs; after SDL_QuitSubSystem their
    // pointers would be stale.
    for (auto& [id, c] : open_) SDL_GameControllerClose(c);
    open_.clear();
    seen_.clear();
    keys_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    on_ = false;
}

bool Gamepads::handle(const SDL_Event& ev, double now_ms) {
    if (!on_) return false;
    switch (ev.type) {
        case SDL_JOYDEVICEADDED: {
            // Each device once: the ones there at the start come again as events.
            const int index = ev.jdevice.which;
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
            // The id is negative when the device has gone again before its event is read. For a
            // pad that open() met as id 0, insert finds 0 already there and the event ends here
            // without a message.
            if (id < 0 || !seen_.insert(id).second) return true;
            if (!SDL_IsGameController(index)) {
                say("controller connected without a gamepad mapping, ignored: " +
                    pad_name(SDL_JoystickNameForIndex(index)) +
                    " (SDL_GAMECONTROLLERCONFIG can map it)");
                return true;
            }
            SDL_GameController* c = SDL_GameControllerOpen(index);
            if (c == nullptr) {
                say("warning: gamepad connected but cannot be opened: " +
                    pad_name(SDL_GameControllerNameForIndex(index)) + ": " + SDL_GetError());
                return true;
            }
            open_[id] = c;
            say("gamepad connected: " + pad_name(SDL_GameControllerName(c)));
            return true;
        }
        case SDL_JOYDEVICEREMOVED: {
            // Here which is the instance id, whereas in the added event it is a device index.
            const auto it = open_.find(ev.jdevice.which);
            if (it == open_.end()) return true;
            // Held keys are released first, and the name is read before the close, which ends the
            // controller's life; erasing comes last because it invalidates the iterator.
            keys_.removed(now_ms, it->first);
            say("gamepad disconnected: " + pad_name(SDL_GameControllerName(it->second)));
            SDL_GameControllerClose(it->second);
            open_.erase(it);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (open_.count(ev.cbutton.which) == 0) return true;
            // A button without a counterpart types nothing, but the event still counts as taken.
            if (auto b = map_pad_button(ev.cbutton.button))
                keys_.button(now_ms, ev.cbutton.which, *b, ev.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (open_.count(ev.caxis.which) == 0) return true;
            if (auto a = map_pad_axis(ev.caxis.axis))
                keys_.axis(now_ms, ev.caxis.which, *a, ev.caxis.value);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        case SDL_JOYBATTERYUPDATED:
            return true;  // the joystick events above say it, or the controller's below
        default:
            return false;
    }
}

void Gamepads::let_go(double now_ms) {
    // Unless the user asked SDL for the controllers' presses in the background too.
    if (SDL_GetHintBoolean(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, SDL_FALSE)) return;
    // The pads stay open and in open_, so their later events are handled as before.
    for (const auto& [id, c] : open_) keys_.removed(now_ms, id);
}

}  // namespace plat::window
