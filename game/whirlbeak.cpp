/*
 * Sets up the screen, shows the title and runs the game one frame at a time until ESC. The
 * constructor draws the help on page 1 once and leaves page 0 for play. Each frame takes a
 * snapshot of the helicopter, handles at most one key by it, then lets the clouds and the
 * helicopter run. Arrow keys steer the helicopter until it is grounded, and from then on the
 * pilot.
 */
#include "game/whirlbeak.h"

#include <cstdint>

#include "chopper/chopper.h"
#include "clouds/clouds.h"
#include "guy/guy.h"
#include "platform/dos/graphics.h"
#include "platform/dos/services.h"

namespace {

// With getmaxy() = 199 the sky covers rows 0 to 149 and the ground rows 148 to 199. They overlap
// by two rows, so the ground must come second.
void draw_sky_and_ground() {
    setfillstyle(1, 3);
    bar(0, 0, getmaxx(), static_cast<std::int16_t>(0.75f * static_cast<float>(getmaxy())));
    setfillstyle(1, 2);
    bar(0, static_cast<std::int16_t>(0.75f * static_cast<float>(getmaxy()) - 1.0f), getmaxx(),
        getmaxy());
}

}  // namespace

whirlbeak::whirlbeak() {
    std::int16_t gdriver = 9;  // VGA
    std::int16_t gmode = 0;    // 640 x 200, 16 colours, two pages
    initgraph(&gdriver, &gmode, "");

    union REGS regs;
    regs.h.ah = 0x00;  // set video mode
    regs.h.al = 0x13;
    int86(0x10, &regs, &regs);

    setvisualpage(0);
    setactivepage(0);
    draw_sky_and_ground();

    settextstyle(1, 0, 8);
    settextjustify(1, 1);
    setcolor(4);
    outtextxy(getmaxx() / 2, getmaxy() / 3, "Whirlbeak");
    getch();

    // Paints over the title on page 0 once a key was pressed.
    draw_sky_and_ground();

    setactivepage(1);
    settextstyle(0, 0, 1);
    settextjustify(0, 2);
    setcolor(4);
    outtextxy(50, 50, "[e]     Eject");
    outtextxy(50, 70, "[d]     Enter/Exit");
    outtextxy(50, 90, "[ENTER] Drop bomb");
    outtextxy(50, 110, "[ESC]   Quit");
    setactivepage(0);

    // With getmaxx() = 639, q is 159 and the clouds start at x = 89, 248, 407 and 566.
    const std::int16_t q = static_cast<std::int16_t>(getmaxx() / 4);
    c1 = new clouds(1, 1, 1, static_cast<std::int16_t>(q - 70));
    c2 = new clouds(3, 2, 2, static_cast<std::int16_t>(2 * q - 70));
    c3 = new clouds(1, 2, 3, static_cast<std::int16_t>(3 * q - 70));
    c4 = new clouds(3, 1, 4, static_cast<std::int16_t>(4 * q - 70));
    chopp = new chopper(static_cast<std::int16_t>(getmaxx() / 2),
                        static_cast<std::int16_t>(getmaxy() / 2));
    // Null until the helicopter is grounded; run() then creates the pilot.
    yourguy = nullptr;
}

void whirlbeak::run() {
    s_chopper cdata{};
    signed char ch = 64;  // the idle code
    while (ch != 27) {
        chopp->status(&cdata);
        // Comes before the key is handled, so that yourguy is set whenever the snapshot says
        // grounded and the arrow keys reach for it.
        if (cdata.grounded != 0 && yourguy == nullptr) yourguy = new guy(cdata.x, cdata.y);
        // kbhit() keeps getch() from stopping the animation. Without a new key ch keeps its value,
        // which is why each handled key sets it back to 64.
        if (kbhit()) ch = static_cast<signed char>(getch());
        switch (ch) {
            case 13:
                if (cdata.bomb == 0 && cdata.grounded == 0) chopp->dropBomb();
                ch = 64;
                break;
            case 59:
                setvisualpage(1);
                // The game stands still while the help shows. The key that closes it is dropped,
                // so ESC here does not quit.
                getch();
                setvisualpage(0);
                ch = 64;
                break;
            case 72:
            case 75:
            case 77:
            case 80: {
                const std::int16_t mdir = ch == 72 ? 4 : ch == 75 ? 1 : ch == 77 ? 3 : 5;
                if (cdata.grounded == 0)
                    chopp->move(mdir);
                else
                    yourguy->move(mdir);
                ch = 64;
                break;
            }
            default:
                break;
        }
        c1->run();
        c2->run();
        c3->run();
        c4->run();
        chopp->run();
        delay(20);
    }
    // A speaker tone lasts until it is stopped, so one begun in the last frame would sound on.
    nosound();
}

whirlbeak::~whirlbeak() {
    closegraph();
    delete c1;
    delete c2;
    delete c3;
    delete c4;
    delete chopp;
    delete yourguy;
}
