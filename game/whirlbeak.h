// The game object: owns everything on the screen and runs the frame loop.
#pragma once

class chopper;
class clouds;
class guy;

class whirlbeak {
  public:
    whirlbeak();
    void run();
    ~whirlbeak();
    whirlbeak(const whirlbeak&) = delete;
    whirlbeak& operator=(const whirlbeak&) = delete;

  private:
    friend struct game_probe;  // the harnesses' read-only look at the state
    chopper* chopp;
    clouds* c1;
    clouds* c2;
    clouds* c3;
    clouds* c4;
    guy* yourguy;
};
