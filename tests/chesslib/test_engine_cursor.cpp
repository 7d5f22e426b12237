/*
 * Checks the engine cursor, which records an engine's moves and positions in a game and drives the
 * engine when the cursor is moved. Played moves are added to the game, or followed when already
 * there. A new position empties the game. Registered observers hear MoveAdded or CursorChanged.
 * The event logger tests pin the line written for each notification, prefixed with the clock of
 * the side to move.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chesslib/enginecursor.h"
#include "chesslib/eventlog.h"
#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "test_engine_fake.h"
#include "util/clock.h"

namespace {

// A parse failure fails the test, but the move is still returned.
CMove Basic(const char* sz)
{
    CMove mv{};
    EXPECT_EQ(ParseBasic(sz, mv), 0) << sz;
    return mv;
}

class CObserver : public CCursorObserver {
public:
    void MoveAdded(const CMove& mv) override { events.push_back("added " + MoveToText(mv, StyleBasic)); }
    void CursorChanged() override { events.push_back("changed"); }
    std::vector<std::string> events;
};

// Counts what reaches the engine while the cursor drives it.
class CMoveCounter : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnMoveMade(const CMove&) override { moves++; }
    void OnPositionSet() override { positions++; }
    int moves = 0;
    int positions = 0;
};

class EngineCursorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Attaching makes the cursor follow the engine's notifications from here on.
        cursor.Attach();
        cursor.AddObserver(&observer);
        cursor.AddObserver(&observer);   // once only
    }
    int MainLineLength()
    {
        int n = 0;
        // Counts nodes by first child only, that is, along the main line.
        for (CGameNode* p = cursor.game.Root; p; p = p->Child)
            n++;
        return n;
    }
    CChrono chrono;
    CTestEngine engine{&chrono};
    CEngineCursor cursor{&engine};
    CObserver observer;
};

TEST_F(EngineCursorTest, FollowsTheEnginesMovesAndPositions)
{
    engine.PlayMove(Basic("e2e4"));
    engine.PlayMove(Basic("e7e5"));
    EXPECT_EQ(observer.events, (std::vector<std::string>{"added e2e4", "added e7e5"}));
    EXPECT_EQ(MainLineLength(), 2);
    EXPECT_TRUE(cursor.cursor.pos.IsEqual(engine.position));

    CPosition pos;
    ASSERT_EQ(pos.SetFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0), 0);
    engine.SetPosition(pos);
    // A new position clears the game and restarts it from that position.
    EXPECT_EQ(cursor.game.Root, nullptr);
    EXPECT_TRUE(cursor.game.Start.IsEqual(pos));
    EXPECT_EQ(observer.events.back(), "changed");
}

TEST_F(EngineCursorTest, BackAndANewMoveMakeAVariation)
{
    engine.PlayMove(Basic("e2e4"));
    engine.PlayMove(Basic("e7e5"));
    cursor.Back();
    EXPECT_EQ(engine.position.Player, 1);
    EXPECT_TRUE(cursor.cursor.pos.IsEqual(engine.position));
    // Black is to move again after Back, so c7c5 goes in as a sibling of e7e5 rather than
    // replacing it.
    engine.PlayMove(Basic("c7c5"));
    ASSERT_NE(cursor.game.Root, nullptr);
    CGameNode* pReply = cursor.game.Root->Child;
    ASSERT_NE(pReply, nullptr);
    ASSERT_NE(pReply->Next, nullptr);
    EXPECT_TRUE(pReply->Next->Move.SameMove(Basic("c7c5")));

    // Going back and replaying a move already there follows it.
    cursor.Back();
    // e7e5 matches the existing reply, so no third sibling appears and the cursor stands on that
    // node.
    engine.PlayMove(Basic("e7e5"));
    EXPECT_EQ(pReply->Next->Next, nullptr);
    EXPECT_EQ(cursor.cursor.pLast, pReply);
}

TEST_F(EngineCursorTest, ForwardBackAndNewGameDriveTheEngine)
{
    engine.PlayMove(Basic("d2d4"));
    engine.PlayMove(Basic("d7d5"));
    CMoveCounter counter(&engine);
    counter.Attach();
    cursor.Back();
    cursor.Back();
    EXPECT_EQ(engine.position.MoveNumber, 1);
    EXPECT_EQ(engine.position.Player, 0);
    cursor.Back();   // at the start: only synchronises
    // Each of the three Backs resets the engine's position; only the first had a move to replay on
    // top of it.
    EXPECT_EQ(counter.positions, 3);
    EXPECT_EQ(counter.moves, 1);   // the first Back replayed d2d4

    observer.events.clear();
    cursor.Forward();
    cursor.Forward();
    cursor.Forward();   // at the end: nothing
    // The first two Forwards each report a change; the third, at the end of the line, reports
    // nothing.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed", "changed"}));
    EXPECT_EQ(engine.position.MoveNumber, 2);
    EXPECT_EQ(MainLineLength(), 2);   // the engine's replays did not add moves

    cursor.NewGame();
    EXPECT_EQ(cursor.game.Root, nullptr);
    CPosition start;
    start.Reset();
    // NewGame empties the game and sets the engine back to the start position.
    EXPECT_TRUE(engine.position.IsEqual(start));
    cursor.RemoveObserver(&observer);
    engine.PlayMove(Basic("e2e4"));
    // After removal the observer hears nothing more, so its last event is still the earlier one.
    EXPECT_EQ(observer.events.back(), "changed");
}

TEST(EventLogger, LineFormatOfEveryEvent)
{
    CChrono chrono;
    CTestEngine engine(&chrono);
    std::ostringstream out;
    CEventLogger log(&engine, &out);
    log.Attach();
    // Each line starts with the clock of the side to move. That is White's 1234 until e2e4,
    // Black's 77 after it, and White's again once the start position is set.
    engine.clocks.clock[0] = 1234;
    engine.clocks.clock[1] = 77;
    engine.SetGear(Active);
    engine.PlayMove(Basic("e2e4"));   // Black to move from here on
    engine.NotifyProposeMove(Basic("e7e5"));
    engine.NotifyProposeDraw(1);
    engine.NotifyResign();
    engine.NotifyDepth(7);
    engine.NotifyBug("odd");
    engine.NotifyCurrMove(Basic("e7e5"), 1, 20);   // writes nothing
    // General text is written as given, with no clock or event name.
    engine.NotifyGeneral("free text\n");
    engine.Poll();                                  // writes nothing
    CPosition pos;
    pos.Reset();
    engine.SetPosition(pos);
    EXPECT_EQ(out.str(),
              "1234 OnGearShift : Active\n"
              "77 OnMoveMade : e2e4\n"
              "77 OnProposeMove : e7e5\n"
              "77 OnProposeDraw : 1\n"
              "77 OnResign : \n"
              "77 InfoDepth : 7\n"
              "77 OnBug : odd\n"
              "free text\n"
              "1234 OnPositionSet : rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
}

TEST(EventLogger, PrincipalVariation)
{
    CChrono chrono;
    CTestEngine engine(&chrono);
    std::ostringstream out;
    CEventLogger log(&engine, &out);
    log.Attach();
    CGame pv;
    CGameCursor c(&pv);
    CMoveGenerator gen;
    CMove mv = Basic("e2e4");
    // The move must be found among the legal moves (0 means found) before it goes into the game.
    ASSERT_EQ(gen.FindMove(mv), 0);
    c.AddMove(mv);
    c.Forward();
    CMoveGenerator gen2(c.pos);
    CMove reply = Basic("e7e5");
    ASSERT_EQ(gen2.FindMove(reply), 0);
    c.AddMove(reply);
    engine.nodes = 4321;
    engine.NotifyPV(pv, -15);
    // The line carries the node count, the evaluation and the moves in standard notation; the
    // clock is 0 because White's was never set.
    EXPECT_EQ(out.str(), "0 InfoPV : nodes = 4321 eval = -15 1. e4 e5\n");
}

}  // namespace
