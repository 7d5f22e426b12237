#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "eval/eval.h"
#include "eval/pawnstruct.h"
#include "evaltest.h"

using namespace evaltest;

namespace {

// Every test starts in the full mode and leaves it so.
class EvalTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(evs.SetMode('f'), 0); }
    void TearDown() override { evs.SetMode('f'); }
};

bool HasFunction(PFNNODEEVAL pfn)
{
    for (int i = 0; i < evs.NodeFunctions; i++)
        if (evs.tpfnNode[i] == pfn)
            return true;
    return false;
}

TEST_F(EvalTest, ModesListTheirTerms)
{
    struct Case { char c; std::vector<std::string> names; int fPawns; };
    const Case tCases[] = {
        { '0', {}, 0 },
        { 'm', { "Material" }, 0 },
        { 'f', { "Material", "Bishop position", "Knight", "Rook file", "Old Quarn", "King safety", "Pawn race" }, 1 },
        { 'w', { "Material", "Bishop position", "Knight", "Rook file", "Old Quarn", "King safety", "Pawn race", "Woody" }, 1 },
        { 'k', { "Material", "King safety" }, 0 },
    };
    ASSERT_TRUE(Load("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1"));
    for (const Case& c : tCases) {
        SCOPED_TRACE(c.c);
        ASSERT_EQ(evs.SetMode(c.c), 0);
        EXPECT_EQ(evs.ModeLetter(), c.c);
        ASSERT_EQ(evs.ModeTermCount(), static_cast<int>(c.names.size()));
        for (int i = 0; i < evs.ModeTermCount(); i++)
            EXPECT_STREQ(evs.ModeTermName(i), c.names[i].c_str());
        EXPECT_EQ(HasFunction(PawnStructureEval), c.fPawns == 1);
        EXPECT_NE(ModeDescription(c.c), nullptr);
    }
    EXPECT_STREQ(evs.Term(TermMobility)->GetName(), "Mobility");
    EXPECT_STREQ(evs.Term(TermWoody)->GetName(), "Woody");
}

TEST_F(EvalTest, UnknownModeIsRefused)
{
    for (char c : { 'x', 'F', ' ', '\0', '1' }) {
        EXPECT_EQ(evs.SetMode(c), 1);
        EXPECT_EQ(evs.ModeLetter(), 'f');
        EXPECT_EQ(ModeDescription(c), nullptr);
    }
}

TEST_F(EvalTest, ModeZeroEvaluatesEverythingToZero)
{
    ASSERT_EQ(evs.SetMode('0'), 0);
    for (const char* fen : { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                             "4k3/8/8/8/8/8/8/QQQQK3 b - - 0 1",
                             "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" }) {
        ASSERT_TRUE(Load(fen));
        EXPECT_EQ(hmCurrent->eval, 0) << fen;
        EXPECT_EQ(LazyEval(-30000, 30000), 0) << fen;
        EXPECT_EQ(evs.evalLazy, 0);
        EXPECT_EQ(evs.evalOnMove, 0);
        EXPECT_EQ(evs.NodeFunctions, 0);
    }
}

TEST_F(EvalTest, MaterialModeCountsAnExtraKnight)
{
    ASSERT_EQ(evs.SetMode('m'), 0);
    ASSERT_TRUE(Load("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(LazyEval(-30000, 30000), 325);
    ASSERT_TRUE(Load("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(LazyEval(-30000, 30000), -325);
    ASSERT_TRUE(Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(LazyEval(-30000, 30000), 0);
    // Working tables of the material mode: the values of the pieces, kings nothing.
    EXPECT_EQ(evs.Working(WQ)[0x33], 900);
    EXPECT_EQ(evs.Working(BR)[0x00], 500);
    EXPECT_EQ(evs.Working(WB)[0x77], 325);
    EXPECT_EQ(evs.Working(BN)[0x44], 325);
    EXPECT_EQ(evs.Working(WP)[0x64], 100);
    EXPECT_EQ(evs.Working(BK)[0x04], 0);
    EXPECT_EQ(evs.Permanent(WQ)[0x33], 900);
}

TEST_F(EvalTest, TablesShareBlocksAndFeedTheBoard)
{
    static const int tCodes[12] = { WQ, WR, WB, WN, WP, WK, BQ, BR, BB, BN, BP, BK };
    for (int piece : tCodes) {
        EXPECT_EQ(tpEvalTable[piece], evs.Working(piece));
        if (piece & BlackPieceBit) {
            EXPECT_EQ(evs.Working(piece), evs.Working(piece ^ (BlackPieceBit | WhitePieceBit)) + 8);
        }
    }
}

TEST_F(EvalTest, CanWinTable)
{
    struct Case { const char* fen; int white; int black; };
    const Case tCases[] = {
        { "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0 },
        { "4k3/8/8/8/8/8/8/3NK3 w - - 0 1", 0, 0 },
        { "4k3/8/8/8/8/8/8/3BK3 w - - 0 1", 0, 0 },
        { "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 1, 0 },
        { "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", 1, 0 },
        { "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1, 0 },
        { "4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", 1, 0 },      // two knights
        { "4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", 1, 0 },      // bishop and knight
        { "4k3/8/8/8/8/8/3B4/2B1K3 w - - 0 1", 0, 0 },    // c1 and d2: both dark
        { "4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", 1, 0 },      // c1 dark, d1 light
        { "4k3/8/8/8/8/8/8/1BBBK3 w - - 0 1", 1, 0 },     // four pieces always
        { "2bbk3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1 },
        { "3bk3/4b3/8/8/8/8/8/4K3 w - - 0 1", 0, 0 },     // d8 light, e7 light
    };
    for (const Case& c : tCases) {
        ASSERT_TRUE(Load(c.fen)) << c.fen;
        EXPECT_EQ(evs.CanWin(0), c.white) << c.fen;
        EXPECT_EQ(evs.CanWin(1), c.black) << c.fen;
    }
}

TEST_F(EvalTest, ScoreOfASideThatCannotWinIsDividedByTen)
{
    ASSERT_EQ(evs.SetMode('m'), 0);
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/3B4/2B1K3 w - - 0 1"));   // same-coloured bishops
    EXPECT_EQ(LazyEval(-30000, 30000), 65);
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/3B4/2B1K3 b - - 0 1"));
    EXPECT_EQ(LazyEval(-30000, 30000), -65);
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/8/2NNK3 w - - 0 1"));
    EXPECT_EQ(LazyEval(-30000, 30000), 650);
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/8/2BBK3 w - - 0 1"));
    EXPECT_EQ(LazyEval(-30000, 30000), 650);
    // The lazy bounds are scaled too: a scaled bound inside the window is not returned.
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/3B4/2B1K3 w - - 0 1"));
    EXPECT_EQ(LazyEval(100, 200), 65);
}

TEST_F(EvalTest, PawnEndingRegistersTheRaceWithTheWidestMargin)
{
    ASSERT_TRUE(Load("4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1"));
    EXPECT_TRUE(HasFunction(PawnRaceEval));
    EXPECT_TRUE(HasFunction(PawnStructureEval));
    EXPECT_EQ(evs.evalLazy, 600);
    EXPECT_EQ(evs.evalOnMove, 3);
    EXPECT_EQ(evs.PrepDepth, 5);
    // Kings only: no pawns, no race.
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_TRUE(IsPawnEnding());
    EXPECT_FALSE(HasFunction(PawnRaceEval));
    EXPECT_FALSE(HasFunction(PawnStructureEval));
    EXPECT_EQ(evs.evalLazy, 0);   // no function registered: no margin
    // Much material on both sides: no race.
    ASSERT_TRUE(Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_FALSE(IsPawnEnding());
    EXPECT_FALSE(HasFunction(PawnRaceEval));
    EXPECT_EQ(evs.evalLazy, 170);   // bishops on the board
    EXPECT_EQ(evs.evalOnMove, 5);
    EXPECT_EQ(evs.PrepDepth, 3);
    EXPECT_EQ(evs.mat.Pieces[0], 31);
    EXPECT_EQ(evs.mat.Pawns[1], 8);
    EXPECT_EQ(evs.mat.Queens[0], 1);
    EXPECT_EQ(evs.mat.Rooks[1], 2);
    EXPECT_EQ(evs.mat.Bishops[0], 2);
    EXPECT_EQ(evs.mat.Knights[1], 2);
}

TEST_F(EvalTest, PawnRaceFollowsTheRuleOfTheSquare)
{
    // race wtm bk wp wk: moves to promote when the black king cannot catch the pawn.
    struct Case { int wtm; int bk; int wp; int wk; int expected; };
    const Case tCases[] = {
        { 1, 0x07, 0x30, 0x74, 3 },   // a5 against king h8: far outside the square
        { 0, 0x07, 0x30, 0x74, 3 },   // even with Black to move
        { 1, 0x04, 0x30, 0x74, 3 },   // king e8, White to move: one file short
        { 0, 0x04, 0x30, 0x74, 0 },   // Black to move steps into the square
        { 1, 0x13, 0x30, 0x74, 0 },   // king d7 is inside the square
        { 1, 0x07, 0x60, 0x74, 5 },   // from a2 the double step counts as one move
        { 1, 0x06, 0x60, 0x74, 5 },   // king g8, White to move: outside
        { 0, 0x06, 0x60, 0x74, 0 },   // Black to move: g8-f8 enters the square
        { 1, 0x07, 0x10, 0x74, 1 },   // a7 promotes next move
        { 1, 0x00, 0x10, 0x74, 0 },   // king a8 stands on the queening square
        { 1, 0x04, 0x30, 0x20, 0 },   // own king on a6 in the path costs the move that decides
        { 1, 0x04, 0x30, 0x40, 3 },   // own king behind the pawn costs nothing
    };
    for (const Case& c : tCases)
        EXPECT_EQ(PawnRace(c.wtm, c.bk, c.wp, c.wk), c.expected)
            << "wtm " << c.wtm << " bk " << c.bk << " wp " << c.wp << " wk " << c.wk;
    // Off-board squares are no race.
    EXPECT_EQ(PawnRace(1, 0x08, 0x30, 0x74), 0);
    EXPECT_EQ(PawnRace(1, 0x07, 0x7f, 0x74), 0);
}

TEST_F(EvalTest, RunawayPawnOutweighsTheRaceOfTheOtherSide)
{
    ASSERT_TRUE(Load("4k3/8/8/P7/8/8/8/K7 w - - 0 1"));
    EXPECT_EQ(PawnRaceEval(), RaceBound - 20);
    ASSERT_TRUE(Load("4k3/8/8/P7/8/8/8/K7 b - - 0 1"));
    EXPECT_EQ(PawnRaceEval(), 0);
    // A piece of the defender can stop the pawn: no race.
    ASSERT_TRUE(Load("7k/8/8/P7/8/8/8/K6n w - - 0 1"));
    EXPECT_EQ(PawnRaceEval(), 0);
    // Both run: g2 queens one move after a7, which cancels.
    ASSERT_TRUE(Load("7k/P7/8/8/8/8/6p1/K7 w - - 0 1"));
    EXPECT_EQ(PawnRaceEval(), 0);
    // Both run, but Black's pawn needs three moves more.
    ASSERT_TRUE(Load("7k/P7/8/8/8/6p1/8/K7 w - - 0 1"));
    EXPECT_EQ(PawnRaceEval(), RaceBound / 2);
    // Both caught by the kings.
    ASSERT_TRUE(Load("k7/8/8/8/P7/8/6p1/7K w - - 0 1"));
    EXPECT_EQ(PawnRaceEval(), 0);
}

TEST_F(EvalTest, PawnStructureAnalysis)
{
    // White: a2 isolated, c4/c5 doubled, e4 passed, g2/h3 connected; Black a7, b7, h6.
    ASSERT_TRUE(Load("4k3/pp6/7p/2P5/2P1P3/7P/P5P1/4K3 w - - 0 1"));
    const CPawnEntry& pe = CurrentPawnEntry();
    EXPECT_EQ(pe.tCount[0], 6);
    EXPECT_EQ(pe.tCount[1], 3);
    EXPECT_EQ(PawnStructureCount(0), 6);
    EXPECT_EQ(pe.tFiles[0], 0b11010101);   // files a, c, e, g, h
    EXPECT_EQ(pe.tFiles[1], 0b10000011);
    EXPECT_EQ(pe.OpenFiles, 0b00101000);   // d and f
    EXPECT_EQ(pe.tSingleFirstP[0][2], 3);  // c5 is row 3
    EXPECT_EQ(pe.tLastP[0][2], 4);         // c4
    EXPECT_EQ(pe.tPassed[0], 1 << 4);      // e4 only: b7 still guards c6
    EXPECT_EQ(pe.tFirstPP[0], 0x44);
    EXPECT_EQ(pe.tDist[0], 4);
    EXPECT_EQ(pe.tPassed[1], 0);
    EXPECT_EQ(pe.tDist[1], 8);
    EXPECT_EQ(DistToQueen(pe), 4);
    EXPECT_TRUE(IsPawnEnding());
    // Marks of the structure: pawns, pawn attacks, bishop blocks and rook targets.
    EXPECT_EQ(t88PawnStruct[0x44] & (PsWhitePawn | PsWhiteBlock), PsWhitePawn | PsWhiteBlock);
    EXPECT_TRUE(t88PawnStruct[0x33] & PsWhiteAttack);   // d5 by e4 and c4
    EXPECT_TRUE(t88PawnStruct[0x20] & PsBlackAttack);   // a6 by b7
    EXPECT_TRUE(t88PawnStruct[0x11] & PsBlackBlock);    // own pawn b7
    EXPECT_FALSE(t88PawnStruct[0x11] & PsWhiteBlock);   // b7 undefended: a bishop may take it
    EXPECT_TRUE(t88PawnStruct[0x11] & PsWhiteRookMark); // and a rook on the b-file presses it
    EXPECT_FALSE(t88PawnStruct[0x10] & PsWhiteRookMark);   // a-file has a white pawn
    // The same structure mirrored scores the opposite.
    const int eval = pe.eval;
    ASSERT_TRUE(Load("4k3/p5p1/7p/2p1p3/2p5/7P/PP6/4K3 b - - 0 1"));
    EXPECT_EQ(CurrentPawnEntry().eval, -eval);
}

TEST_F(EvalTest, PassedPawnGainsWithRankAndFreePath)
{
    int last = -1000;
    for (const char* fen : { "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "4k3/8/8/8/8/P7/8/4K3 w - - 0 1",
                             "4k3/8/8/8/P7/8/8/4K3 w - - 0 1", "4k3/8/8/P7/8/8/8/4K3 w - - 0 1",
                             "4k3/8/P7/8/8/8/8/4K3 w - - 0 1", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1" }) {
        ASSERT_TRUE(Load(fen));
        const int v = PawnStructureEval();
        EXPECT_GT(v, last) << fen;
        last = v;
    }
    ASSERT_TRUE(Load("4k3/8/8/P7/8/8/8/4K3 w - - 0 1"));
    const int free = PawnStructureEval();
    ASSERT_TRUE(Load("n3k3/8/8/P7/8/8/8/4K3 w - - 0 1"));   // a knight on the queening square
    EXPECT_LT(PawnStructureEval(), free);
}

TEST_F(EvalTest, TrappedBishopAndItsWaiver)
{
    // White to move at the root: White's own bishop is trapped by b6 alone.
    // Pawns on h2 and h7 keep both sides able to win, so no score is scaled down.
    ASSERT_TRUE(Load("4k3/B6p/1p6/8/8/8/7P/4K3 w - - 0 1"));
    EXPECT_EQ(evs.fWaiver, 0);
    const int trappedAlone = WhiteEval();
    ASSERT_TRUE(Load("4k3/B1p4p/1p6/8/8/8/7P/4K3 w - - 0 1"));
    const int trappedFully = WhiteEval();
    // Black at the root: White's bishop counts as trapped only with c7 too.
    ASSERT_TRUE(Load("4k3/B6p/1p6/8/8/8/7P/4K3 b - - 0 1"));
    EXPECT_EQ(evs.fWaiver, 1);
    const int notTrapped = WhiteEval();
    EXPECT_GT(notTrapped - trappedAlone, 100);
    ASSERT_TRUE(Load("4k3/B1p4p/1p6/8/8/8/7P/4K3 b - - 0 1"));
    EXPECT_LT(WhiteEval(), trappedFully + 60);
}

TEST_F(EvalTest, WoodyFavoursTheQueenOfTheRootSide)
{
    ASSERT_EQ(evs.SetMode('w'), 0);
    ASSERT_TRUE(Load("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1"));
    EXPECT_EQ(evs.Permanent(WQ)[0x44] - evs.Permanent(BQ)[0x44], 100);
    EXPECT_EQ(evs.ModeTermCount(), 8);
    ASSERT_TRUE(Load("3qk3/8/8/8/8/8/8/3QK3 b - - 0 1"));
    EXPECT_EQ(evs.Permanent(BQ)[0x44] - evs.Permanent(WQ)[0x44], 100);
    // Tables rebuilt inside the search keep the root side's bonus.
    ASSERT_TRUE(Load("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1"));
    CRandom rnd;
    ASSERT_TRUE(RandomMove(rnd));
    ASSERT_EQ(hmCurrent->player, 1);
    evs.Rebuild();
    EXPECT_EQ(evs.Permanent(WQ)[0x44] - evs.Permanent(BQ)[0x44], 100);
}

TEST_F(EvalTest, MobilityCountsPseudoLegalMoves)
{
    ASSERT_TRUE(Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(evs.TermValue(TermMobility), 0);
    // Rook 10 and king 5 moves against the black king's 5: 10 / 4.
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    EXPECT_EQ(evs.TermValue(TermMobility), 2);
    EXPECT_EQ(evs.ModeLetter(), 'f');   // restored
}

TEST_F(EvalTest, LazyBoundsAreHonest)
{
    // A prepared node, then its children: every lazy result that falls
    // outside the window is a true bound of the full evaluation.
    CRandom rnd;
    const std::vector<std::string> fens = DataPositions(LongTests() ? 100000 : 40);
    if (fens.empty())
        GTEST_SKIP() << "no positions: " << QUARN_DATA_DIR << " is absent";
    int nodes = 0, beyond = 0;
    for (const std::string& fen : fens) {
        ASSERT_TRUE(Load(fen)) << fen;
        for (int ply = 0; ply < 6 && RandomMove(rnd); ply++) {
            const int margin = evs.evalLazy;
            const int s = hmCurrent->eval + evs.evalOnMove;
            const int full = evs.Scale(evs.FullEval());
            ASSERT_LE(std::abs(evs.FullEval() - s), margin) << fen << " ply " << ply;
            int raw = -evs.ConstantSum;
            for (int i = 0; i < evs.NodeFunctions; i++)
                raw += evs.tpfnNode[i]();
            nodes++;
            if (std::abs(raw) > margin)
                beyond++;
            for (int w = -400; w <= 400; w += 50) {
                const int alpha = s + w - 30, beta = s + w + 30;
                const int lazy = LazyEval(alpha, beta);
                if (lazy <= alpha)
                    ASSERT_LE(full, lazy) << fen;
                else if (lazy >= beta)
                    ASSERT_GE(full, lazy) << fen;
                else
                    ASSERT_EQ(full, lazy) << fen;
            }
        }
    }
    // The clamp is a safety net: the functions rarely need it.
    EXPECT_LT(beyond * 50, nodes) << beyond << " of " << nodes;
}

TEST_F(EvalTest, IncrementalEvalMatchesTheTablesBelowThePreparation)
{
    CRandom rnd;
    for (char c : { 'f', 'm', 'k', '0' }) {
        ASSERT_EQ(evs.SetMode(c), 0);
        for (const std::string& fen : DataPositions(LongTests() ? 2000 : 15)) {
            ASSERT_TRUE(Load(fen));
            // Prepare a few plies in, as the search does, then go deeper and back.
            for (int i = 0; i < 2 && RandomMove(rnd); i++) {}
            evs.Prepare();
            const int prepared = iCurrent;
            ASSERT_EQ(hmCurrent->eval, RecomputedEval());
            for (int step = 0; step < 40; step++) {
                const uint32_t r = rnd.NextWord() % 4;
                if (r == 0 && iCurrent > prepared) {
                    if (IsNullMove(hmCurrent->move)) UnmakeNullMove(); else UnmakeMove();
                } else if (r == 1 && iCurrent < LineLength - 2 && !InCheck()) {
                    // Never a null move in check: the king would be taken next.
                    MakeNullMove();
                } else if (iCurrent < LineLength - 2 && !RandomMove(rnd)) {
                    break;
                }
                ASSERT_EQ(hmCurrent->eval, RecomputedEval()) << fen << " mode " << c;
            }
        }
    }
}

TEST_F(EvalTest, EvaluationIsColourSymmetric)
{
    CRandom rnd;
    const std::vector<std::string> fens = DataPositions(LongTests() ? 100000 : 60);
    if (fens.empty())
        GTEST_SKIP() << "no positions: " << QUARN_DATA_DIR << " is absent";
    for (char c : { 'f', 'k', 'm' }) {
        ASSERT_EQ(evs.SetMode(c), 0);
        for (const std::string& fen : fens) {
            CPosition pos;
            ASSERT_EQ(pos.SetFEN(fen.c_str(), 0), 0) << fen;
            int e = 0, es = 0;
            EXPECT_EQ(EvaluationSymmetry(pos, e, es), 0) << fen << " mode " << c << ": " << e << " vs " << es;
            // And some positions further on.
            LoadPosition(pos);
            for (int i = 0; i < 8 && RandomMove(rnd); i++) {}
            CPosition later;
            ToCPosition(later);
            EXPECT_EQ(EvaluationSymmetry(later, e, es), 0) << fen << " mode " << c << ": " << e << " vs " << es;
        }
    }
}

TEST_F(EvalTest, KingSafetyHasNoDefects)
{
    const std::vector<std::string> fens = DataPositions(LongTests() ? 100000 : 30);
    if (fens.empty())
        GTEST_SKIP() << "no positions: " << QUARN_DATA_DIR << " is absent";
    for (const std::string& fen : fens) {
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(fen.c_str(), 0), 0) << fen;
        int ks = 0, ksSym = 0;
        EXPECT_EQ(KingSafetyDefects(pos, ks, ksSym), 0) << fen << ": " << ks << " vs " << ksSym;
    }
    EXPECT_EQ(evs.ModeLetter(), 'f');
}

TEST_F(EvalTest, DiagnosticsRefusePositionsWithoutBothKings)
{
    ASSERT_TRUE(Load("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    for (const char* fen : { "8/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/8 w - - 0 1",
                             "4k3/8/8/8/8/8/8/3KK3 w - - 0 1" }) {
        CPosition pos;
        if (pos.SetFEN(fen, 0) != 0)
            continue;   // the position reader may refuse it already
        int a = 1, b = 1;
        EXPECT_EQ(EvaluationSymmetry(pos, a, b), -1) << fen;
        EXPECT_EQ(KingSafetyDefects(pos, a, b), -1) << fen;
        EXPECT_EQ(a, 0);
    }
    EXPECT_EQ(Pieces[0], 1);   // the loaded position is untouched
}

TEST_F(EvalTest, KingSafetyPrefersShelterAndPunishesAttackers)
{
    ASSERT_EQ(evs.SetMode('k'), 0);
    ASSERT_TRUE(Load("r4rk1/5ppp/8/8/8/8/5PPP/R4RK1 w - - 0 1"));
    EXPECT_EQ(WhiteEval(), 0);
    // White's shelter gone: g2 pushed to g4.
    ASSERT_TRUE(Load("r2q1rk1/5ppp/8/8/6P1/8/5P1P/R2Q1RK1 w - - 0 1"));
    EXPECT_LT(WhiteEval(), 0);
    // Black queen and knight close to White's king.
    ASSERT_TRUE(Load("r4rk1/5ppp/8/8/8/5n2/5PPq/R2Q1RK1 w - - 0 1"));
    const int attacked = WhiteEval();
    ASSERT_TRUE(Load("r4rk1/5ppp/8/8/8/n7/q4PPP/R2Q1RK1 w - - 0 1"));
    EXPECT_LT(attacked, WhiteEval());
    // A king that lost its rights in the centre is worse than one that keeps them.
    ASSERT_TRUE(Load("r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq - 0 1"));
    const int rights = WhiteEval();
    ASSERT_TRUE(Load("r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w kq - 0 1"));
    EXPECT_LT(WhiteEval(), rights);
}

TEST_F(EvalTest, BenchmarkRunsAndRestoresTheMode)
{
    ASSERT_EQ(evs.SetMode('m'), 0);
    std::string report;
    const double rate = BenchEvaluations(2000, &report);
    EXPECT_GT(rate, 0.0);
    EXPECT_EQ(evs.ModeLetter(), 'm');
    EXPECT_NE(report.find("evals/s"), std::string::npos);
}

}  // namespace

namespace {

// What the preparation added to a piece's table on a square.
int Prepared(int piece, int sq) { return evs.Working(piece)[sq] - evs.Permanent(piece)[sq]; }

// Light material and no queens keep king safety and development out of these tables.
TEST_F(EvalTest, PreparedTablesFollowThePawns)
{
    // Rook files: open (+9 both), half-open for the side without pawns (+4).
    ASSERT_TRUE(Load("8/1p4k1/8/8/8/8/1P4K1/R7 w - - 0 1"));
    EXPECT_EQ(Prepared(WR, 0x70), 9);
    EXPECT_EQ(Prepared(BR, 0x70), 9);
    EXPECT_EQ(Prepared(WR, 0x71), 0);
    ASSERT_TRUE(Load("8/6k1/8/8/8/8/1P4K1/R7 w - - 0 1"));
    EXPECT_EQ(Prepared(WR, 0x71), 8);   // not open, but behind the passed b2 pawn
    EXPECT_EQ(Prepared(BR, 0x71), 4);
    // Behind a passed pawn on the fifth rank: 12 from the pawn down to the first rank.
    ASSERT_TRUE(Load("8/6k1/8/3P4/8/8/6K1/R7 w - - 0 1"));
    EXPECT_EQ(Prepared(WR, 0x33), 12);
    EXPECT_EQ(Prepared(WR, 0x73), 12);
    EXPECT_EQ(Prepared(WR, 0x23), 0);
    EXPECT_EQ(Prepared(BR, 0x73), 4);
    // A weak pawn on a file without own pawns: 5 for the rook behind it.
    ASSERT_TRUE(Load("8/6k1/3p4/8/8/8/6K1/R7 w - - 0 1"));
    EXPECT_EQ(Prepared(WR, 0x33), 4 + 5);   // half-open d-file, below the marked d6 pawn
    EXPECT_EQ(Prepared(WR, 0x13), 4);       // above it nothing more

    // Knight outpost on e5, guarded by d4, out of reach of black pawns.
    ASSERT_TRUE(Load("8/6k1/8/4N3/3P4/8/6K1/8 w - - 0 1"));
    EXPECT_EQ(Prepared(WN, 0x34), 10);
    ASSERT_TRUE(Load("8/5pk1/8/4N3/3P4/8/6K1/8 w - - 0 1"));   // f7 can chase it
    EXPECT_EQ(Prepared(WN, 0x34), 0);
    ASSERT_TRUE(Load("8/6k1/8/3p4/4n3/8/5PK1/8 w - - 0 1"));   // the mirror for Black, f2 chases
    EXPECT_EQ(Prepared(BN, 0x44), 0);
    ASSERT_TRUE(Load("8/6k1/8/3p4/4n3/8/6K1/8 w - - 0 1"));
    EXPECT_EQ(Prepared(BN, 0x44), 10);

    // Bishops: 2 x reachable squares - 10.
    ASSERT_TRUE(Load("8/6k1/8/8/8/8/6K1/8 w - - 0 1"));
    EXPECT_EQ(Prepared(WB, 0x70), 4);
    EXPECT_EQ(Prepared(WB, 0x43), 16);
    EXPECT_EQ(Prepared(BB, 0x43), 16);
    ASSERT_TRUE(Load("8/6k1/8/8/8/8/1P4K1/8 w - - 0 1"));   // own pawn b2 walls in a1
    EXPECT_EQ(Prepared(WB, 0x70), -10);
    EXPECT_EQ(Prepared(BB, 0x70), 4);    // the undefended b2 leaves the diagonal open
    ASSERT_TRUE(Load("4k3/8/8/8/8/2p5/8/4K3 w - - 0 1"));   // nor does c3 end it for White
    EXPECT_EQ(Prepared(WB, 0x70), 4);
}

}  // namespace
