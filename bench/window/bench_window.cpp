// Showing a picture in the window. The flight frame: four clouds drift and the rotor line is
// recoloured, by the game's own objects; the picture then shows either the rectangles that really
// changed (the window's way), or the page's whole dirty box, or the whole page, scaled into a
// window of 640 x 480 or 1280 x 960.
//
// The frame's drawing is not timed. Instructions per picture: run one case under callgrind
// collecting only the showing, and divide the total by the counter `pictures_in_process`
// (every picture shown, the library's trial runs included):
//   valgrind --tool=callgrind --toggle-collect='*show_picture*'
//            whirlbeak_bench --benchmark_filter=BM_WindowShow/changed_rects/1280/960
#include <benchmark/benchmark.h>

#include <vector>

#include "chopper/chopper.h"
#include "clouds/clouds.h"
#include "platform/backends/window/window_picture.h"
#include "platform/render/screen.h"
#include "scene.h"

namespace {

using plat::Rect;
using plat::Screen;
using plat::window::Box;
using plat::window::Scaler;

// The game's own clouds and helicopter on the headless backend; a frame in flight is what the
// game's loop does without a key: four cloud steps, then the rotor and the engine's tones.
struct Flight {
    plat::Screen& s = bench::open_scene();
    clouds* c[4] = {new clouds(1, 1, 1, 89), new clouds(3, 2, 2, 248), new clouds(1, 2, 3, 407),
                    new clouds(3, 1, 4, 566)};
    chopper* h = new chopper(319, 99);
    Flight() { s.take_dirty(0); }
    ~Flight() {
        for (clouds* k : c) delete k;
        delete h;
    }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;
    void frame() {
        for (clouds* k : c) k->run();
        h->run();
    }
};

enum class Show { changed, dirty_box, whole_page };

long g_pictures = 0;  // show_picture calls in this process

struct Counts {
    long rects = 0, pixels = 0;
};

[[gnu::noinline]] void show_picture(Show how, const Screen& s, const Rect& box, plat::Page& shown,
                                    const Scaler& scaler, std::vector<std::uint32_t>& out,
                                    std::vector<Rect>& rects, Counts& n) {
    rects.clear();
    if (how == Show::changed) {
        plat::window::changed_rects(s.page(0), shown, box, rects);
    } else if (how == Show::dirty_box) {
        rects.push_back(box);
    } else {
        rects.push_back(Rect{0, 0, plat::kWidth - 1, plat::kHeight - 1});
    }
    for (const Rect& r : rects) {
        const Box o = scaler.draw(s.page(0), r, out.data(), scaler.width());
        n.pixels += static_cast<long>(o.w) * o.h;
    }
    n.rects += static_cast<long>(rects.size());
    ++g_pictures;
}

void BM_WindowShow(benchmark::State& state, Show how) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Flight f;
    Scaler scaler;
    scaler.configure(w, h, plat::window::argb_palette());
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    plat::Page shown = f.s.page(0);
    std::vector<Rect> rects;
    Counts n;
    for (auto _ : state) {
        state.PauseTiming();
        f.frame();
        state.ResumeTiming();
        const Rect box = f.s.take_dirty(0);
        show_picture(how, f.s, box, shown, scaler, out, rects, n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double iters = static_cast<double>(state.iterations());
    state.counters["rects"] = static_cast<double>(n.rects) / iters;
    state.counters["out_pixels"] = static_cast<double>(n.pixels) / iters;
    state.counters["pictures_in_process"] = static_cast<double>(g_pictures);
}
BENCHMARK_CAPTURE(BM_WindowShow, changed_rects, Show::changed)->Args({640, 480})->Args({1280, 960});
BENCHMARK_CAPTURE(BM_WindowShow, dirty_box, Show::dirty_box)->Args({640, 480})->Args({1280, 960});
BENCHMARK_CAPTURE(BM_WindowShow, whole_page, Show::whole_page)->Args({640, 480})->Args({1280, 960});

}  // namespace
