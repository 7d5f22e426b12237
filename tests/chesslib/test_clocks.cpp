/*
 * Tests the two-sided game clock through a subclass whose move number and side to move are set by
 * hand. Elapsed time is faked by moving the chronometer's start back. Update charges the time
 * since the last lap to the side to move, in units of 10 ms as the checks show, and only while the
 * clocks run. TimeLeft, AvgTimeLimit and both resets read and change the same clock array and time
 * controls.
 */
#include <gtest/gtest.h>

#include "chesslib/clocks.h"
#include "util/clock.h"

namespace {

class CTestClocks : public CClocksPair {
public:
    explicit CTestClocks(CChrono* p) : CClocksPair(p) {}
    int GetMoveNumber() override { return moveNumber; }
    int GetSideToMove() override { return side; }
    int moveNumber = 1;
    int side = 0;
};

}  // namespace

TEST(ClocksPair, StartsStoppedAndStoppedClocksDoNotRun)
{
    CChrono chrono;
    CTestClocks clocks(&chrono);
    EXPECT_EQ(clocks.fStopped, 1);
    chrono.start = Now() - 3000;
    clocks.Update();
    EXPECT_EQ(clocks.clock[0], 0u);
    EXPECT_EQ(clocks.clock[1], 0u);
}

TEST(ClocksPair, UpdateChargesTheSideToMove)
{
    CChrono chrono;
    CTestClocks clocks(&chrono);
    clocks.SetStopped(0);
    chrono.start = Now() - 1000;
    clocks.Update();
    // About 1000 ms is charged as 100 units; the upper bound leaves room for a slow machine.
    EXPECT_GE(clocks.clock[0], 100u);
    EXPECT_LT(clocks.clock[0], 150u);
    EXPECT_EQ(clocks.clock[1], 0u);
    clocks.side = 1;
    chrono.start -= 2000;
    clocks.Update();
    EXPECT_GE(clocks.clock[1], 200u);
    EXPECT_LT(clocks.clock[0], 150u);
}

TEST(ClocksPair, StartingAfterAPauseChargesNothingForIt)
{
    CChrono chrono;
    CTestClocks clocks(&chrono);
    chrono.start = Now() - 5000;      // the last lap was taken 5 s ago
    clocks.SetStopped(0);
    clocks.Update();
    // Starting the clocks begins a new lap, so the 5 s before it is not charged.
    EXPECT_LT(clocks.clock[0], 50u);
    // Stopping drops the time since the last update as well.
    chrono.start -= 5000;
    clocks.SetStopped(1);
    clocks.Update();
    EXPECT_LT(clocks.clock[0], 50u);
}

TEST(ClocksPair, LapRemainderIsCarried)
{
    // Laps of 25 ms then 15 ms charge 2 and 2: the 5 ms left over from the
    // first is counted in the second. The chronometer's start is moved by
    // hand; a try whose milliseconds slipped too far is repeated.
    CChrono chrono;
    for (int attempt = 0; attempt < 100; attempt++) {
        CTestClocks clocks(&chrono);
        clocks.fStopped = 0;
        uint32_t before = Now();
        chrono.start = before - 25;
        clocks.Update();
        uint32_t first = clocks.clock[0];
        chrono.start -= 15;
        clocks.Update();
        uint32_t drift = Now() - before;
        // A slip of 5 ms or more could change the second charge, so that try is thrown away.
        if (drift >= 5)
            continue;
        EXPECT_EQ(first, 2u);
        EXPECT_EQ(clocks.clock[0], 4u);
        return;
    }
    GTEST_SKIP() << "the machine was too busy to time 5 ms";
}

TEST(ClocksPair, TimeLeftAndAverageLimitFollowTheSideToMove)
{
    CChrono chrono;
    CTestClocks clocks(&chrono);
    clocks.clock[0] = 6100;           // 61 s used at move 1 of 1 min + 1 s
    // The limit here is 6000 plus 100 for each move already made, so at move 1 it is 6000. Both
    // 6100 and 6000 leave 0, with no wrapped value for the overrun.
    EXPECT_EQ(clocks.TimeLeft(), 0u);
    clocks.clock[0] = 6000;
    EXPECT_EQ(clocks.TimeLeft(), 0u);
    clocks.side = 1;
    clocks.moveNumber = 3;
    clocks.clock[1] = 1000;
    // At move 3 the limit for Black has grown by two increments to 6200, of which 1000 is used.
    EXPECT_EQ(clocks.TimeLeft(), 6000u + 200 - 1000);
    clocks.tc[1].perMove = 0;
    clocks.clock[1] = 0;
    clocks.moveNumber = 1;
    EXPECT_EQ(clocks.AvgTimeLimit(), 193u);
    clocks.operatorTime = 200;
    // A reserved operator time of 200 brings the average limit from 193 down to 0.
    EXPECT_EQ(clocks.AvgTimeLimit(), 0u);
}

TEST(ClocksPair, ResetKeepsControlsAndResetAtControlClearsOneClock)
{
    CChrono chrono;
    CTestClocks clocks(&chrono);
    clocks.tc[0].moves = 40;
    clocks.tc[0].fResetClock = 1;
    clocks.operatorTime = 50;
    clocks.clock[0] = 1234;
    clocks.clock[1] = 99;
    clocks.moveNumber = 40;
    clocks.ResetAtControl();
    EXPECT_EQ(clocks.clock[0], 1234u);
    clocks.moveNumber = 41;
    // The 40-move control resets the clock, so passing into move 41 clears only the clock of the
    // side to move; at move 40 nothing changes.
    clocks.ResetAtControl();
    EXPECT_EQ(clocks.clock[0], 0u);
    EXPECT_EQ(clocks.clock[1], 99u);
    clocks.SetStopped(0);
    // Reset stops the clocks and zeroes both, but keeps the time controls and the operator time.
    clocks.Reset();
    EXPECT_EQ(clocks.fStopped, 1);
    EXPECT_EQ(clocks.clock[1], 0u);
    EXPECT_EQ(clocks.tc[0].moves, 40);
    EXPECT_EQ(clocks.operatorTime, 50u);
}
