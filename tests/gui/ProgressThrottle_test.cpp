/*
 * Drives the redraw throttle with hand-made time points instead of a running clock, so the 16 ms
 * limit is checked to the millisecond and without sleeping.
 */
#include "gui/ProgressThrottle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ProgressThrottle, SkipsRedrawsWithinAFrameButNeverAStepsLastState)
{
    TProgressThrottle throttle(16ms);
    const auto t0 = TProgressThrottle::Clock::time_point(1s);
    EXPECT_TRUE(throttle.ShouldDraw("a", 1, 100, t0)) << "first state";
    EXPECT_FALSE(throttle.ShouldDraw("a", 2, 100, t0 + 1ms));
    EXPECT_FALSE(throttle.ShouldDraw("a", 3, 100, t0 + 15ms));
    // The frame is counted from the last draw at t0, not from the refused calls, and its end is
    // inclusive.
    EXPECT_TRUE(throttle.ShouldDraw("a", 4, 100, t0 + 16ms)) << "a frame later";
    EXPECT_TRUE(throttle.ShouldDraw("a", 100, 100, t0 + 17ms)) << "last record of the step";
    EXPECT_TRUE(throttle.ShouldDraw("b", 1, 5, t0 + 18ms)) << "a new step";
    EXPECT_FALSE(throttle.ShouldDraw("b", 2, 5, t0 + 19ms));
    EXPECT_TRUE(throttle.ShouldDraw("", -1, -1, t0 + 20ms)) << "the reset";
    EXPECT_TRUE(throttle.ShouldDraw("c", 0, 0, t0 + 21ms));
}

} // namespace
