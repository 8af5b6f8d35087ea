// The renderer alone: a box of the page saved into an image and put back, as the clouds save
// and restore the sky behind them (81 x 31), and as boxes of whole page rows (640 x 31).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/render/screen.h"

namespace {

void BM_BoxSaveRestore(benchmark::State& st) {
    const int w = static_cast<int>(st.range(0)), h = 31;
    plat::Screen screen;
    for (int y = 0; y < plat::kHeight; ++y) {
        screen.setcolor(y & 15);
        screen.line(0, y, plat::kWidth - 1, y);
    }
    const int l = (plat::kWidth - w) / 2, t = 84;
    std::vector<std::uint8_t> image(plat::Screen::imagesize(l, t, l + w - 1, t + h - 1));
    for (auto _ : st) {
        screen.getimage(l, t, l + w - 1, t + h - 1, image.data(), image.size());
        screen.putimage(l, t, image.data(), image.size(), 0);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 2 * w * h);
}
BENCHMARK(BM_BoxSaveRestore)->Arg(81)->Arg(640);

}  // namespace
