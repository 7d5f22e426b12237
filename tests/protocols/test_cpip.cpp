/*
 * Unit tests of the CPIP listener: the time control built by go, what stop and ponder end, moves
 * that arrive while pondering, promotion letters, refusal of broken positions, and the logging of
 * every line. Chain renders a linked list of time controls as one string, so whole chains compare
 * in one check.
 */
#include "frontend_fixture.h"
#include "protocols/cpip.h"

namespace {

using CPIPTest = CFrontEndTest<CCPIPListener>;

// Keeps the engine's general messages.
class CGeneralLog : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    // Keeps InfoGeneral text, which shows that each received line is logged.
    void InfoGeneral(const char* sz) override { text += sz; }
    std::string text;
};

std::string Chain(const CTimeControl& tc)
{
    std::ostringstream s;
    // Walks the next pointers and prints moves, fResetClock, total and perMove for each control.
    for (const CTimeControl* p = &tc; p; p = p->next.get())
        s << "[" << p->moves << " " << p->fResetClock << " " << p->total << " " << p->perMove << "]";
    return s.str();
}

TEST_F(CPIPTest, GoBuildsTheTimeControlFromTheMovesPlayed)
{
    engine.clocks.clock[0] = 555;
    EXPECT_EQ(Lines("go 40 300000 0\n"), "");
    EXPECT_EQ(engine.gear, Active);
    EXPECT_EQ(engine.clocks.fStopped, 0);
    // The go times appear divided by ten (300000 gives 30000); both sides get the same control and
    // clock[0] is reset.
    EXPECT_EQ(Chain(engine.clocks.tc[0]), "[40 0 30000 0]");
    EXPECT_EQ(Chain(engine.clocks.tc[1]), "[40 0 30000 0]");
    EXPECT_EQ(engine.clocks.clock[0], 0u);

    // On move 21 the twenty moves played form a first control that resets
    // the clock after it.
    SetFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 21");
    engine.gear = Neutral;
    Lines("go 40 300000 5000\n");
    // At move 21 the twenty moves already played form a first control of 20 that resets the clock;
    // 5000 per move becomes 500.
    EXPECT_EQ(Chain(engine.clocks.tc[0]), "[20 1 0 0][40 0 30000 500]");
    EXPECT_EQ(engine.clocks.tc[1].TimeLimit(21), 30000u);

    struct {
        const char* szLine;
        const char* szChain;
    } tCases[] = {
        {"go 5", "[20 1 0 0][5 0 1 0]"},
        {"go 5 9 9", "[20 1 0 0][5 0 1 0]"},
        {"go -3 20000 -40", "[20 1 0 0][0 0 2000 0]"},
        {"go 1 99999999999999 99999999999999", "[20 1 0 0][1 0 214748364 214748364]"},
        {"go 1 x 100", "[20 1 0 0][1 0 1 10]"},
    };
    // "go 5" without times gives total 1; 9 divided by ten still gives a total of 1 and a per-move
    // time of 0; negatives become 0; huge values stop at 214748364 (2147483647 divided by ten); a
    // non-number total gives 1. Each case leaves the gear Active.
    for (const auto& c : tCases) {
        engine.gear = Neutral;
        EXPECT_EQ(Lines(std::string(c.szLine) + "\n"), "");
        EXPECT_EQ(Chain(engine.clocks.tc[0]), c.szChain) << c.szLine;
        EXPECT_EQ(engine.gear, Active) << c.szLine;
    }
}

TEST_F(CPIPTest, GoZeroThinksWithoutLimitUntilStop)
{
    // go 0 selects the Infinite gear, with the clocks running.
    Lines("go 0\n");
    EXPECT_EQ(engine.gear, Infinite);
    EXPECT_EQ(engine.clocks.fStopped, 0);
    Lines("stop\n");
    EXPECT_EQ(engine.gear, Neutral);
    // Pondering is not stopped by stop, only by ponder.
    engine.gear = Ponder;
    Lines("stop\n");
    EXPECT_EQ(engine.gear, Ponder);
    Lines("ponder\n");
    EXPECT_EQ(engine.gear, Neutral);
}

TEST_F(CPIPTest, MoveReceivedWhilePonderingWaitsForTheNextGo)
{
    Lines("ponder on\nmove e2e4\n");
    EXPECT_EQ(engine.gear, Ponder);
    EXPECT_EQ(Moves(), "e2e4 ");
    Lines("move c7c5\n");
    EXPECT_EQ(Moves(), "e2e4 ");
    EXPECT_EQ(engine.gear, Ponder);
    // The time control counts the stored move: Black's c5 makes it move 2.
    Lines("go 40 300000 0\n");
    // go plays the waiting c7c5 before it builds the control.
    EXPECT_EQ(Moves(), "e2e4 c7c5 ");
    EXPECT_EQ(engine.gear, Active);
    // With Black's move played, White's move 2 leaves one move in the first control.
    EXPECT_EQ(Chain(engine.clocks.tc[0]), "[1 1 0 0][40 0 30000 0]");

    // A second move while one waits belongs to the position after it.
    engine.gear = Ponder;
    // Here g1f3 is played and d7d6 is not.
    Lines("move g1f3\nmove d7d6\n");
    EXPECT_EQ(Moves(), "e2e4 c7c5 g1f3 ");
    // undo drops the move that waits before it takes back a played one.
    Lines("undo\n");
    EXPECT_EQ(Moves(), "e2e4 c7c5 g1f3 ");
    engine.gear = Neutral;
    Lines("go 1 100 0\n");
    EXPECT_EQ(Moves(), "e2e4 c7c5 g1f3 ");
    Lines("undo\n");
    EXPECT_EQ(Moves(), "e2e4 c7c5 g1f3 ");
    EXPECT_EQ(engine.position.Player, 0);
}

TEST_F(CPIPTest, PromotionsAreMatchedWithTheirUppercaseLetterOnly)
{
    SetFEN("8/4P3/8/8/8/2k5/8/K7 w - - 0 50");
    // A promotion is accepted only with an uppercase letter: lowercase, a missing letter,
    // uppercase squares and trailing words are all refused silently.
    EXPECT_EQ(Lines("move e7e8q\nmove e7e8\nmove E7E8Q\nmove e7e8Q extra\n"), "");
    EXPECT_EQ(Moves(), "");
    EXPECT_EQ(Lines("move e7e8N\n"), "");
    EXPECT_EQ(Moves(), "e7e8n ");
    EXPECT_EQ(engine.gear, Neutral);   // ponder is off

    // The engine's own promotion is written the same way.
    SetFEN("8/8/8/8/8/2K5/4p3/k7 b - - 0 50");
    out.str("");
    // The engine's promotion is printed as e2e1Q, with the uppercase letter.
    engine.NotifyProposeMove(Legal("e1=Q"));
    engine.NotifyProposeMove(Legal("Kb1"));
    EXPECT_EQ(out.str(), "move e2e1Q\nmove a1b1\n");
}

TEST_F(CPIPTest, BrokenPositionsNeverReachTheEngine)
{
    SetFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    const CPosition before = engine.position;
    // Each broken position prints nothing and leaves the engine's position equal to the one from
    // before.
    for (const char* sz : {
             "pos", "pos garbage", "pos 8/8/8/8/8/8/8/8 w - - 0 1",
             "pos rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
             "pos rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq - 0 1",
             "pos 4k3/8/8/8/8/8/8/4K3 w - - 0 0",
             "pos 4k3/8/8/8/8/8/8/R3K2P w Q - 0 1",
             "pos 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",
             "pos 4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
             "pos 4k3/8/8/8/8/8/8/4K2X w - - 0 1",      // both kings read, the rest not
             "pos 4k3/8/8/8/8/8/8/R3K3 w Q j9 0 1"}) {
        EXPECT_EQ(Lines(std::string(sz) + "\n"), "") << sz;
        EXPECT_TRUE(engine.position.IsEqual(before)) << sz;
    }
    EXPECT_EQ(Lines("pos 4k3/8/8/8/8/8/8/4K3 b - - 3 40\n"), "");
    EXPECT_EQ(engine.position.MoveNumber, 40);
    EXPECT_EQ(engine.position.Player, 1);
    // The fields after the side to move may be left out.
    EXPECT_EQ(Lines("pos 4k3/8/8/8/8/8/8/R3K3 w\n"), "");
    // The castling field is missing, so no castling right is set and the move number defaults to
    // 1.
    EXPECT_EQ(engine.position.Board[0], Rook);
    EXPECT_EQ(engine.position.WhiteOOO, 0);
    EXPECT_EQ(engine.position.MoveNumber, 1);
}

TEST_F(CPIPTest, EveryLineIsLoggedAndOnlyItsAnswersAreWritten)
{
    CGeneralLog log(&engine);
    log.Attach();
    // Only ping and wait answer: "ping 3" gives "pong 0.101" and wait gives "on". The log shows
    // wait with a trailing space.
    EXPECT_EQ(Lines("ping 3\nfoo bar\nuser anything\nmove zz\nwait\n"), "pong 0.101\non\n");
    EXPECT_EQ(log.text,
              "CPIP command: ping 3\nCPIP command: foo bar\nCPIP command: user anything\n"
              "CPIP command: move zz\nCPIP command: wait \n");
    std::string help = Lines("?\n");
    EXPECT_NE(help.find("Engine Listener Commands\n"), std::string::npos);
    EXPECT_NE(help.find("ponder [on|off] . set pondering on or off\n"
                        "pos <FEN> ....... set position with the <FEN> string\n"),
              std::string::npos);
    // bye makes ProcessPendingLine return Close and leaves the engine Stopped.
    in.str("bye\n");
    in.clear();
    EXPECT_EQ(ui.ProcessPendingLine(), CConsoleUI::Close);
    EXPECT_EQ(engine.gear, Stopped);
}

}  // namespace
