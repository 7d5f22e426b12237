#include <gtest/gtest.h>

#include <string>

#include "chesslib/movegen.h"
#include "protocols/cpip.h"
#include "session.h"

namespace {

// A controller's game. The engine's moves are forced (the black king has
// one square each time), so its answers do not depend on the search.
TEST(CPIPSession, GamePonderingAndStop)
{
    CQuarnSession quarn;
    quarn.Send("prompt off\ncpip\nprompt off\nping 1\n"
               "pos 7k/5K2/8/8/8/8/8/1R6 b - - 0 21\ngo 40 300000 0");
    EXPECT_EQ(WithoutBanner(quarn.Expect("move h8h7\n")),
              "(@n)EngineControl>off\n(@n)EngineControl|CPIP>off\npong 0.101\nmove h8h7\n");

    // The controller sends every move, the engine's own too; with ponder on
    // the engine then thinks on the opponent's time, and the opponent's move
    // waits for the next go. Black's g8h6 is legal whatever White played.
    quarn.Send("pos rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nponder on\ngo 40 3000 0");
    std::string szFirst = quarn.Expect("\n");
    ASSERT_EQ(szFirst.substr(0, 5), "move ");
    szFirst = szFirst.substr(5, szFirst.size() - 6);
    quarn.Send("move " + szFirst + "\nmove g8h6\nprompt on\nprompt off");
    EXPECT_EQ(quarn.Expect("off\n"), "on\n(@p)EngineControl|CPIP>off\n");
    quarn.Send("go 40 3000 0");
    std::string szSecond = quarn.Expect("\n");
    ASSERT_EQ(szSecond.substr(0, 5), "move ");
    szSecond = szSecond.substr(5, szSecond.size() - 6);
    CPosition pos;
    pos.Reset();
    for (const std::string& sz : {szFirst, std::string("g8h6"), szSecond}) {
        CMoveGenerator gen(pos);
        const CMoveNode* pFound = nullptr;
        for (const CMoveNode* p = gen.GenerateLegal(); p && !pFound; p = p->pNext)
            if (CPIPMoveText(p->mv) == sz)
                pFound = p;
        ASSERT_NE(pFound, nullptr) << sz;
        pos.Play(pFound->mv);
    }
    quarn.Send("stop");

    // Broken input gets no answer; an unlimited search runs until stop.
    quarn.Send("pos 7k/5K2/8/8/8/8/8/1R6 b - - 0 1\npos 7k/5K2/8/8/x\nmove e7e8q\nhello\ngo\nstop\n"
               "go 99999999999999999999 -5 x");
    EXPECT_EQ(quarn.Expect("\n"), "move h8h7\n");
    quarn.Send("stop\n"
               "pos rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\ngo 0");
    quarn.Send("stop\nprompt on\nping");
    EXPECT_EQ(quarn.Expect("pong 0.101\n"), "on\n(@n)EngineControl|CPIP>pong 0.101\n");
    quarn.Send("bye\nping");
    EXPECT_EQ(quarn.Finish(), "(@n)EngineControl|CPIP>");
    EXPECT_EQ(quarn.ExitCode(), 0);
}

}  // namespace
