// The cost of one terminal picture: chafa turning the 640x200 page into the text for a
// 160 x 50 terminal (a 133 x 50 picture), into a string.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/term_picture.h"

namespace {

std::unique_ptr<plat::Page> game_like_page() {
    auto page = std::make_unique<plat::Page>();
    for (int y = 0; y < plat::kHeight; ++y)
        for (int x = 0; x < plat::kWidth; ++x)
            page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = y < 150 ? 3 : 2;
    // Clouds and a helicopter-sized patch of detail.
    for (int c = 0; c < 4; ++c)
        for (int y = 20 + c * 20; y < 50 + c * 20; ++y)
            for (int x = 60 + c * 140; x < 140 + c * 140; ++x)
                page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = 15;
    for (int y = 85; y < 115; ++y)
        for (int x = 300; x < 340; ++x)
            page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = ((x ^ y) & 3) ? 7 : 8;
    return page;
}

void run(benchmark::State& state, std::vector<std::string> vars, bool full) {
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    plat::term::Picture picture(envp.data(), false);
    picture.configure(plat::term::fit_picture(160, 50, 0, 0), 0, 0);
    auto page = game_like_page();
    std::string out;
    int frame = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The rotor line changes every frame, as in flight.
        const std::uint8_t c = (frame++ % 3) ? 0 : 7;
        for (int x = 285; x < 355; ++x) page->px[80 * plat::kWidth + x] = c;
        out.clear();
        picture.render(*page, out, full);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes/frame"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

void BM_TerminalRedrawFull256(benchmark::State& s) {
    run(s, {"TERM=tmux-256color", "LANG=C.UTF-8"}, true);
}
void BM_TerminalRedrawFullDirect(benchmark::State& s) {
    run(s, {"TERM=tmux-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}, true);
}
void BM_TerminalFrameChangedRows256(benchmark::State& s) {
    run(s, {"TERM=tmux-256color", "LANG=C.UTF-8"}, false);
}
BENCHMARK(BM_TerminalRedrawFull256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalRedrawFullDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalFrameChangedRows256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
