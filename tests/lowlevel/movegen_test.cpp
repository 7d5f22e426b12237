// Perft against published counts, agreement with the chess library's legal
// moves, and the written order and special cases of the generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "chesslib/movegen.h"
#include "lowlevel/movegen.h"
#include "lowtestutil.h"

using namespace lowtest;

namespace {

const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char kszKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

struct CPerftCase {
    const char* fen;
    int depth;
    uint64_t leaves;
};

// The six widely published positions; the deeper rows only with QUARN_LONG_TESTS.
const CPerftCase tStandard[] = {
    { kszStart, 4, 197281 },
    { kszKiwipete, 3, 97862 },
    { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238 },
    { "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467 },
    { "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379 },
    { "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890 },
};
const CPerftCase tStandardLong[] = {
    { kszStart, 6, 119060324 },
    { kszKiwipete, 5, 193690690 },
    { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083 },
    { "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292 },
    { "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194 },
    { "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551 },
};

bool LongTests() { return std::getenv("QUARN_LONG_TESTS") != nullptr; }

// Legal moves of the side to move, as the search's picker would accept them.
std::vector<uint32_t> LegalMoves()
{
    uint32_t moves[MaxMoves];
    int n = GenerateMoves(hmCurrent->player, moves);
    std::vector<uint32_t> legal;
    for (int i = 0; i < n; i++) {
        uint32_t m = moves[i];
        if ((MoveFlags(m) == MoveKingSide || MoveFlags(m) == MoveQueenSide) && IsCastlingBlocked(m))
            continue;
        MakeMove(m);
        if (!LastMoveIllegal())
            legal.push_back(m);
        UnmakeMove();
    }
    return legal;
}

}  // namespace

TEST(PerftTest, StandardPositions)
{
    for (const auto& c : tStandard) {
        Load(c.fen);
        EXPECT_EQ(Perft(c.depth), c.leaves) << c.fen;
        EXPECT_EQ(PerftBulk(c.depth), c.leaves) << c.fen;
        ExpectConsistent(c.fen);
    }
    if (!LongTests())
        GTEST_SKIP() << "deeper counts need QUARN_LONG_TESTS";
    for (const auto& c : tStandardLong) {
        Load(c.fen);
        EXPECT_EQ(PerftBulk(c.depth), c.leaves) << c.fen;
    }
    Load(kszKiwipete);
    EXPECT_EQ(Perft(4), 4085603u);
}

// Every record of the public perft files, to the deepest depth whose count
// stays under the budget (much larger with QUARN_LONG_TESTS).
TEST(PerftTest, PublicCollections)
{
    const std::string dir = std::string(QUARN_DATA_DIR) + "/perft/";
    const char* tFiles[] = { "perftsuite.epd", "perft_cpw6.epd", "perft_special_cw.epd",
                             "perft_double_check_ferdy.epd", "perft_random_marcel.epd" };
    const uint64_t budget = LongTests() ? 500000 : 3000;
    int records = 0, checked = 0;
    for (const char* file : tFiles) {
        auto recs = ReadPerftFile(dir + file);
        if (recs.empty())
            GTEST_SKIP() << "perft data not found in " << dir;
        for (const auto& rec : recs) {
            records++;
            int depth = 0;
            uint64_t expected = 0;
            for (auto [d, n] : rec.counts)
                if (n <= budget && d > depth) {
                    depth = d;
                    expected = n;
                }
            // A double-check record has only its fourth depth: use depth 1
            // against the library, below, when it is too deep here.
            if (!depth)
                continue;
            Load(rec.fen);
            ASSERT_EQ(PerftBulk(depth), expected) << file << ": " << rec.fen << " depth " << depth;
            checked++;
        }
    }
    EXPECT_GT(records, 7000);
    EXPECT_GT(checked, 6000);
}

TEST(MoveGenTest, AgreesWithLibraryLegalMoves)
{
    const std::string dir = std::string(QUARN_DATA_DIR) + "/perft/";
    auto recs = ReadPerftFile(dir + "perft_special_cw.epd");
    auto more = ReadPerftFile(dir + "perft_double_check_ferdy.epd");
    recs.insert(recs.end(), more.begin(), more.end());
    auto suite = ReadPerftFile(dir + "perftsuite.epd");
    recs.insert(recs.end(), suite.begin(), suite.end());
    if (recs.empty())
        GTEST_SKIP() << "perft data not found in " << dir;

    std::mt19937 rng(12345);
    CMoveGenerator gen;
    int positions = 0;
    for (const auto& rec : recs) {
        Load(rec.fen);
        // A short random game from each record, comparing at every position.
        for (int ply = 0; ply < 12; ply++) {
            CPosition pos;
            ToCPosition(pos);
            gen.Reset(pos);
            std::set<uint32_t> library;
            for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext)
                library.insert(uint32_t(p->mv.From) | uint32_t(p->mv.To) << 8 | uint32_t(p->mv.Special) << 16);
            auto legal = LegalMoves();
            std::set<uint32_t> engine;
            for (uint32_t m : legal) {
                CMove mv = ToCMove(m);
                engine.insert(uint32_t(mv.From) | uint32_t(mv.To) << 8 | uint32_t(mv.Special) << 16);
                ASSERT_EQ(FromCMove(mv), m);
            }
            ASSERT_EQ(engine, library) << rec.fen << " after " << ply << " plies";
            ASSERT_EQ(legal.size(), engine.size());
            positions++;
            if (legal.empty() || LineFull())
                break;
            MakeMove(legal[rng() % legal.size()]);
        }
    }
    EXPECT_GT(positions, 2000);
}

TEST(MoveGenTest, PromotionsQueenFirstAndOnlyQueenInCaptures)
{
    Load("1n5k/P7/8/8/8/8/8/K7 w - - 0 1");
    uint32_t moves[MaxMoves];
    int n = GenerateMoves(0, moves);
    std::vector<int> tPromo;   // flags of a7-a8, then of a7xb8, in order
    std::vector<int> tCapt;
    for (int i = 0; i < n; i++) {
        if (MoveFrom(moves[i]) != 0x10) continue;
        (MoveTo(moves[i]) == 0x00 ? tPromo : tCapt).push_back(MoveFlags(moves[i]));
    }
    const std::vector<int> tOrder = { 3, 1, 2, 4 };
    EXPECT_EQ(tPromo, tOrder);
    EXPECT_EQ(tCapt, tOrder);
    n = GenerateCaptures(0, moves);
    std::vector<uint32_t> tExpected = { MakeEngineMove(0x10, 0x00, 3, 0), MakeEngineMove(0x10, 0x01, 3, BN) };
    EXPECT_EQ(std::vector<uint32_t>(moves, moves + n), tExpected);
}

TEST(MoveGenTest, CastlingGeneratedEvenInCheckOrThroughAttacks)
{
    const uint32_t ks = MakeEngineMove(SqE1, SqG1, MoveKingSide, 0);
    const uint32_t qs = MakeEngineMove(SqE1, SqE1 - 2, MoveQueenSide, 0);
    struct { const char* fen; int fKsBlocked; int fQsBlocked; } tCases[] = {
        { "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0, 0 },
        { "4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", 1, 1 },   // in check
        { "5rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1", 1, 0 },    // f1 attacked
        { "3r2k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0, 1 },   // d1 attacked
        { "1r4k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", 0, 0 },   // b1 may be attacked
    };
    for (const auto& c : tCases) {
        Load(c.fen);
        uint32_t moves[MaxMoves];
        int n = GenerateMoves(0, moves);
        EXPECT_NE(std::find(moves, moves + n, ks), moves + n) << c.fen;
        EXPECT_NE(std::find(moves, moves + n, qs), moves + n) << c.fen;
        EXPECT_EQ(IsCastlingBlocked(ks), c.fKsBlocked) << c.fen;
        EXPECT_EQ(IsCastlingBlocked(qs), c.fQsBlocked) << c.fen;
    }
    // A piece between king and rook stops the generator itself.
    Load("4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1");
    uint32_t moves[MaxMoves];
    int n = GenerateMoves(0, moves);
    EXPECT_EQ(std::find(moves, moves + n, ks), moves + n);
    EXPECT_EQ(std::find(moves, moves + n, qs), moves + n);
}

TEST(MoveGenTest, TwoEnPassantCapturesRightFirst)
{
    Load("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
    const int e5 = SquareOf(4, 4), e6 = SquareOf(4, 5);
    ASSERT_EQ(hmCurrent->sqEnPassant, e5);
    uint32_t moves[MaxMoves];
    for (int fCaptures = 0; fCaptures < 2; fCaptures++) {
        int n = fCaptures ? GenerateCaptures(0, moves) : GenerateMoves(0, moves);
        ASSERT_GE(n, 2);
        EXPECT_EQ(moves[n - 2], MakeEngineMove(e5 + 1, e6, MoveEnPassant, 0));
        EXPECT_EQ(moves[n - 1], MakeEngineMove(e5 - 1, e6, MoveEnPassant, 0));
    }
}

TEST(MoveGenTest, KingStepsComeFirstInTheirOrder)
{
    Load("4k3/8/8/8/3K4/8/8/8 w - - 0 1");
    const int d4 = SquareOf(3, 3);
    uint32_t moves[MaxMoves];
    ASSERT_EQ(GenerateMoves(0, moves), 8);
    const int tStep[8] = { 1, 17, 16, 15, -1, -17, -16, -15 };
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(moves[i], MakeEngineMove(d4, d4 + tStep[i], 0, 0));
}

TEST(MoveGenTest, SmallestDefender)
{
    // White to move; black defends d5 with pawn e6, knight f6 and bishop b7,
    // g4 with the knight only, and nothing defends a3.
    Load("4k3/1b6/4pn2/3p4/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(SmallestDefender(SquareOf(3, 4), 4096), 100);
    EXPECT_EQ(SmallestDefender(SquareOf(6, 3), 4096), 350);
    EXPECT_EQ(SmallestDefender(SquareOf(6, 3), 300), 300);   // none below the bound
    EXPECT_EQ(SmallestDefender(SquareOf(0, 2), 4096), 4096);
}

TEST(MoveGenTest, LosingCapture)
{
    // Bishop b3 takes the pawn on e6.
    const int b3 = SquareOf(1, 2), e6 = SquareOf(4, 5);
    struct { const char* fen; int fLosing; } tCases[] = {
        { "k7/6n1/4p3/8/8/1B6/8/4K3 w - - 0 1", 1 },      // knight defends, no support
        { "k7/6n1/4p3/8/8/1B6/Q7/4K3 w - - 0 1", 0 },     // queen behind on the line
        { "k7/6n1/4p3/8/8/1B6/8/Q3K3 w - - 0 1", 1 },     // queen, but not behind
        { "k7/6n1/4p3/8/5N2/1B6/8/4K3 w - - 0 1", 0 },    // a second capture on e6
        { "k7/3p4/4p3/8/8/1B6/Q7/4K3 w - - 0 1", 1 },     // pawn defends: support is no help
        { "k7/8/4p3/8/8/1B6/8/4K3 w - - 0 1", 0 },        // undefended
    };
    for (const auto& c : tCases) {
        Load(c.fen);
        uint32_t capts[MaxMoves];
        int n = GenerateCaptures(0, capts);
        uint32_t m = MakeEngineMove(b3, e6, 0, BP);
        ASSERT_NE(std::find(capts, capts + n, m), capts + n) << c.fen;
        EXPECT_EQ(IsLosingCapture(m, capts, n), c.fLosing) << c.fen;
    }
}

TEST(MoveGenTest, BrokenPositionNeverTakesTheKing)
{
    // Black is in check with White to move: taking the king would break the
    // piece lists, so no generator offers it and perft leaves the state whole.
    Load("4k3/8/8/8/8/8/8/K3R3 w - - 0 1");
    uint32_t moves[MaxMoves];
    for (int fCaptures = 0; fCaptures < 2; fCaptures++) {
        int n = fCaptures ? GenerateCaptures(0, moves) : GenerateMoves(0, moves);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(MoveCaptured(moves[i]), 0) << std::hex << moves[i];
    }
    Perft(3);
    PerftBulk(3);
    ExpectConsistent("after perft");
    EXPECT_EQ(tsqPiece[16], SqE8);
}

TEST(ConversionTest, MovesBothWays)
{
    Load("r3k2r/1P6/8/3Pp3/8/8/8/R3K2R w KQkq e6 0 1");
    auto legal = LegalMoves();
    int nSpecial = 0;
    for (uint32_t m : legal) {
        CMove mv = ToCMove(m);
        EXPECT_EQ(FromCMove(mv), m);
        nSpecial += mv.Special != 0;
    }
    EXPECT_EQ(nSpecial, 2 + 8 + 1);   // castlings, b8 and a8 promotions, en passant
    EXPECT_EQ(FromCMove(CMove{}), NullMove);
    EXPECT_EQ(ToCMove(NoMove).AsLong(), 0u);
}
