/*
 * Tests CSearchEngine through listeners that turn its callbacks into text, so most checks compare
 * a list of recorded events. The fixture attaches a CRecorder to a fresh engine before each test,
 * then plays moves in basic notation, sets positions, shifts gears and runs the polling loop. Two
 * death tests check, each in its own child process, that a nested Loop and a second engine end the
 * program with a fatal report.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chesslib/notation.h"
#include "search/quarneng.h"
#include "util/clock.h"

namespace {

// Each callback adds one string to events; moves are recorded in SAN.
class CRecorder : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnMoveMade(const CMove& mv) override { events.push_back("move " + MoveToText(mv, StyleSAN)); }
    void OnPositionSet() override { events.push_back("position"); }
    void OnGearShift(int g) override { events.push_back(std::string("gear ") + GearName(g)); }
    void InfoGeneral(const char* sz) override { events.push_back(sz); }
    std::vector<std::string> events;
};

class SearchEngineTest : public testing::Test {
protected:
    void SetUp() override { rec.Attach(); }
    // ASSERT_EQ here returns only from Play, so a move that fails to parse is not played and the
    // test goes on.
    void Play(const char* szBasic)
    {
        CMove mv;
        ASSERT_EQ(ParseBasic(szBasic, mv), 0);
        engine.PlayMove(mv);
    }
    // Members are built in declaration order: chrono before the engine that takes its address, and
    // the engine before the recorder that listens to it.
    CChrono chrono;
    CSearchEngine engine{&chrono};
    CRecorder rec{&engine};
};

TEST_F(SearchEngineTest, NameAndStartingState)
{
    EXPECT_STREQ(engine.GetName(), "Quarn 0052");
    EXPECT_EQ(engine.GetGear(), Neutral);
    EXPECT_EQ(engine.resigneval, 0);
    EXPECT_EQ(engine.resignplies, 3);
    EXPECT_EQ(engine.tbdepth, 0);
    CPosition start;
    start.Reset();
    EXPECT_TRUE(engine.GetPosition().IsEqual(start));
}

TEST_F(SearchEngineTest, LegalMovesArePlayedAndIllegalOnesIgnored)
{
    engine.SetGear(Active);
    Play("e2e4");
    Play("e2e4");    // no pawn there any more
    Play("e7e5");
    Play("e1g1c");   // castling through pieces
    // Illegal moves leave no event; the first legal move shifts the gear from Active back to
    // Neutral before the move is reported.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"gear Active", "gear Neutral", "move e4", "move e5"}));
    EXPECT_EQ(engine.GetPosition().MoveNumber, 2);
    EXPECT_EQ(engine.GetPosition().Player, 0);
}

TEST_F(SearchEngineTest, InvalidPositionIsIgnored)
{
    CPosition pos;
    // Without a black king the position is refused silently: no event, and the engine keeps its
    // position.
    ASSERT_EQ(pos.SetFEN("8/8/8/8/8/8/8/K7 w - - 0 1", 0), 0);   // no black king
    engine.SetPosition(pos);
    EXPECT_TRUE(rec.events.empty());
    ASSERT_EQ(pos.SetFEN("4k3/8/8/8/8/8/8/4K3 b - - 0 40", 0), 0);
    engine.SetPosition(pos);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"position"}));
    EXPECT_TRUE(engine.GetPosition().IsEqual(pos));
}

TEST_F(SearchEngineTest, GearShiftsOnlyOnChange)
{
    // Setting Neutral while already Neutral, or Infinite twice, records nothing.
    engine.SetGear(Neutral);
    engine.SetGear(Infinite);
    engine.SetGear(Infinite);
    engine.SetGear(Ponder);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"gear Infinite", "gear Ponder"}));
}

TEST_F(SearchEngineTest, ClearMemoryReports)
{
    engine.ClearMemory();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"Hash table cleared\n"}));
}

TEST_F(SearchEngineTest, ClockIsResetWhereAControlStartsAfresh)
{
    // White: two moves, then a control that restarts the clock.
    engine.clocks.tc[0].moves = 2;
    engine.clocks.tc[0].CreateNext();
    engine.clocks.tc[0].next->fResetClock = 1;
    engine.clocks.clock[0] = 500;
    Play("e2e4");
    Play("e7e5");
    EXPECT_EQ(engine.clocks.clock[0], 500u);   // White's move 2: same control
    Play("g1f3");
    Play("b8c6");
    EXPECT_EQ(engine.clocks.clock[0], 0u);     // White's move 3 starts the new control
}

// Ends the loop from inside the normal event, as x at the console does.
class CStopper : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnNormal() override
    {
        if (++calls >= stopAt)
            pEngine->SetGear(Stopped);
    }
    int calls = 0;
    int stopAt = 3;
};

TEST_F(SearchEngineTest, LoopPollsUntilStopped)
{
    CStopper stopper(&engine);
    stopper.Attach();
    engine.Loop();
    EXPECT_EQ(stopper.calls, 3);
    EXPECT_EQ(engine.fInLoop, 0);
    // The loop may be run again afterwards (a script, then the console).
    stopper.stopAt = 4;
    // The gear is still Stopped from the first run, so it is set back before the loop runs again;
    // the count goes from 3 to 4.
    engine.SetGear(Neutral);
    engine.Loop();
    EXPECT_EQ(stopper.calls, 4);
}

// The fatal report goes to standard output; the death test reads stderr.
void ReportOnStderr()
{
    // Flushes stdout before fd 1 is pointed at stderr, so text already buffered is not written
    // after the switch.
    std::fflush(stdout);
    dup2(2, 1);
}

class CReenter : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    // Calling Loop from inside its own callback is the nesting that must be fatal.
    void OnNormal() override { pEngine->Loop(); }
};

TEST(SearchEngineDeathTest, LoopInsideTheLoopIsFatal)
{
    EXPECT_EXIT(
        {
            ReportOnStderr();
            CChrono chrono;
            CSearchEngine engine(&chrono);
            CReenter r(&engine);
            r.Attach();
            engine.Loop();
        },
        testing::ExitedWithCode(1), "Fatal error: fInLoop\nFile: search/quarneng\n");
}

TEST(SearchEngineDeathTest, SecondEngineIsFatal)
{
    EXPECT_EXIT(
        {
            ReportOnStderr();
            CChrono chrono;
            CSearchEngine first(&chrono);
            CSearchEngine second(&chrono);
        },
        testing::ExitedWithCode(1), "Fatal error: pquarn\nFile: search/quarneng\n");
}

}  // namespace
