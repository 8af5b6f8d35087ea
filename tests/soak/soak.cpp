// A long headless game under a key script, watching the program's memory: the peak of its
// anonymous memory (heap and stack, not the pages of its code) once the first minute of game time
// has passed must be the peak at the end. Takes the program's own options (--video=headless
// --keys-file=...). Prints both figures; exit status 1 when the memory grew.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "game/whirlbeak.h"
#include "in_process.h"

namespace {

long rss_anon_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
    return -1;
}

long g_calls = 0, g_peak = 0, g_peak_first_minute = -1, g_samples = 0;
double g_now = 0;

void sample() {
    const long kb = rss_anon_kb();
    ++g_samples;
    if (kb > g_peak) g_peak = kb;
}

void on_delay(unsigned, double t) {
    // Every pause of the first minute is looked at; later, every 500th (a frame has 2 to 8).
    g_now = t;
    if (t <= 60000.0 || ++g_calls % 500 == 0) sample();
    if (g_peak_first_minute < 0 && t >= 60000.0) g_peak_first_minute = g_peak;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = wbt::run_in_process({{argv + 1, argv + argc}, on_delay}, [] {
        whirlbeak* game = new whirlbeak;
        game->run();
        delete game;
    });
    if (status != 0) return status;
    sample();
    const double minutes = g_now / 60000.0;
    std::printf(
        "soak: %.0f minutes of game time, %ld samples; peak anonymous memory %ld kB "
        "after the first minute, %ld kB at the end\n",
        minutes, g_samples, g_peak_first_minute, g_peak);
    return g_peak_first_minute >= 0 && g_peak == g_peak_first_minute ? 0 : 1;
}
