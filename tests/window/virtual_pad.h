// A controller of SDL's virtual driver, for the window's gamepad tests: as a game controller
// (SDL maps its buttons and axes in SDL's own order) or as a flight stick, which no mapping
// covers. Plugged in when made (SDL's joystick support must be on), unplugged when destroyed.
#pragma once

#include <SDL2/SDL.h>

#include <cstdio>

class VirtualPad {
  public:
    explicit VirtualPad(bool controller = true) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = controller ? "Test pad" : "Test stick";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        if (index >= 0) stick_ = SDL_JoystickOpen(index);
        if (stick_ != nullptr) {
            id_ = SDL_JoystickInstanceID(stick_);
        } else {
            std::fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
        }
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return stick_ != nullptr; }
    // Whether someone (the window) has opened it as a game controller.
    bool taken() const { return SDL_GameControllerFromInstanceID(id_) != nullptr; }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(stick_, b, down ? 1 : 0); }
    void axis(int a, int value) {
        SDL_JoystickSetVirtualAxis(stick_, a, static_cast<Sint16>(value));
    }
    void unplug() {
        if (stick_ == nullptr) return;
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* stick_ = nullptr;
    SDL_JoystickID id_ = -1;
};
