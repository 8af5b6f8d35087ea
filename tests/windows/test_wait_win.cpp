// The window's wait the Windows way (window_wait_win.cpp), run under wine: a time of less than a
// millisecond is slept, not given back at once (Sleep(0) would turn the wait into a loop of
// message pumps); a message for the thread ends any wait; and a wait with no deadline ends after
// the longest single sleep. Only lower bounds on the time, and one generous upper one.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <limits>

#include "platform/backends/window/window_wait.h"

namespace {

using plat::window::wait_event;
using plat::window::Woke;

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The clock and the timer may disagree by a few microseconds.
constexpr double kSlackMs = 0.05;

TEST(WindowWait, SleepsTheWholeTimeFractionsIncludedWhenNothingComes) {
    for (double left : {0.2, 0.9, 1.5, 12.0}) {
        SDL_Event ev;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(wait_event(left, ev), Woke::quiet) << left << " ms";
        EXPECT_GE(ms_since(t0), left - kSlackMs) << left << " ms";
    }
}

TEST(WindowWait, AMessageEndsTheWaitAndStaysForThePump) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 7, 0));
    SDL_Event ev;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_event(std::numeric_limits<double>::infinity(), ev), Woke::maybe);
    EXPECT_LT(ms_since(t0), 50.0);  // well before the longest sleep
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(WindowWait, NoDeadlineEndsAfterTheLongestSleep) {
    SDL_Event ev;
    EXPECT_EQ(wait_event(std::numeric_limits<double>::infinity(), ev), Woke::quiet);
}

}  // namespace
