#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "frontend_fixture.h"
#include "session.h"

namespace {

// Times and node counts depend on the machine; everything else is exact.
std::string Masked(const std::string& text)
{
    std::string s = std::regex_replace(text, std::regex("[0-9]{2,}:[0-9]{2}:[0-9]{2},[0-9]{2}"), "HH:MM:SS,CC");
    return std::regex_replace(s, std::regex("\\([0-9]+ nodes\\)"), "(N nodes)");
}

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
    EXPECT_TRUE(std::regex_match(text, std::regex("\\(@n\\)EngineControl>off\n"
                                                  "\\(@n\\)EngineControl\\|Tournament>off\n1\n"
                                                  "(\n[0-9]+ HH:MM:SS,CC o+)+\n"
                                                  "Time limit = HH:MM:SS,CC\n"
                                                  "Current time = HH:MM:SS,CC\n"
                                                  "Time left = HH:MM:SS,CC\n"
                                                  "Move played: Ra8# <=============== \\(N nodes\\)\n"
                                                  "HH:MM:SS,CC\n")))
        << text;
    quarn.Finish();
    EXPECT_EQ(quarn.ExitCode(), 0);
}

}  // namespace
