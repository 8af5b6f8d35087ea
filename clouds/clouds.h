// One white cloud drifting sideways on its own height band.
#pragma once

#include <cstdint>

class clouds {
  public:
    clouds(std::int16_t sdir, std::int16_t srate, std::int16_t strack, std::int16_t sx);
    ~clouds();
    clouds(const clouds&) = delete;
    clouds& operator=(const clouds&) = delete;

    void run();
    void draw();

  private:
    friend struct game_probe;  // the harnesses' read-only look at the state
    unsigned char* ptr;        // background under the cloud's box
    std::int16_t track;        // the base row is track * 20
    std::int16_t x;
    std::int16_t dir;  // 1 left, 3 right
    std::int16_t rate;
};
