// What the game draws each frame, on the renderer alone, call for call as the game makes them.
//
//   whirlbeak_bench                 the Google Benchmark cases
//   whirlbeak_bench --frames=N      draws N game frames and exits: a fixed workload to count
//                                   instructions with callgrind (compare N and 2N frames)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace {

using plat::Screen;

// Sky and ground as the game leaves them before the objects arrive.
void scene(Screen& s) {
    s.setfillstyle(1, 3);
    s.bar(0, 0, 639, 149);
    s.setfillstyle(1, 2);
    // The ground overlaps the sky on rows 148 and 149 and is drawn last, so the visible sky ends
    // at row 147.
    s.bar(0, 148, 639, 199);
}

// A saved-background box and its buffer.
struct Saved {
    // Sized once from inclusive corners, so a box from 0 to 40 is 41 pixels wide. The extent has
    // to match every later getimage and putimage; the position need not.
    std::vector<std::uint8_t> buf;
    Saved(int l, int t, int r, int b) : buf(Screen::imagesize(l, t, r, b)) {}
};

struct Cloud {
    int track, x, dir, rate;
    Saved box;
    Cloud(Screen& s, int sdir, int srate, int strack, int sx)
        : track(strack), x(sx), dir(sdir), rate(srate), box(sx - 40, 0, sx + 40, 30) {
        const int y = track * 20;
        // Saves the bare background before drawing; taken afterwards, it would hold the cloud and
        // run() could not erase it.
        s.getimage(x - 40, y - 15, x + 40, y + 15, box.buf.data(), box.buf.size());
        draw(s);
    }
    void draw(Screen& s) const {
        const int y = track * 20;
        s.setcolor(15);
        s.setfillstyle(1, 15);
        s.pieslice(x - 30, y, 0, 180, 10);
        s.pieslice(x - 10, y, 0, 180, 10);
        s.pieslice(x + 10, y, 0, 180, 10);
        s.pieslice(x + 30, y, 0, 180, 10);
        s.fillellipse(x - 20, y - 4, 10, 4);
        s.fillellipse(x, y - 5, 10, 5);
        s.fillellipse(x + 20, y - 4, 10, 4);
    }
    void run(Screen& s) {
        const int y = track * 20;
        s.putimage(x - 40, y - 15, box.buf.data(), box.buf.size(), 0);
        if (dir == 1) x -= rate;
        if (dir == 3) x += rate;
        // Wraps round rather than turning: at rate 2 going left, 45 becomes 43 and then 594. The
        // limits keep the 81-pixel box within columns 5 to 634.
        if (x < 45) x = 639 - 45;
        if (x > 639 - 45) x = 45;
        s.getimage(x - 40, y - 15, x + 40, y + 15, box.buf.data(), box.buf.size());
        draw(s);
    }
};

struct Chopper {
    int x = 319, y = 99, dir = 2, c = 0, step = -10;
    int bx = 0, by = 0;
    Saved box{0, 0, 40, 30};
    Saved bomb{0, 0, 10, 10};

    explicit Chopper(Screen& s) {
        s.getimage(x - 20, y - 15, x + 20, y + 15, box.buf.data(), box.buf.size());
        draw(s);
    }
    void draw(Screen& s) const {
        const auto body = [&] {
            s.setcolor(7);
            s.setfillstyle(1, 7);
            s.fillellipse(x, y, 8, 3);
        };
        const auto rotor = [&] {
            s.setcolor(15);
            s.line(x - 10, y - 5, x + 10, y - 5);
            s.putpixel(x, y - 4, 8);
        };
        if (dir == 2) {
            body();
            s.setcolor(0);
            s.setfillstyle(1, 0);
            s.fillellipse(x, y - 2, 6, 1);
            rotor();
            s.setcolor(0);
            s.line(x - 4, y + 4, x - 4, y + 4);
            s.line(x + 4, y + 4, x + 4, y + 4);
            return;
        }
        const int m = dir == 1 ? 1 : -1;  // left view, or its mirror
        body();
        s.setcolor(0);
        // The windows are not exact mirror images, 8, 7 and 5 pixels facing left against 7, 6 and
        // 4 facing right, so m cannot produce both.
        if (dir == 1) {
            s.line(x - 8, y - 1, x - 1, y - 1);
            s.line(x - 7, y - 2, x - 1, y - 2);
            s.line(x - 5, y - 3, x - 1, y - 3);
        } else {
            s.line(x + 7, y - 1, x + 1, y - 1);
            s.line(x + 6, y - 2, x + 1, y - 2);
            s.line(x + 4, y - 3, x + 1, y - 3);
        }
        s.setcolor(7);
        for (int i = y - 1; i <= y + 1; ++i) s.line(x + 8 * m, i, x + 20 * m, i);
        rotor();
        s.setfillstyle(1, 7);
        s.setcolor(7);
        s.bar(x + 17 * m, y + 1, x + 20 * m, y - 4);
        s.setcolor(0);
        s.line(x - 6 * m, y + 4, x + 10 * m, y + 4);
    }
    // A sideways step, back and forth across the screen; facing the way it goes.
    void move(Screen& s) {
        // Tested before the step is taken, so x runs from 319 by tens down to 29, where 19 would
        // be too far and step becomes 10; the turn on the right comes at 609 in the same way.
        if (x + step < 29 || x + step > 609) step = -step;
        dir = step < 0 ? 1 : 3;
        s.putimage(x - 20, y - 15, box.buf.data(), box.buf.size(), 0);
        x += step;
        s.getimage(x - 20, y - 15, x + 20, y + 15, box.buf.data(), box.buf.size());
        draw(s);
    }
    // Recolours the 21-pixel rotor line in place, without saving or restoring anything, because
    // each phase covers all of it. Where two halves are drawn they share column x, which takes the
    // colour of the second.
    void rotor_step(Screen& s) {
        switch (c) {
            case 0:
                s.setcolor(15);
                s.line(x - 10, y - 5, x, y - 5);
                s.setcolor(7);
                s.line(x, y - 5, x + 10, y - 5);
                break;
            case 1:
                s.setcolor(8);
                s.line(x - 10, y - 5, x + 10, y - 5);
                break;
            default:
                s.setcolor(7);
                s.line(x - 10, y - 5, x, y - 5);
                s.setcolor(15);
                s.line(x, y - 5, x + 10, y - 5);
                break;
        }
        c = (c + 1) % 3;
    }
    void drop(Screen& s) {
        bx = x;
        by = y + 8;
        s.getimage(bx - 5, by - 5, bx + 5, by + 5, bomb.buf.data(), bomb.buf.size());
    }
    // One fall step; a bomb that reaches the ground is dropped again, without its burst.
    void bomb_step(Screen& s) {
        s.putimage(bx - 5, by - 5, bomb.buf.data(), bomb.buf.size(), 0);
        ++by;
        s.getimage(bx - 5, by - 5, bx + 5, by + 5, bomb.buf.data(), bomb.buf.size());
        s.setcolor(8);
        s.setfillstyle(1, 7);
        s.fillellipse(bx, by, 2, 2);
        s.line(bx - 2, by - 3, bx + 2, by - 3);
        // With y at 99 the bomb starts at 107 and gets here at 149 after 42 steps. The new drop
        // saves a fresh background and leaves the last bomb picture on the page.
        if (by >= 149) drop(s);
    }
};

// The game's scene: sky, ground, four clouds and the helicopter.
struct Game {
    Screen s;
    std::vector<Cloud> clouds;
    // Optional because its constructor saves and draws on s, which must wait until the body of
    // Game() has painted the scene.
    std::optional<Chopper> chopper;
    Game() {
        scene(s);
        clouds.reserve(4);
        clouds.emplace_back(s, 1, 1, 1, 89);
        clouds.emplace_back(s, 3, 2, 2, 248);
        clouds.emplace_back(s, 1, 2, 3, 407);
        clouds.emplace_back(s, 3, 1, 4, 566);
        chopper.emplace(s);
    }
    // The drawing of one frame in flight without a key: four cloud steps and the rotor.
    void frame() {
        // The clouds go first: the fourth one's box covers rows 65 to 95 and can put back an old
        // rotor line at row 94, which rotor_step() then paints over.
        for (Cloud& c : clouds) c.run(s);
        chopper->rotor_step(s);
    }
};

void BM_CloudStep(benchmark::State& st) {
    Screen s;
    scene(s);
    Cloud c(s, 1, 2, 3, 407);
    // The cloud keeps moving from one iteration to the next, so the time is an average over
    // positions, wraps included. Painting the scene stays outside the timed loop.
    for (auto _ : st) c.run(s);
    benchmark::DoNotOptimize(s.page(0).px.data());
}
BENCHMARK(BM_CloudStep);

void BM_RotorRecolour(benchmark::State& st) {
    Screen s;
    scene(s);
    Chopper h(s);
    for (auto _ : st) h.rotor_step(s);
    benchmark::DoNotOptimize(s.page(0).px.data());
}
BENCHMARK(BM_RotorRecolour);

void BM_ChopperMove(benchmark::State& st) {
    Screen s;
    scene(s);
    Chopper h(s);
    // move() sets dir to 1 or 3 each time, so the side views are measured and the front view is
    // not.
    for (auto _ : st) h.move(s);
    benchmark::DoNotOptimize(s.page(0).px.data());
}
BENCHMARK(BM_ChopperMove);

void BM_BombStep(benchmark::State& st) {
    Screen s;
    scene(s);
    Chopper h(s);
    // Gives the bomb a position and a saved background, which the first bomb_step() puts back.
    h.drop(s);
    for (auto _ : st) h.bomb_step(s);
    benchmark::DoNotOptimize(s.page(0).px.data());
}
BENCHMARK(BM_BombStep);

// The burst's 42 circles, red out to radius 20 and cyan back.
void BM_Burst(benchmark::State& st) {
    Screen s;
    scene(s);
    for (auto _ : st) {
        s.setcolor(4);
        for (int r = 0; r <= 20; ++r) s.circle(319, 150, r);
        s.setcolor(3);
        for (int r = 20; r >= 0; --r) s.circle(319, 150, r);
    }
    benchmark::DoNotOptimize(s.page(0).px.data());
}
BENCHMARK(BM_Burst);

void BM_Frame(benchmark::State& st) {
    Game g;
    for (auto _ : st) g.frame();
    benchmark::DoNotOptimize(g.s.page(0).px.data());
}
BENCHMARK(BM_Frame);

// The title card, once per run: the stroked font at size 8 (or its fallback).
void BM_TitleText(benchmark::State& st) {
    Screen s;
    s.settextstyle(1, 0, 8);
    s.settextjustify(1, 1);
    s.setcolor(4);
    for (auto _ : st) s.outtextxy(319, 66, "Whirlbeak");
    benchmark::DoNotOptimize(s.page(0).px.data());
}
BENCHMARK(BM_TitleText);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        // Handled before the library sees the arguments, as ReportUnrecognizedArguments() would
        // reject this option and end with 1. The 9 is the length of the prefix; text that is no
        // number gives 0 frames.
        if (a.starts_with("--frames=")) {
            const long n = std::strtol(argv[i] + 9, nullptr, 10);
            Game g;
            for (long f = 0; f < n; ++f) g.frame();
            // The corner must still have the sky's colour 3: the clouds stay right of column 4, so
            // nothing drawn in flight reaches it. Reading it also gives the drawing a visible
            // result.
            return g.s.page(0).at(0, 0) == 3 ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
