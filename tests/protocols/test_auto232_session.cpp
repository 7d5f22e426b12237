#include <gtest/gtest.h>

#include <string>

#include "frontend_fixture.h"
#include "session.h"

namespace {

// The forced game 1. Rb6 Kh7 2. Rc6 Kh8 3. Rh6# typed in Auto232 words,
// with the engine's moves also written to the move output from move 2 on.
TEST(Auto232Session, GameWithMoveOutputAndSave)
{
    CScratch dir;
    CQuarnSession quarn;
    quarn.Send("prompt off\nengine\nsetpos\nsetfen 7k/5K2/8/8/8/8/8/1R6 w - - 0 1\nx\nx\n"
               "auto232\nprompt off\nb1b6");
    EXPECT_EQ(WithoutBanner(quarn.Expect("h8-h7\n")),
              "(@n)EngineControl>off\n(@n)EngineControl|Auto232>off\n"
              "Move played:  b1-b6\nMove played: \t h8-h7\n");
    quarn.Send("DR " + dir.Path("moves") + "\nb6c6");
    EXPECT_EQ(quarn.Expect("h7-h8\n"), "Auto232 mode turned on\nMove played:  b6-c6\nMove played: \t h7-h8\n");
    quarn.Send("c6h6\nDR\nSR\n" + dir.Path("game.pgn") + "\nSR\n" + dir.Path("none/game.pgn"));
    EXPECT_EQ(quarn.Expect("game.pgn\n"),
              "Move played:  c6-h6\nAuto232 mode turned off\nError: impossible to open " +
                  dir.Path("none/game.pgn") + "\n");
    EXPECT_EQ(dir.Read("moves"), " b6-c6\n\t h7-h8\n c6-h6\n");
    std::string pgn = dir.Read("game.pgn");
    EXPECT_NE(pgn.find("1. Rb6 Kh7 2. Rc6 Kh8 3. Rh6# *"), std::string::npos) << pgn;
    quarn.Finish();
    EXPECT_EQ(quarn.ExitCode(), 0);
}

// With ten hours on the clock the engine would think for minutes; BLANK
// makes it move at once, and after that move it rests instead of pondering.
TEST(Auto232Session, BlankMovesNowThenNeutral)
{
    CQuarnSession quarn;
    quarn.Send("prompt off\nengine\nbtc\nsettotal 10\nx\nx\nauto232\nprompt off\ne2e4\nBLANK");
    std::string text = WithoutBanner(quarn.Expect("Move played: \t", 30));
    text += quarn.Expect("\n", 30);
    const std::string szHead = "(@n)EngineControl>off\n(@n)EngineControl|Auto232>off\n"
                               "Move played:  e2-e4\nMove played: \t ";
    ASSERT_EQ(text.size(), szHead.size() + 6) << text;
    EXPECT_EQ(text.substr(0, szHead.size()), szHead);
    std::string szMove = text.substr(szHead.size());
    EXPECT_TRUE(szMove[0] >= 'a' && szMove[0] <= 'h' && szMove[1] >= '1' && szMove[1] <= '8' &&
                szMove[2] == '-' && szMove[3] >= 'a' && szMove[3] <= 'h' && szMove[4] >= '1' &&
                szMove[4] <= '8' && szMove[5] == '\n')
        << szMove;
    // The prompt shows the gear: Neutral. Then memo mode: the user's move is
    // played and the engine stays at rest.
    quarn.Send("prompt on\nBD\nMZ\ng1f3\nprompt off");
    EXPECT_EQ(quarn.Expect("off\n"),
              "on\n(@n)EngineControl|Auto232>(@n)EngineControl|Auto232>Memo mode on\n"
              "(@n)EngineControl|Auto232>Move played:  g1-f3\n(@n)EngineControl|Auto232>off\n");
    quarn.Send("e7e8\nZU\nAN");
    EXPECT_EQ(quarn.Finish(), "Unknown command: e7e8\ntype '?' for help\n");
}

}  // namespace
