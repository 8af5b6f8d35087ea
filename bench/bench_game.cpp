// The game's own objects at work on the headless backend, driven as the game drives them: no
// copy of their drawing to drift from what they do.
//
//   whirlbeak_bench                   the Google Benchmark cases
//   whirlbeak_bench --flight-ms=T     plays the game headless (ENTER, T ms of flight, ESC) and
//                                     prints the frames flown: a fixed workload for callgrind.
//                                     The difference of two lengths' instructions over the
//                                     difference of their frames is one flight frame's cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chopper/chopper.h"
#include "clouds/clouds.h"
#include "game/whirlbeak.h"
#include "in_process.h"
#include "platform/run/hooks.h"
#include "scene.h"

namespace {

long g_frames = 0;

// A frame of the loop ends with its 20 ms pause (as does the engine's first tone at one height;
// counted alike in both lengths, it cancels out of the difference).
void count_frames(unsigned ms, double) {
    if (ms == 20) ++g_frames;
}

// The whole game headless: title, ENTER, flight_ms of flight without a key, ESC. Returns the
// frames flown.
long fly(long flight_ms) {
    g_frames = 0;
    const int status = wbt::run_in_process(
        {{"--video=headless", "--keys=ENTER wait:" + std::to_string(flight_ms) + " ESC"},
         count_frames},
        [] {
            whirlbeak* game = new whirlbeak;
            game->run();
            delete game;
        });
    if (status != 0) std::exit(status);
    return g_frames;
}

void BM_CloudStep(benchmark::State& st) {
    bench::open_scene();
    clouds* c = new clouds(1, 2, 3, 407);
    for (auto _ : st) c->run();
    delete c;
}
BENCHMARK(BM_CloudStep);

// The rotor's recolouring and the engine's tones for the height, pauses included.
void BM_ChopperRun(benchmark::State& st) {
    bench::open_scene();
    chopper* h = new chopper(319, 99);
    for (auto _ : st) h->run();
    delete h;
}
BENCHMARK(BM_ChopperRun);

// A sideways step, back and forth: erase, save the new background, draw facing the way it goes.
void BM_ChopperMove(benchmark::State& st) {
    bench::open_scene();
    chopper* h = new chopper(319, 99);
    long n = 0;
    for (auto _ : st) h->move((n++ / 20) % 2 == 0 ? 1 : 3);
    delete h;
}
BENCHMARK(BM_ChopperMove);

// Whole flights of the real game; the figure is per frame.
void BM_FlightFrame(benchmark::State& st) {
    long frames = 0;
    for (auto _ : st) frames += fly(4000);
    st.counters["frames"] = benchmark::Counter(static_cast<double>(frames));
    st.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlightFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.starts_with("--flight-ms=")) {
            const long frames = fly(std::strtol(argv[i] + 12, nullptr, 10));
            std::printf("frames %ld\n", frames);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::discard_run();
    return 0;
}
