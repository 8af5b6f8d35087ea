// Showing a picture in the window: converting the dirty box of a typical flight frame to RGB
// against converting the whole page.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/screen.h"
#include "platform/window/picture.h"

namespace {

void convert(benchmark::State& state, plat::Rect box) {
    plat::Page page;
    for (std::size_t i = 0; i < page.px.size(); ++i) page.px[i] = i % 7 == 0 ? 15 : 3;
    std::vector<std::uint32_t> rgb(plat::kWidth * plat::kHeight);
    for (auto _ : state) {
        plat::window::convert_box(page, box, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    const int pixels = (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
    state.counters["pixels"] = pixels;
}

// The rotor line's recolouring, the change of most flight frames: 21 x 1 pixels.
void BM_WindowConvertRotor(benchmark::State& state) {
    convert(state, {310, 95, 330, 95});
}
// A frame in which the helicopter moved and a cloud drifted: their boxes' union.
void BM_WindowConvertMoveAndCloud(benchmark::State& state) {
    convert(state, {260, 20, 380, 115});
}
void BM_WindowConvertWholePage(benchmark::State& state) {
    convert(state, {0, 0, plat::kWidth - 1, plat::kHeight - 1});
}

BENCHMARK(BM_WindowConvertRotor);
BENCHMARK(BM_WindowConvertMoveAndCloud);
BENCHMARK(BM_WindowConvertWholePage);

}  // namespace
