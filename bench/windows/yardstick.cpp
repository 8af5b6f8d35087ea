// The least an SDL window with the game's rhythm costs: a 1280 x 960 window that wakes at the
// game's pace in flight (frames 20, 27 and 53 ms apart in turn, one picture in three), pumps its
// events and shows one changed square of the window surface, nothing else. Built for Linux and
// for Windows by bench/windows/window_cpu.sh --yardstick, to tell what the display's and SDL's
// calls cost there from what the game adds.
//   yardstick SECONDS
#include <SDL2/SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w =
        SDL_CreateWindow("Whirlbeak", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
    if (s == nullptr) return 1;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 85, 255, 255));
    SDL_UpdateWindowSurface(w);
    const Uint64 hz = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
    auto ms = [&] { return 1000.0 * double(SDL_GetPerformanceCounter() - start) / double(hz); };
    double deadline = 0;
    for (unsigned frame = 0; ms() < seconds * 1000; ++frame) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) return 0;
        if (frame % 3 == 0) {
            SDL_Rect r{600 + int(frame / 3 % 8) * 8, 400, 64, 64};
            SDL_FillRect(s, &r, SDL_MapRGB(s->format, frame & 1 ? 255 : 0, 255, 255));
            SDL_UpdateWindowSurfaceRects(w, &r, 1);
        }
        static const int kApart[] = {20, 27, 53};
        deadline += kApart[frame % 3];
        for (double left; (left = deadline - ms()) > 0;) {
            if (left >= 1 ? SDL_WaitEventTimeout(&ev, int(left)) : (SDL_Delay(1), 0))
                if (ev.type == SDL_QUIT) return 0;
        }
    }
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
