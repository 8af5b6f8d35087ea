// The engine's drone through the speaker on the sound device, without the game around it: the
// flight's two tones and pauses at a height that sweeps up and down, as the game plays them.
// Writes every change with its time on the monotonic clock, so that a recording of the sink
// gives the latency from the call to the sink (pulse_edges.sh).
//   bench_speaker_engine SECONDS EVENTS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backends/tables.h"
#include "platform/run/clock.h"
#include "platform/sound/speaker.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_speaker_engine SECONDS EVENTS\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    plat::wall_reset();
    const double epoch_ms =
        std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    const plat::SinkEntry* sink = plat::built_in_tables().find_sink("sdl");
    if (!sink) {
        std::fprintf(stderr, "bench_speaker_engine: built without the SDL sound sink\n");
        return 3;
    }
    auto speaker = sink->make(50);
    std::string why;
    if (!speaker->open(why)) {
        std::fprintf(stderr, "bench_speaker_engine: %s\n", why.c_str());
        return 3;
    }
    plat::sound::Timeline timeline;
    timeline.attach(*speaker);
    auto set = [&](unsigned hz) {
        const plat::sound::Change c = timeline.set(plat::wall_ms(), hz);
        const double ms = epoch_ms + static_cast<double>(c.at) / 48.0;
        if (hz)
            std::fprintf(out, "%.3f sound %u\n", ms, hz);
        else
            std::fprintf(out, "%.3f nosound\n", ms);
    };
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    pause(300);  // the stream settles before the first tone, as behind the title card
    int y = 95, dy = 4;
    while (plat::wall_ms() < seconds * 1000) {
        set(40);
        pause(y / 4 + 5);
        set(20);
        pause(y / 2 + 8);
        set(0);
        pause(20);
        y += dy;
        if (y > 139 || y < 15) dy = -dy;
    }
    timeline.detach(*speaker);
    speaker->close();
    std::fclose(out);
    return 0;
}
