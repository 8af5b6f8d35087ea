#include "guy/guy.h"

#include "platform/dos/graphics.h"
#include "platform/dos/services.h"

// The pilot's box is the 11 x 11 square from (x - 5, y + 5) to (x + 5, y + 15): it holds the
// whole figure, so that each step takes the figure away from its old place.

guy::guy(std::int16_t origx, std::int16_t origy) {
    x = origx;
    y = origy;
    dir = 2;
    ptr = static_cast<unsigned char*>(
        farmalloc(static_cast<std::uint32_t>(imagesize(x - 5, y + 5, x + 5, y + 15))));
    getimage(x - 5, y + 5, x + 5, y + 15, ptr);
    draw();
}

guy::~guy() {
    farfree(ptr);
}

void guy::move(std::int16_t mdir) {
    std::int16_t facing;
    switch (mdir) {
        case 4:
            if (!(static_cast<float>(y) > 0.75f * static_cast<float>(getmaxy()) - 2.0f)) return;
            facing = 2;
            break;
        case 5:
            if (!(y < getmaxy() - 20)) return;
            facing = 2;
            break;
        case 1:
            if (!(x > 30)) return;
            facing = 1;
            break;
        case 3:
            if (!(x < getmaxx() - 30)) return;
            facing = 3;
            break;
        default:
            return;
    }
    dir = facing;
    putimage(x - 5, y + 5, ptr, 0);
    switch (mdir) {
        case 4:
            y = static_cast<std::int16_t>(y - 2);
            break;
        case 5:
            y = static_cast<std::int16_t>(y + 2);
            break;
        case 1:
            x = static_cast<std::int16_t>(x - 6);
            break;
        case 3:
            x = static_cast<std::int16_t>(x + 6);
            break;
    }
    getimage(x - 5, y + 5, x + 5, y + 15, ptr);
    draw();
}

void guy::run() {}

void guy::status(s_guy* data) {
    data->x = x;
    data->y = y;
}

void guy::draw() {
    // End points of the four strokes from the hip, per facing: legs down, arms up.
    static const std::int16_t strokes[3][4][2] = {
        {{-3, 15}, {1, 14}, {-3, 11}, {-1, 10}},  // 1 left
        {{-3, 15}, {3, 15}, {-3, 11}, {3, 11}},   // 2 front
        {{3, 15}, {-1, 14}, {3, 11}, {1, 10}},    // 3 right
    };
    if (dir != 1 && dir != 2 && dir != 3) return;
    setfillstyle(1, 15);
    setcolor(0);
    fillellipse(x, y + 8, 3, 2);
    line(x, y + 10, x, y + 13);
    for (const auto& end : strokes[dir - 1]) line(x, y + 13, x + end[0], y + end[1]);
}
