/*
 * Drifts a cloud across the page by putting back the saved pixels, shifting x, saving the new box
 * and drawing again; the constructor makes the first save.
 */
#include "clouds/clouds.h"

#include "platform/dos/graphics.h"
#include "platform/dos/services.h"

clouds::clouds(std::int16_t sdir, std::int16_t srate, std::int16_t strack, std::int16_t sx) {
    track = strack;
    x = sx;
    dir = sdir;
    rate = srate;
    const std::int16_t y = static_cast<std::int16_t>(track * 20);
    ptr = static_cast<unsigned char*>(
        farmalloc(static_cast<std::uint32_t>(imagesize(x - 40, y - 15, x + 40, y + 15))));
    getimage(x - 40, y - 15, x + 40, y + 15, ptr);
    draw();
}

clouds::~clouds() {
    farfree(ptr);
}

void clouds::run() {
    const std::int16_t y = static_cast<std::int16_t>(track * 20);
    putimage(x - 40, y - 15, ptr, 0);
    if (dir == 1) x = static_cast<std::int16_t>(x - rate);
    if (dir == 3) x = static_cast<std::int16_t>(x + rate);
    // Wrapping 45 columns from either edge keeps the box, 40 columns each way, on the page. With
    // getmaxx() 639 and rate 3, a cloud going left from x = 46 reaches 43 and is set to 594.
    if (x < 45) x = static_cast<std::int16_t>(getmaxx() - 45);
    if (x > getmaxx() - 45) x = 45;
    getimage(x - 40, y - 15, x + 40, y + 15, ptr);
    draw();
}

void clouds::draw() {
    const std::int16_t y = static_cast<std::int16_t>(track * 20);
    setcolor(15);
    setfillstyle(1, 15);
    pieslice(x - 30, y, 0, 180, 10);
    pieslice(x - 10, y, 0, 180, 10);
    pieslice(x + 10, y, 0, 180, 10);
    pieslice(x + 30, y, 0, 180, 10);
    fillellipse(x - 20, y - 4, 10, 4);
    fillellipse(x, y - 5, 10, 5);
    fillellipse(x + 20, y - 4, 10, 4);
}
