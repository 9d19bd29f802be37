/*
 * Checks the 32-bit millisecond clock and its elapsed-time helper. MsElapsed must give Now minus
 * Start modulo 2^32, so an interval that crosses the wrap past 0xFFFFFFFF still comes out short
 * and correct. A Now just below Start reads as nearly 2^32 elapsed, never as a negative value.
 * MsClock is compared with steady_clock across a 30 ms sleep.
 */
#include "link/MsClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(MsClockTest, ElapsedHoldsAcrossAWrap) {
    const struct {
        uint32_t Start, Now, Elapsed;
    } cases[] = {
        {1000, 1500, 500},
        {0, 0, 0},
        {0xFFFFFFF0u, 0x00000010u, 0x20},
        {0xFFFFFFFFu, 0x00000000u, 1},
        {0xFFFFFE0Cu, 0x000001F4u, 1000},
        {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        EXPECT_EQ(MsElapsed(c.Start, c.Now), c.Elapsed);
    }
}

TEST(MsClockTest, TimeoutAcrossAWrapEndsAfterTheRightTime) {
    // A 500 ms time-out started 100 ms before the wrap is over 400 ms after it, not at once
    // and not never.
    const uint32_t start = 0xFFFFFFFFu - 99;
    // start is 0xFFFFFF9C. At 0xFFFFFFFF, 99 ms have passed; at 400 it is 100 + 400 = 500, still
    // not over; at 401 it is 501.
    EXPECT_FALSE(MsElapsed(start, 0xFFFFFFFFu) > 500);
    EXPECT_FALSE(MsElapsed(start, 399) > 500);
    EXPECT_FALSE(MsElapsed(start, 400) > 500);
    EXPECT_TRUE(MsElapsed(start, 401) > 500);
}

TEST(MsClockTest, FollowsTheMonotonicClockInMilliseconds) {
    const auto t0 = std::chrono::steady_clock::now();
    const uint32_t c0 = MsClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint32_t c1 = MsClock();
    const auto t1 = std::chrono::steady_clock::now();
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
    EXPECT_GE(MsElapsed(c0, c1), 30u);
    // c0 is taken after t0 and c1 before t1, so the clock's span cannot exceed the real one; the
    // +1 allows for millisecond rounding.
    EXPECT_LE(MsElapsed(c0, c1), static_cast<uint32_t>(real) + 1);
}

}  // namespace
