// The cost of one terminal picture: chafa turning the 640x200 page into the text for a
// 160 x 50 terminal (a 133 x 50 picture), into a string. The times are wall time and the CPU
// time of the whole process (all of chafa's threads).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_picture.h"

namespace {

void fill(plat::Page& page, int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            page.px[static_cast<std::size_t>(y) * plat::kWidth + (x % plat::kWidth)] = c;
}

// Sky over ground with four flat clouds (page rows 10..20, 30..40, 50..60, 70..80, as in flight)
// and the helicopter, drawn with the clouds moved `shift` pixels to the left.
void draw_flight(plat::Page& page, int shift) {
    fill(page, 0, 0, plat::kWidth, 150, 3);
    fill(page, 0, 150, plat::kWidth, plat::kHeight, 2);
    for (int c = 0; c < 4; ++c) {
        const int x = 40 + c * 150 - shift + plat::kWidth;
        const int y = 10 + c * 20;
        fill(page, x + 10, y, x + 60, y + 4, 15);
        fill(page, x, y + 4, x + 80, y + 11, 15);
    }
    for (int y = 85; y < 115; ++y)
        for (int x = 300; x < 340; ++x)
            page.px[static_cast<std::size_t>(y) * plat::kWidth + x] = ((x ^ y) & 3) ? 7 : 8;
}

enum class Change { everything, rotor, flight };

void run(benchmark::State& state, std::vector<std::string> vars, Change change) {
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    plat::term::Picture picture(envp.data(), false);
    picture.configure(plat::term::fit_picture(160, 50, 0, 0), 0, 0);
    auto page = std::make_unique<plat::Page>();
    draw_flight(*page, 0);
    std::string out;
    picture.render(*page, out);
    int frame = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ++frame;
        if (change == Change::flight) draw_flight(*page, frame % plat::kWidth);
        // The rotor line changes every frame, as in flight.
        const std::uint8_t c = (frame % 3) ? 0 : 7;
        for (int x = 285; x < 355; ++x) page->px[84 * plat::kWidth + x] = c;
        out.clear();
        if (change == Change::everything) picture.redraw_all();
        picture.render(*page, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes/frame"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

const std::vector<std::string> k256 = {"TERM=tmux-256color", "LANG=C.UTF-8"};
const std::vector<std::string> kDirect = {"TERM=tmux-256color", "COLORTERM=truecolor",
                                          "LANG=C.UTF-8"};

// Everything drawn again (a new layout, or the first picture).
void BM_TerminalRedrawFull256(benchmark::State& s) {
    run(s, k256, Change::everything);
}
void BM_TerminalRedrawFullDirect(benchmark::State& s) {
    run(s, kDirect, Change::everything);
}
// Only the rotor line changes.
void BM_TerminalFrameRotor256(benchmark::State& s) {
    run(s, k256, Change::rotor);
}
// A frame in flight: four clouds move and the rotor turns.
void BM_TerminalFrameFlight256(benchmark::State& s) {
    run(s, k256, Change::flight);
}
void BM_TerminalFrameFlightDirect(benchmark::State& s) {
    run(s, kDirect, Change::flight);
}
BENCHMARK(BM_TerminalRedrawFull256)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_TerminalRedrawFullDirect)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_TerminalFrameRotor256)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_TerminalFrameFlight256)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_TerminalFrameFlightDirect)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
