#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "frontend_fixture.h"
#include "session.h"

namespace {

// A whole game against the engine. Every move of the engine is forced, so
// the game is the same whatever the search thinks: 1. Rb6 Kh7 2. Rc6 Kh8
// 3. Rh6#. The engine answers at once (gaum Active), ponders after its
// first moves (gacm Ponder) and rests after the last one (gacm Neutral).
TEST(TournamentGame, CompleteGameWithBoardsAndPublishedRecord)
{
    CScratch dir;
    CQuarnSession quarn;
    quarn.Send("prompt off\nengine\nsetpos\nsetfen 7k/5K2/8/8/8/8/8/1R6 w - - 0 1\nx\nx\n"
               "tournament\nprompt off\nverbose 0\ngaum a\ngacm p\nautobd on\nstyle 1\n"
               "publish on\npfile " + dir.Path("game.pgn") + "\nRb6");
    std::string transcript = quarn.Expect("Move played: Kh7");
    transcript += quarn.Expect("White to move\n\n");
    quarn.Send("style 2\nmove Rc6");
    transcript += quarn.Expect("Move played: Kh8");
    transcript += quarn.Expect("White to move\n\n");
    quarn.Send("gacm n\n+ Rh6\ngaum");
    transcript += quarn.Finish();
    EXPECT_EQ(quarn.ExitCode(), 0);
    std::string actual = Masked(WithoutBanner(transcript));
    actual.replace(actual.find(dir.Path("")), dir.Path("").size(), "<dir>/");
    EXPECT_EQ(actual, ReadFixture("tournament_game.txt"));
    if (actual != ReadFixture("tournament_game.txt"))
        WriteActual("tournament_game.txt", actual);

    std::istringstream text(dir.Read("game.pgn"));
    CPGNLexer lex(text);
    CGame game;
    ASSERT_EQ(ReadPGN(lex, game), 0);
    char szFEN[FENBufferSize];
    game.Start.GetFEN(szFEN, 0);
    EXPECT_STREQ(szFEN, "7k/5K2/8/8/8/8/8/1R6 w - - 0 1");
    std::string moves;
    CPosition pos = game.Start;
    for (const CGameNode* p = game.Root; p; p = p->Child) {
        CMoveGenerator gen(pos);
        CMove mv = p->Move;
        ASSERT_EQ(gen.FindMove(mv), 0);
        moves += MoveToText(mv, StyleSAN) + " ";
        pos.Play(mv);
    }
    EXPECT_EQ(moves, "Rb6 Kh7 Rc6 Kh8 Rh6# ");
}

}  // namespace

namespace {

// At verbosity 1 each depth starts a line and every root move searched adds
// one mark; the engine's mate in one ends the search (after a re-search of
// the same depth with the window opened).
TEST(TournamentGame, ProgressMarksAtVerbosityOne)
{
    CQuarnSession quarn;
    quarn.Send("prompt off\nengine\nsetpos\nsetfen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\nx\nx\n"
               "tournament\nprompt off\nverbose 1\nsetgear a");
    std::string text = Masked(WithoutBanner(quarn.Expect("Move played: ")));
    text += Masked(quarn.Expect("\n"));
    text += Masked(quarn.Expect("\n"));
    const std::string szHead = "(@n)EngineControl>off\n(@n)EngineControl|Tournament>off\n1\n";
    const std::string szTail =
        "\nTime limit = HH:MM:SS,CC\nCurrent time = HH:MM:SS,CC\nTime left = HH:MM:SS,CC\n"
        "Move played: Ra8# <=============== (N nodes)\nHH:MM:SS,CC\n";
    ASSERT_GT(text.size(), szHead.size() + szTail.size()) << text;
    EXPECT_EQ(text.substr(0, szHead.size()), szHead) << text;
    EXPECT_EQ(text.substr(text.size() - szTail.size()), szTail) << text;
    // Between them, lines of a depth (never decreasing), the time and at
    // least one mark.
    std::istringstream lines(text.substr(szHead.size() + 1, text.size() - szHead.size() - szTail.size() - 1));
    std::string line;
    int nLines = 0;
    for (int previous = 1; std::getline(lines, line); nLines++) {
        size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        ASSERT_EQ(line.find_first_not_of("0123456789"), blank) << line;
        int depth = std::stoi(line.substr(0, blank));
        EXPECT_GE(depth, previous) << line;
        previous = depth;
        EXPECT_EQ(line.compare(blank, 13, " HH:MM:SS,CC "), 0) << line;
        EXPECT_GT(line.size(), blank + 13) << line;
        EXPECT_EQ(line.find_first_not_of('o', blank + 13), std::string::npos) << line;
    }
    EXPECT_GE(nLines, 1);
    quarn.Finish();
    EXPECT_EQ(quarn.ExitCode(), 0);
}

}  // namespace
