/*
 * Flies a helicopter by drawing straight onto the page: it puts back the pixels saved under its
 * box, changes position, saves the new ones and draws again. The constructor makes the first save,
 * which move() relies on. run() advances rotor, engine tones and a falling bomb by one step, and
 * its pauses hold up the caller, so height sets the pace. dropBomb() only sets a bomb up; run()
 * makes it fall.
 */
#include "chopper/chopper.h"

#include "platform/dos/graphics.h"
#include "platform/dos/services.h"

namespace {

// The flight floor: ten rows above the ground line, in single precision.
float flight_floor() {
    // With 200 rows getmaxy() is 199 and the floor 139.25, so y = 139 still counts as flying.
    return 0.75f * static_cast<float>(getmaxy()) - 10.0f;
}

}  // namespace

chopper::chopper(std::int16_t origx, std::int16_t origy) : bptr(nullptr), bx(0), by(0) {
    c = 0;
    i = 75;
    x = origx;
    y = origy;
    grounded = 0;
    bomb = 0;
    dir = 2;
    ptr = static_cast<unsigned char*>(
        farmalloc(static_cast<std::uint32_t>(imagesize(x - 20, y - 15, x + 20, y + 15))));
    getimage(x - 20, y - 15, x + 20, y + 15, ptr);
    draw();
}

chopper::~chopper() {
    farfree(ptr);
    // The bomb's buffer is kept from the first drop and reused by every later one.
    farfree(bptr);
}

// The first switch refuses a step before dir or the page is touched; the second changes the
// position between erasing and saving. Once grounded is set, no step passes.
void chopper::move(std::int16_t mdir) {
    std::int16_t facing;
    switch (mdir) {
        case 1:
            if (!(grounded == 0 && x > 30)) return;
            facing = 1;
            break;
        case 3:
            // Tested before the step: with getmaxx() 639, x = 608 still moves to 618, and the box
            // ends at 638, on the page.
            if (!(grounded == 0 && x < getmaxx() - 30)) return;
            facing = 3;
            break;
        case 4:
            if (!(y > 15 && grounded == 0)) return;
            facing = 2;
            break;
        case 5:
            if (!(static_cast<float>(y) < flight_floor() && grounded == 0)) return;
            facing = 2;
            break;
        default:
            return;
    }
    dir = facing;
    putimage(x - 20, y - 15, ptr, 0);
    switch (mdir) {
        case 1:
            x = static_cast<std::int16_t>(x - 10);
            break;
        case 3:
            x = static_cast<std::int16_t>(x + 10);
            break;
        case 4:
            y = static_cast<std::int16_t>(y - 4);
            break;
        case 5:
            y = static_cast<std::int16_t>(y + 4);
            break;
    }
    getimage(x - 20, y - 15, x + 20, y + 15, ptr);
    // Steps of 4 from y = 99 reach 139, which allows one more, so touchdown comes at 143.
    if (mdir == 5 && static_cast<float>(y) >= flight_floor()) dir = 1;  // touchdown
    draw();
}

void chopper::run() {
    // Rotor and engine.
    if (grounded == 0) {
        switch (c) {
            case 0:
                setcolor(15);
                line(x - 10, y - 5, x, y - 5);
                setcolor(7);
                line(x, y - 5, x + 10, y - 5);
                c = 1;
                break;
            case 1:
                setcolor(8);
                line(x - 10, y - 5, x + 10, y - 5);
                c = 2;
                break;
            case 2:
                setcolor(7);
                line(x - 10, y - 5, x, y - 5);
                setcolor(15);
                line(x, y - 5, x + 10, y - 5);
                c = 0;
                break;
        }
        if (static_cast<float>(y) < flight_floor()) {
            // Zero skips the wind-down below; the first run at the floor turns it into 75. At y =
            // 99 the pauses are 29 and 57 ms, and they lengthen lower down.
            i = 0;
            sound(40);
            delay(static_cast<unsigned>(y / 4 + 5));
            sound(20);
            delay(static_cast<unsigned>(y / 2 + 8));
        } else if (i == 0) {
            i = 75;
        }
        // i is both counter and pause length: a pass takes about 2 * i ms, so the beat slows from
        // about 150 to 800 ms over the 326 passes from 75 to 400.
        if (i != 0) {
            sound(40);
            delay(static_cast<unsigned>(i / 2));
            nosound();
            sound(20);
            delay(static_cast<unsigned>(i / 2));
            nosound();
            delay(static_cast<unsigned>(i));
            // The engine stalls once it has wound down completely: the helicopter is then
            // grounded for good, its pilot climbs out and the rotor and engine fall silent.
            // Until then the up arrow lifts off from the floor at any time.
            if (i == 400) grounded = 1;
            i = static_cast<std::int16_t>(i + 1);
        }
        if (i > 400) i = 400;
        nosound();
    }

    // Bomb.
    if (bomb == 0) return;
    // A bomb dropped from y = 99 starts at 107 and falls one row per run, even with the helicopter
    // grounded, until 150 passes 149.25.
    putimage(bx - 5, by - 5, bptr, 0);
    by = static_cast<std::int16_t>(by + 1);
    getimage(bx - 5, by - 5, bx + 5, by + 5, bptr);
    drawBomb();
    if (static_cast<float>(by) < 0.75f * static_cast<float>(getmaxy())) return;
    bomb = 0;
    setcolor(4);
    // The blast plays out inside this call: 21 circles out and 21 back at 10 ms each, 420 ms in
    // all.
    for (std::int16_t r = 0; r <= 20; ++r) {
        circle(bx, by, r);
        delay(10);
    }
    setcolor(3);
    for (std::int16_t r = 20; r >= 0; --r) {
        circle(bx, by, r);
        delay(10);
    }
}

void chopper::status(s_chopper* data) {
    data->x = x;
    data->y = y;
    data->grounded = grounded;
    data->bomb = bomb;
}

void chopper::drawBomb() {
    setcolor(8);
    setfillstyle(1, 7);
    fillellipse(bx, by, 2, 2);
    line(bx - 2, by - 3, bx + 2, by - 3);
}

// Call it only with no bomb falling, since the single buffer and position are overwritten. Nothing
// is drawn here; the first run() does that.
void chopper::dropBomb() {
    bx = x;
    by = static_cast<std::int16_t>(y + 8);
    bomb = 1;
    if (bptr == nullptr)
        bptr = static_cast<unsigned char*>(
            farmalloc(static_cast<std::uint32_t>(imagesize(bx - 5, by - 5, bx + 5, by + 5))));
    getimage(bx - 5, by - 5, bx + 5, by + 5, bptr);
}

// Shapes must stay within the box move() saves, 20 columns and 15 rows either way, or they leave a
// trail; the tail already reaches column 20.
void chopper::draw() {
    if (dir != 1 && dir != 2 && dir != 3) return;
    // Body.
    setcolor(7);
    setfillstyle(1, 7);
    fillellipse(x, y, 8, 3);
    if (dir == 2) {
        setcolor(0);
        setfillstyle(1, 0);
        fillellipse(x, y - 2, 6, 1);
        setcolor(15);
        line(x - 10, y - 5, x + 10, y - 5);
        putpixel(x, y - 4, 8);
        setcolor(0);
        line(x - 4, y + 4, x - 4, y + 4);
        line(x + 4, y + 4, x + 4, y + 4);
        return;
    }
    // A side view: the cockpit window at the front end, the tail boom and fin at the back.
    setcolor(0);
    if (dir == 1) {
        line(x - 8, y - 1, x - 1, y - 1);
        line(x - 7, y - 2, x - 1, y - 2);
        line(x - 5, y - 3, x - 1, y - 3);
    } else {
        line(x + 7, y - 1, x + 1, y - 1);
        line(x + 6, y - 2, x + 1, y - 2);
        line(x + 4, y - 3, x + 1, y - 3);
    }
    setcolor(7);
    // This i is local and hides the engine's counter, which drawing leaves alone.
    for (std::int16_t i = static_cast<std::int16_t>(y - 1); i <= y + 1; ++i) {
        if (dir == 1)
            line(x + 8, i, x + 20, i);
        else
            line(x - 8, i, x - 20, i);
    }
    setcolor(15);
    line(x - 10, y - 5, x + 10, y - 5);
    putpixel(x, y - 4, 8);
    setfillstyle(1, 7);
    setcolor(7);
    if (dir == 1)
        bar(x + 17, y + 1, x + 20, y - 4);
    else
        bar(x - 17, y + 1, x - 20, y - 4);
    setcolor(0);
    if (dir == 1)
        line(x - 6, y + 4, x + 10, y + 4);
    else
        line(x + 6, y + 4, x - 10, y + 4);
}
