// The pilot: a small stick figure that walks on the ground strip.
#pragma once

#include <cstdint>

struct s_guy {
    std::int16_t x;
    std::int16_t y;
    std::int16_t dir;  // not written by status()
};

class guy {
  public:
    guy(std::int16_t origx, std::int16_t origy);
    ~guy();
    guy(const guy&) = delete;
    guy& operator=(const guy&) = delete;

    void move(std::int16_t mdir);
    void run();
    void status(s_guy* data);
    void draw();

  private:
    friend struct game_probe;  // the harnesses' read-only look at the state
    unsigned char* ptr;        // background under the pilot's box
    std::int16_t x;            // the figure spans columns x - 3 to x + 3
    std::int16_t y;            // and rows y + 6 to y + 15
    std::int16_t dir;          // 1 left, 2 front, 3 right
};
