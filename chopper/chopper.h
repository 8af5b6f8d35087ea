// The helicopter: position, facing, rotor, engine and its one bomb.
#pragma once

#include <cstdint>

// What the frame loop reads of the helicopter each frame.
struct s_chopper {
    std::int16_t x;
    std::int16_t y;
    std::int16_t dir;  // not written by status()
    std::int16_t grounded;
    std::int16_t bomb;
};

class chopper {
  public:
    chopper(std::int16_t origx, std::int16_t origy);
    ~chopper();
    chopper(const chopper&) = delete;
    chopper& operator=(const chopper&) = delete;

    void move(std::int16_t mdir);
    void run();
    void status(s_chopper* data);
    void drawBomb();
    void dropBomb();
    void draw();

  private:
    friend struct game_probe;  // the harnesses' read-only look at the state
    unsigned char* ptr;        // background under the helicopter's box
    unsigned char* bptr;       // background under the bomb's box
    std::int16_t x;
    std::int16_t y;
    std::int16_t dir;  // 1 left, 2 front, 3 right
    std::int16_t grounded;
    std::int16_t c;  // rotor phase 0..2
    std::int16_t i;  // engine wind-down counter
    std::int16_t bomb;
    std::int16_t bx;
    std::int16_t by;
};
