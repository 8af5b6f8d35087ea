// Gamepads as keystrokes: what each control types, the typematic repeat of a held direction on
// the run's clock, the full buffer, and the stick's dead zone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/input/gamepad_keys.h"
#include "platform/input/keybuffer.h"
#include "platform/input/typematic.h"

namespace {

using plat::KeyBuffer;
using plat::Keystroke;
using B = plat::PadKeys::Button;
using A = plat::PadKeys::Axis;

// One change of a controller at a time on the clock.
struct Step {
    // Milliseconds on the run's clock. run() takes the steps strictly in list order, so the times
    // must not decrease: a step listed after a later one would wait for that one.
    double t;
    // Decides which of the other fields count: press and release read button, axis reads ax and
    // value, and unplug reads only pad. The helpers below fill the rest with placeholders.
    enum Kind { press, release, axis, unplug } kind;
    B button = B::south;
    A ax = A::stick_x;
    int value = 0;
    int pad = 0;
};
Step press(double t, B b, int pad = 0) {
    return {t, Step::press, b, A::stick_x, 0, pad};
}
Step release(double t, B b, int pad = 0) {
    return {t, Step::release, b, A::stick_x, 0, pad};
}
Step axis(double t, A a, int value, int pad = 0) {
    return {t, Step::axis, B::south, a, value, pad};
}
Step unplug(double t, int pad = 0) {
    return {t, Step::unplug, B::south, A::stick_x, 0, pad};
}

// A keystroke typed, at the clock's time: "L@1000" (arrows by letter), else "13@0" or "F1@0".
using Typed = std::vector<std::string>;

// Shortens a keystroke for the expected lists. A negative scan marks a plain character, shown by
// its code, so 13 gives "13". Otherwise the scan code picks the name, and one not listed shows as
// "ext" with its number, so an unexpected key is readable in a failure.
std::string name(Keystroke k) {
    if (k.scan < 0) return std::to_string(k.code);
    switch (k.scan) {
        case 72:
            return "U";
        case 80:
            return "D";
        case 75:
            return "L";
        case 77:
            return "R";
        case 59:
            return "F1";
        default:
            return "ext" + std::to_string(k.scan);
    }
}

// Runs the steps on a clock that ticks each millisecond up to until_ms, as a backend that
// looks at the controllers that often would.
Typed run(const std::vector<Step>& steps, double until_ms) {
    Typed typed;
    // Declared outside the loop because the callback captures it by reference to stamp each
    // keystroke. A new variable in the for statement would shadow it and leave every stamp at 0.
    double now = 0;
    plat::PadKeys pads([&](Keystroke k) {
        typed.push_back(name(k) + "@" + std::to_string(static_cast<long>(std::floor(now))));
    });
    std::size_t next = 0;
    for (now = 0; now <= until_ms; now += 1) {
        // Repeats come before the changes of the same tick, so a direction let go exactly when a
        // repeat falls due still types that repeat.
        pads.due(now);
        // Applies all steps that have come due, in list order, so two steps with the same time are
        // both handled in one tick. Steps later than until_ms are never applied.
        for (; next < steps.size() && steps[next].t <= now; ++next) {
            const Step& s = steps[next];
            switch (s.kind) {
                case Step::press:
                case Step::release:
                    pads.button(now, s.pad, s.button, s.kind == Step::press);
                    break;
                case Step::axis:
                    pads.axis(now, s.pad, s.ax, s.value);
                    break;
                case Step::unplug:
                    pads.removed(now, s.pad);
                    break;
            }
        }
    }
    return typed;
}

// A direction held from `from`: its keystroke then, and its repeats up to `to`.
Typed held(const std::string& key, double from, double to) {
    Typed t{key + "@" + std::to_string(static_cast<long>(from))};
    // The first repeat comes 500 ms after the press and the others about 91.74 ms apart. They
    // mostly fall between ticks, and run() sees them on the next whole one, hence the rounding up:
    // from 0 they are 500, 591.74 and 683.49, stamped 500, 592 and 684.
    for (double r = from + 500; r <= to; r += 1000.0 / 10.9)
        t.push_back(key + "@" + std::to_string(static_cast<long>(std::ceil(r))));
    return t;
}
// Joins two expected lists in time order, for cases where one direction takes over from another.
Typed operator+(Typed a, const Typed& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A named list of steps, how long the clock runs, and the keystrokes expected. The clock usually
// runs well past the last step, so repeats that fail to stop show up as extra entries.
struct Case {
    const char* what;
    std::vector<Step> steps;
    double until;
    Typed want;
};

TEST(PadKeys, TypesAsTheKeyboardWould) {
    // The numbers mark the limits. The stick counts as pushed at 16384 but not at 16383, and once
    // pushed it stays so at 10923 and is let go at 10922. With two controllers on one direction,
    // the repeat counts from the first press at 0, not from the second at 100, and a button typed
    // in between does not disturb it.
    const Case cases[] = {
        {"buttons type once per press, held or not",
         {press(0, B::south), release(100, B::south), press(200, B::start), press(300, B::back),
          press(400, B::east), press(500, B::guide), press(600, B::left_shoulder),
          release(2000, B::start)},
         3000,
         {"13@0", "F1@200", "27@300", "32@400", "32@500", "32@600"}},
        {"a state given again types nothing",
         {press(0, B::west), press(10, B::west), press(20, B::dpad_up), press(30, B::dpad_up),
          release(40, B::dpad_up), release(50, B::dpad_up)},
         600,
         {"32@0", "U@20"}},
        {"a tap shorter than the delay is one keystroke",
         {press(100, B::dpad_left), release(599, B::dpad_left)},
         2000,
         {"L@100"}},
        {"a held direction repeats at 10.9 a second after 500 ms, until let go",
         {press(1000, B::dpad_right), release(2000, B::dpad_right)},
         4000,
         held("R", 1000, 2000)},
        {"of two directions the one pressed last repeats; letting it go stops all",
         {press(0, B::dpad_left), press(700, B::dpad_up), release(1400, B::dpad_up),
          release(3000, B::dpad_left)},
         4000,
         held("L", 0, 699) + held("U", 700, 1400)},
        {"letting go of the earlier one leaves the last one repeating",
         {press(0, B::dpad_left), press(100, B::dpad_down), release(300, B::dpad_left),
          release(1000, B::dpad_down)},
         2000,
         Typed{"L@0"} + held("D", 100, 1000)},
        {"d-pad and stick on one direction: one key, repeating until both let go",
         {press(0, B::dpad_up), axis(200, A::stick_y, -32768), release(300, B::dpad_up),
          axis(900, A::stick_y, 0)},
         2000,
         held("U", 0, 900)},
        {"two controllers hold one direction together",
         {press(0, B::dpad_right, 1), press(100, B::dpad_right, 2), release(200, B::dpad_right, 1),
          press(300, B::south, 2), release(800, B::dpad_right, 2)},
         2000,
         {"R@0", "13@300", "R@500", "R@592", "R@684", "R@776"}},
        {"unplugged while held: the repeats stop",
         {press(0, B::dpad_down), axis(0, A::stick_x, 30000), unplug(800)},
         2000,
         {"D@0", "R@0", "R@500", "R@592", "R@684", "R@776"}},
        {"the stick: pushed from half its travel, let go within a third, a flip at once",
         {axis(0, A::stick_x, 16383), axis(100, A::stick_x, 16384), axis(200, A::stick_x, 10923),
          axis(300, A::stick_x, 10922), axis(400, A::stick_x, -16384), axis(450, A::stick_x, 32767),
          axis(480, A::stick_x, 0), axis(500, A::stick_y, 20000), axis(520, A::stick_y, -20000),
          axis(540, A::stick_y, -12000), axis(560, A::stick_y, 0)},
         1200,
         {"R@100", "L@400", "R@450", "D@500", "U@520"}},
        {"triggers pulled halfway are buttons",
         {axis(0, A::left_trigger, 16000), axis(10, A::left_trigger, 20000),
          axis(20, A::left_trigger, 12000), axis(30, A::left_trigger, 32767),
          axis(40, A::left_trigger, 0), axis(50, A::right_trigger, 32767),
          axis(60, A::left_trigger, 16384)},
         500,
         {"32@10", "32@50", "32@60"}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.steps, c.until), c.want) << c.what;
}

TEST(PadKeys, RepeatsThatFellDueWhileNobodyLookedComeAtOnce) {
    // A backend busy for a second still types each repeat of that second, in order.
    int typed = 0;
    plat::PadKeys pads([&](Keystroke k) {
        EXPECT_EQ(k.scan, 75);
        ++typed;
    });
    pads.button(0, 0, B::dpad_left, true);
    EXPECT_EQ(pads.next_due(), 500.0);
    // One late call covers the whole second. Repeats fall at 500 + k * 91.74, and k from 0 to 5
    // gives 500 to 958.7, which is six. The next, at 1050.5, is not due yet.
    pads.due(1000);
    EXPECT_EQ(typed, 1 + 6);  // at 0, then 500, 591.7, ... 958.7
    EXPECT_NEAR(pads.next_due(), 500 + 6 * 1000.0 / 10.9, 1e-9);
    pads.button(1000, 0, B::dpad_left, false);
    // With no direction held there is nothing to wait for, which is reported as infinity, so a
    // caller taking the earliest of several times needs no special case.
    EXPECT_EQ(pads.next_due(), std::numeric_limits<double>::infinity());
    pads.due(5000);
    EXPECT_EQ(typed, 7);
}

TEST(PadKeys, RepeatsIntoAFullBufferAreLost) {
    KeyBuffer kb;
    int offered = 0;
    plat::PadKeys pads([&](Keystroke k) {
        ++offered;
        kb.push(k);
    });
    // Two seconds held with nobody reading: 1 + 17 keystrokes offered, the buffer keeps 15.
    pads.button(0, 0, B::dpad_up, true);
    // From 500 to 2000 there is room for 1500 / 91.74 = 16.35 intervals, so 17 repeats fall due,
    // and the press makes 18. The buffer takes the first 15 and refuses 3.
    pads.due(2000);
    EXPECT_EQ(offered, 18);
    EXPECT_EQ(kb.size(), 15);
    EXPECT_EQ(kb.accepted(), 15u);
    // A keystroke read makes room for the next repeat only.
    EXPECT_EQ(kb.pop_code(), 0);
    // An arrow is read as two codes, 0 and then 72. Only both reads together remove the keystroke
    // and free one place.
    EXPECT_EQ(kb.pop_code(), 72);
    // The repeats due by now are those at 2059.6 and 2151.4. The first takes the free place and
    // the second is lost, so accepted grows from 15 to 16.
    pads.due(2200);  // two more repeats: one fits
    EXPECT_EQ(kb.size(), 15);
    EXPECT_EQ(kb.accepted(), 16u);
    pads.button(2200, 0, B::dpad_up, false);
    while (!kb.empty()) kb.pop_code();
    // The release came before the buffer was emptied, so a repeat still running would have nearly
    // seven seconds to type into an empty buffer.
    pads.due(9000);
    EXPECT_TRUE(kb.empty()) << "a direction let go types nothing more";
}

// A key held for a while and let go, with the game reading one code every 100 ms as it does
// in flight (an arrow is two codes): the repeats fill no buffer, so the last code is read at
// most two passes after the release, and the key moved all the while it was held.
TEST(Typematic, AHeldKeyStopsWithinTwoPassesOfItsRelease) {
    for (const double hold : {300.0, 1000.0, 2000.0, 5000.0}) {
        for (const bool pad : {false, true}) {
            KeyBuffer kb;
            auto push = [&](Keystroke k) { kb.push(k); };
            plat::Typematic keys(push, &kb);
            plat::PadKeys pads(push, &kb);
            if (pad)
                pads.button(0, 0, B::dpad_left, true);
            else
                keys.press(0, 7, Keystroke::extended(75));
            double last_read = -1;
            int read = 0;
            for (double now = 0; now <= hold + 3000; now += 1) {
                if (now == hold) {
                    if (pad)
                        pads.button(now, 0, B::dpad_left, false);
                    else
                        keys.release(now, 7);
                }
                keys.due(now);
                pads.due(now);
                if (static_cast<long>(now) % 100 == 50 && !kb.empty()) {
                    kb.pop_code();
                    ++read;
                    last_read = now;
                }
            }
            SCOPED_TRACE(std::string(pad ? "d-pad " : "key ") + std::to_string(hold));
            EXPECT_LE(last_read - hold, 200.0);
            // One keystroke at once, then a repeat each time the game has taken the last.
            const int strokes = read / 2;
            EXPECT_GE(strokes, hold < 500 ? 1 : static_cast<int>(hold / 300));
        }
    }
}

TEST(Typematic, TheKeyPressedLastRepeatsAndOnlyItsReleaseStopsIt) {
    std::string typed;
    plat::Typematic keys([&](Keystroke k) { typed += static_cast<char>(k.code); });
    keys.press(0, 1, Keystroke::ch('a'));
    keys.press(100, 2, Keystroke::ch('b'));
    keys.release(200, 1);  // not the one repeating
    keys.due(650);
    EXPECT_EQ(typed, "abb");
    keys.release(650, 2);
    keys.due(5000);
    EXPECT_EQ(typed, "abb");
    EXPECT_EQ(keys.next_due(), std::numeric_limits<double>::infinity());
}

}  // namespace
