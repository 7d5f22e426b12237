/*
 * Tests CMoveGenerator on positions built from FEN: the pseudo-legal list in its generation order,
 * the legal list, the list sorted by SAN text, and the game result. It also covers finding a move
 * by squares or by text, Reset, and growth beyond the inline node blocks. The console wrapper,
 * CMoveGeneratorUI, is driven through Transcript with the prompt off. Squares are numbered a1 = 0
 * up to h8 = 63, rank by rank, as CMove{0, 56} for Ra8 shows. Every expected string is exact,
 * including the order of moves within a list.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "chesslib/movegen.h"
#include "chesslib/movegenui.h"
#include "chesslib/notation.h"

namespace {

// A FEN that SetFEN rejects only fails the expectation; the position is returned all the same.
CPosition FromFEN(const char* szFEN)
{
    CPosition pos;
    EXPECT_EQ(0, pos.SetFEN(szFEN, 0)) << szFEN;
    return pos;
}

// A list as text: each move in the style, separated by blanks.
std::string ListText(CMoveNode* p, int style)
{
    std::string s;
    for (; p; p = p->pNext) {
        if (!s.empty()) s += ' ';
        s += MoveToText(p->mv, style);
    }
    return s;
}

// fPrompt is cleared so the output holds nothing but the replies to the commands.
std::string Transcript(CConsoleUI& ui, const std::string& input)
{
    ui.fPrompt = 0;
    std::istringstream in(input);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(MoveGenerator, StartPositionListsAndConsole)
{
    CMoveGenerator gen(FromFEN(kszStart));
    CMoveNode* p = gen.GeneratePseudoLegal();
    EXPECT_EQ(20, gen.Count());
    // Generation order: pawns from the h-file to the a-file, each double step before its single
    // step, then the g1 knight before the b1 knight.
    EXPECT_EQ("h2h4 h2h3 g2g4 g2g3 f2f4 f2f3 e2e4 e2e3 d2d4 d2d3 c2c4 c2c3 b2b4 b2b3 a2a4 "
              "a2a3 g1f3 g1h3 b1a3 b1c3",
              ListText(p, StyleBasic));
    // Generated moves carry the piece and the "not annotated" bits.
    EXPECT_EQ(152 + 6, p->mv.Flags);
    // A second call returns the same head: the list is kept rather than built again.
    EXPECT_EQ(p, gen.GeneratePseudoLegal()) << "generated once";
    gen.GenerateLegal();
    EXPECT_EQ(20, gen.Count());
    // The sorted list orders moves by their SAN text, not by how they were generated.
    EXPECT_EQ("Na3 Nc3 Nf3 Nh3 a3 a4 b3 b4 c3 c4 d3 d4 e3 e4 f3 f4 g3 g4 h3 h4",
              ListText(gen.GenerateSorted(), StyleSAN));
    EXPECT_EQ(CMoveGenerator::NotTerminated, gen.GetResult());

    CMoveGeneratorUI ui(nullptr, CConsoleUI::Modal, FromFEN(kszStart));
    // lml prints the sorted SAN list and plml the basic list in generation order, each followed by
    // a tab. "pseudoperf 0", "perf -3" and "perf x" print nothing.
    EXPECT_EQ("Na3\tNc3\tNf3\tNh3\ta3\ta4\tb3\tb4\tc3\tc4\td3\td4\te3\te4\tf3\tf4\tg3\tg4\th3\th4\t\n"
              "h2h4\th2h3\tg2g4\tg2g3\tf2f4\tf2f3\te2e4\te2e3\td2d4\td2d3\tc2c4\tc2c3\tb2b4\tb2b3\t"
              "a2a4\ta2a3\tg1f3\tg1h3\tb1a3\tb1c3\t\n"
              "Game not terminated\n",
              Transcript(ui, "lml\nplml\nresult\npseudoperf 0\nperf -3\nperf x\n"));
    // Timings vary from run to run, so only the form is checked: digits and newlines, at least
    // four characters.
    std::string timing = Transcript(ui, "pseudoperf 1\nperf 50\n");
    EXPECT_TRUE(timing.size() >= 4 && timing.find_first_not_of("0123456789\n") == std::string::npos)
        << timing;
}

TEST(MoveGenerator, Castling)
{
    // Castling moves among the pseudo-legal and the legal moves (list order:
    // king-side is generated first).
    const struct {
        const char* szFEN;
        const char* szPseudo;
        const char* szLegal;
    } tCases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O O-O", "O-O-O O-O"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "O-O-O O-O", "O-O-O O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", "O-O", "O-O"},
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", "", ""},          // pieces between
        {"4k3/8/8/8/8/8/8/R2QKB1R w KQ - 0 1", "", ""},
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O O-O", "O-O-O"},   // g1 attacked
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O O-O", "O-O"},     // c1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O O-O", "O-O-O O-O"},   // b1 may be
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O", "O-O-O"},       // f1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O", "O-O"},           // d1 attacked
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", ""},                // in check
        // Rights without the king or the rook at home give nothing.
        {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", "", ""},
        {"4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", "", ""},
    };
    // Only moves with a castling bit in Special are collected, once from each list. This keeps the
    // expected strings short.
    for (auto& c : tCases) {
        CMoveGenerator gen(FromFEN(c.szFEN));
        std::string pseudo, legal;
        for (CMoveNode* p = gen.GeneratePseudoLegal(); p; p = p->pNext)
            if (p->mv.Special & (SpecialKingSide | SpecialQueenSide)) {
                // Every generated castling move carries Flags 153.
                EXPECT_EQ(153, p->mv.Flags);
                pseudo += (pseudo.empty() ? "" : " ") + MoveToText(p->mv, StyleSAN);
            }
        for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext)
            if (p->mv.Special & (SpecialKingSide | SpecialQueenSide))
                legal += (legal.empty() ? "" : " ") + MoveToText(p->mv, StyleSAN);
        EXPECT_EQ(c.szPseudo, pseudo) << c.szFEN;
        EXPECT_EQ(c.szLegal, legal) << c.szFEN;
    }
}

TEST(MoveGenerator, PawnMoves)
{
    // Promotions: queen, rook, bishop, knight generated, so listed backwards.
    CMoveGenerator gen(FromFEN("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
    std::string text;
    for (CMoveNode* p = gen.GeneratePseudoLegal(); p; p = p->pNext)
        if (p->mv.From == 48)
            text += MoveToText(p->mv, StyleBasic) + "/" + std::to_string(p->mv.Flags) + " ";
    EXPECT_EQ("a7b8=N/190 a7b8=B/190 a7b8=R/190 a7b8=Q/190 a7a8=N/158 a7a8=B/158 a7a8=R/158 "
              "a7a8=Q/158 ",
              text);

    // En passant only onto the empty square the position names.
    const struct {
        const char* szFEN;
        const char* szMoves;    // pawn moves of the side to move, basic notation
    } tCases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6ep e5e6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5e6"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3ep d4d3"},
        {"4k3/8/3N4/3pP3/8/8/8/4K3 w - d6 0 1", "e5e6"},
        {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", ""},
        {"4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1", "e2e3"},
        {"4k3/8/8/8/8/8/8/P3K2P w - - 0 1", "h1h2 a1a2"},      // no double step from rank 1
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", ""},               // a pawn on its last rank
        {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", ""},
    };
    for (auto& c : tCases) {
        CMoveGenerator g(FromFEN(c.szFEN));
        std::string moves;
        for (CMoveNode* p = g.GeneratePseudoLegal(); p; p = p->pNext)
            if ((p->mv.Flags & FlagPieceMask) == 6)
                moves += (moves.empty() ? "" : " ") + MoveToText(p->mv, StyleBasic);
        EXPECT_EQ(c.szMoves, moves) << c.szFEN;
    }
}

TEST(MoveGenerator, Results)
{
    const struct {
        const char* szFEN;
        int result;
    } tCases[] = {
        {kszStart, CMoveGenerator::NotTerminated},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", CMoveGenerator::Mate},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", CMoveGenerator::Stalemate},
        {"8/8/8/8/8/8/8/8 w - - 0 1", CMoveGenerator::Stalemate},
        {"8/8/8/8/8/8/8/R7 w - - 0 1", CMoveGenerator::NotTerminated},   // no king: all stay
    };
    for (auto& c : tCases) {
        CMoveGenerator gen(FromFEN(c.szFEN));
        EXPECT_EQ(c.result, gen.GetResult()) << c.szFEN;
    }
    // The same mate reached by playing the moves, at the console.
    CPosition pos = FromFEN(kszStart);
    // Fool's mate, played in basic notation from the start position.
    for (const char* sz : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        CMove mv;
        ASSERT_EQ(0, ParseBasic(sz, mv));
        pos.Play(mv);
    }
    CMoveGeneratorUI ui(nullptr, CConsoleUI::Modal, pos);
    // lml prints an empty line when there is no legal move.
    EXPECT_EQ("Mate\n\n", Transcript(ui, "result\nlml\n"));
    CMoveGeneratorUI stale(nullptr, CConsoleUI::Modal, FromFEN("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
    EXPECT_EQ("Stalemate\n", Transcript(stale, "result\n"));
}

TEST(MoveGenerator, Annotation)
{
    // Positions and SAN texts that their sorted legal list must contain.
    const struct {
        const char* szFEN;
        const char* szTexts;
    } tCases[] = {
        {"7k/8/8/8/8/5N2/8/1N5K w - - 0 1", "Nbd2 Nfd2"},                 // files differ
        {"7k/8/8/8/8/1N6/8/1N5K w - - 0 1", "N1d2 N3d2"},                 // same file
        {"7k/8/2b5/8/8/5N2/8/1N5K w - - 0 1", "Nd2"},                     // f3 pinned
        {"2k5/8/K7/8/4Q2Q/8/8/7Q w - - 0 1", "Q1e1 Qee1 Qh4e1"},          // all three forms
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "cxd5 exd5"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O Ra8#"},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O+ Ra8+"},
        {"k7/7P/1K6/8/8/8/8/8 w - - 0 1", "h8=B h8=N h8=Q# h8=R#"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6"},
    };
    for (auto& c : tCases) {
        CMoveGenerator gen(FromFEN(c.szFEN));
        std::set<std::string> texts;
        for (CMoveNode* p = gen.GenerateSorted(); p; p = p->pNext)
            texts.insert(MoveToText(p->mv, StyleSAN));
        std::istringstream want(c.szTexts);
        std::string w;
        while (want >> w)
            EXPECT_TRUE(texts.count(w)) << c.szFEN << ": " << w << " missing in " << ListText(gen.First(), StyleSAN);
    }
    // The pinned knight's move is gone, not merely unmarked.
    CMoveGenerator pinned(FromFEN("7k/8/2b5/8/8/5N2/8/1N5K w - - 0 1"));
    // f3 to d2 is the knight move that the bishop on c6 pins against h1. FindMove returns 1 when a
    // move is not in the legal list.
    CMove mv{21, 11, 0, 0};
    EXPECT_EQ(1, pinned.FindMove(mv));
}

TEST(MoveGenerator, SortOrderIsByteOrder)
{
    // Capitals before small letters, "O-O" among the pieces, "x" after
    // letters and digits.
    CMoveGenerator gen(FromFEN("r3k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
    EXPECT_EQ("Kd1 Kd2 Ke2 Kf1 Kf2 O-O-O Ra2 Ra3 Ra4 Ra5 Ra6 Ra7 Rb1 Rc1 Rd1 Rxa8+",
              ListText(gen.GenerateSorted(), StyleSAN));
}

TEST(MoveGenerator, FindMoveAndReset)
{
    CMoveGenerator gen(FromFEN("6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1"));
    CMove mv{0, 56, 0, 0};
    ASSERT_EQ(0, gen.FindMove(mv));
    // On success FindMove writes the generated move's flags back into mv.
    EXPECT_EQ(3 + FlagCheck + FlagMate, mv.Flags);
    mv = CMove{4, 2, SpecialQueenSide, 0};
    EXPECT_EQ(0, gen.FindMove(mv));
    // The castling move's 153 comes back as 1: the 152 part of the generated flags is not in the
    // copy.
    EXPECT_EQ(153 - 152, mv.Flags);
    mv = CMove{4, 2, 0, 0};
    EXPECT_EQ(1, gen.FindMove(mv)) << "the special code must agree";
    mv = CMove{0, 57, 0, 0};
    EXPECT_EQ(1, gen.FindMove(mv));

    // The text must match the SAN exactly, check or mate sign included. That is why "Ra8" fails
    // while "Ra8#" succeeds; empty or null text also returns 1.
    ASSERT_EQ(0, gen.FindMoveByText("Ra8#", mv));
    EXPECT_TRUE(mv.SameMove(CMove{0, 56, 0, 0}));
    EXPECT_EQ(1, gen.FindMoveByText("Ra8", mv));
    EXPECT_EQ(1, gen.FindMoveByText("", mv));
    EXPECT_EQ(1, gen.FindMoveByText(nullptr, mv));

    // Reset forgets the list; another position reuses the nodes.
    gen.Reset();
    EXPECT_EQ(0, gen.Count());
    EXPECT_EQ(nullptr, gen.First());
    // Reset() keeps the position, so the same 16 legal moves are found again. Reset(pos) switches
    // to the new position.
    EXPECT_EQ(16, (gen.GenerateLegal(), gen.Count()));
    gen.Reset(FromFEN(kszStart));
    EXPECT_EQ(20, (gen.GenerateLegal(), gen.Count()));
}

TEST(MoveGenerator, ManyMovesUseMoreBlocks)
{
    // Nine queens: more moves than the nodes kept inside the generator.
    CPosition pos = FromFEN("k7/8/2QQQ3/2QQQ3/2QQQ3/8/8/7K w - - 0 1");
    CMoveGenerator gen(pos);
    gen.GeneratePseudoLegal();
    const int n = gen.Count();
    // More moves than the inline blocks hold forces extra blocks. The distinct AsLong values show
    // that no node was handed out twice.
    EXPECT_GT(n, CMoveList::InlineBlocks * CMoveList::BlockSize);
    std::set<uint32_t> distinct;
    for (CMoveNode* p = gen.First(); p; p = p->pNext)
        distinct.insert(p->mv.AsLong());
    EXPECT_EQ(static_cast<size_t>(n), distinct.size());
    // Repeated resets on the same position give the same count each time.
    for (int i = 0; i < 3; i++) {
        gen.Reset(pos);
        gen.GeneratePseudoLegal();
        EXPECT_EQ(n, gen.Count());
    }
}

TEST(MoveGeneratorDeathTest, BadPieceType)
{
    CPosition pos = FromFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Index 10 is c2, on White's side. White is to move, so the generator meets the bad code and
    // the process exits with code 1.
    pos.Board[10] = 3;   // no piece has type 3
    EXPECT_EXIT(
        {
            CMoveGenerator gen(pos);
            gen.GeneratePseudoLegal();
        },
        testing::ExitedWithCode(1), "");
    // A bad piece of the other side is not looked at.
    pos.Board[10] = 3 | BlackBit;
    CMoveGenerator gen(pos);
    EXPECT_NE(nullptr, gen.GeneratePseudoLegal());
}

TEST(MoveGeneratorUI, Help)
{
    CMoveGeneratorUI ui(nullptr, CConsoleUI::Modal, FromFEN(kszStart));
    std::string help = Transcript(ui, "?\n");
    const std::string kHelp =
        "Move Generator commands\n"
        "~~~~~~~~~~~~~~~~~~~~~~~\n"
        "plml ........... to display pseudo-legal moves\n"
        "lml ............ to display legal moves\n"
        "result ......... to display the result of the game\n"
        "\n"
        "pseudoperf <n> . to test performance of pseudo-legal move gen.\n"
        "perf <n> ....... to test performance of legal move generation\n"
        "\n";
    ASSERT_GT(help.size(), kHelp.size());
    EXPECT_EQ(kHelp, help.substr(help.size() - kHelp.size()));
    // Help opens with the generic command-line syntax and ends with this console's own section.
    EXPECT_EQ(0u, help.find("\nSyntax for command lines\n"));
    std::ostringstream name;
    ui.PrintName(name);
    EXPECT_EQ("MoveGenerator", name.str());
}

}  // namespace
