// Loading, make/unmake and the incremental state, draws, root moves and the
// long random property run against full recomputation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "chesslib/movegen.h"
#include "lowlevel/movegen.h"
#include "lowtestutil.h"
#include "util/random.h"

using namespace lowtest;

namespace {

const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Searches the generated moves of the side to move for from and to; flags -1 matches any flags.
// When nothing matches it records a non-fatal failure and returns 0.
uint32_t FindMove(int from, int to, int flags = -1)
{
    uint32_t moves[MaxMoves];
    int n = GenerateMoves(hmCurrent->player, moves);
    for (int i = 0; i < n; i++)
        if (MoveFrom(moves[i]) == from && MoveTo(moves[i]) == to && (flags < 0 || MoveFlags(moves[i]) == flags))
            return moves[i];
    ADD_FAILURE() << "no move " << from << "-" << to;
    return 0;
}

// Turns a name such as "e2" into file 4 and rank 1 for SquareOf; the name is not checked.
int Sq(const char* psz) { return SquareOf(psz[0] - 'a', psz[1] - '1'); }

// Also checks the fast legality test against the full one on every move.
std::vector<uint32_t> Legal()
{
    // Castling with a blocked path is dropped before it is made. Each other move is made, the fast
    // legality test (given the check state from before the move) is compared with the full one,
    // the move is kept only when the full test passes, and it is undone.
    uint32_t moves[MaxMoves];
    int n = GenerateMoves(hmCurrent->player, moves);
    const int fInCheck = InCheck();
    std::vector<uint32_t> legal;
    for (int i = 0; i < n; i++) {
        uint32_t m = moves[i];
        if ((MoveFlags(m) == MoveKingSide || MoveFlags(m) == MoveQueenSide) && IsCastlingBlocked(m))
            continue;
        MakeMove(m);
        EXPECT_EQ(LastMoveIllegalFast(fInCheck), LastMoveIllegal()) << std::hex << m;
        if (!LastMoveIllegal())
            legal.push_back(m);
        UnmakeMove();
    }
    return legal;
}

// Copies the board, the piece lists, the index table, both piece counts, the current history entry
// and the ply index, so that an undo can be compared with the state before the move.
struct CSnapshot {
    int board[186], list[32], count[2], index[128];
    CHistoryMove entry;
    int i;
    void Take()
    {
        std::memcpy(board, tBoard, sizeof board);
        std::memcpy(list, tsqPiece, sizeof list);
        std::memcpy(index, tIndex, sizeof index);
        count[0] = Pieces[0];
        count[1] = Pieces[1];
        entry = *hmCurrent;
        i = iCurrent;
    }
    // Lists may be reordered by a capture and its undo; the squares per side are not.
    void ExpectSame() const
    {
        ASSERT_EQ(0, std::memcmp(board, tBoard, sizeof board));
        ASSERT_EQ(count[0], Pieces[0]);
        ASSERT_EQ(count[1], Pieces[1]);
        ASSERT_EQ(i, iCurrent);
        ASSERT_EQ(entry.h, hmCurrent->h);
        ASSERT_EQ(entry.hPawns, hmCurrent->hPawns);
        ASSERT_EQ(entry.eval, hmCurrent->eval);
        ASSERT_EQ(entry.sqEnPassant, hmCurrent->sqEnPassant);
        ASSERT_EQ(entry.CastlingFlags, hmCurrent->CastlingFlags);
        ASSERT_EQ(entry.Reversibles, hmCurrent->Reversibles);
    }
};

}  // namespace

TEST(KeysTest, DrawnInTheWrittenOrder)
{
    // Replays CRandom(0): squares 119 down to 0, codes 127 down to 0 within
    // each (kept only on the board and up to 0x50), then en passant 119..0,
    // the castling bits 1, 2, 4, 8 and the side key; lower half first.
    CRandom rnd;
    // Each key is two 32-bit words, the first drawn giving the low half.
    auto draw = [&rnd]() {
        uint64_t lo = rnd.NextWord();
        return lo | uint64_t(rnd.NextWord()) << 32;
    };
    for (int sq = 119; sq >= 0; sq--)
        for (int code = 127; code >= 0; code--) {
            uint64_t key = draw();
            // Keys for codes above 0x50 are drawn and discarded, which keeps the sequence aligned;
            // squares off the board draw a key but must hold 0.
            if (code <= 0x50) {
                ASSERT_EQ(thPiece[code][sq], OnBoard(sq) ? key : 0) << sq << " " << code;
            }
        }
    for (int sq = 119; sq >= 0; sq--)
        ASSERT_EQ(thEnPassant[sq], draw()) << sq;
    // thCastling[f] is the XOR of the keys of the bits set in f: 0 gives 0, 8 gives the fourth
    // key, 15 gives all four.
    uint64_t tBit[4];
    for (auto& key : tBit)
        key = draw();
    EXPECT_EQ(hWhiteToMove, draw());
    EXPECT_EQ(thCastling[0], 0u);
    EXPECT_EQ(thCastling[1], tBit[0]);
    EXPECT_EQ(thCastling[8], tBit[3]);
    EXPECT_EQ(thCastling[15], tBit[0] ^ tBit[1] ^ tBit[2] ^ tBit[3]);
}

TEST(LoadTest, StartPosition)
{
    Load(kszStart);
    EXPECT_EQ(Board(SqE1), WK);
    EXPECT_EQ(Board(SqD8), BQ);
    EXPECT_EQ(Board(Sq("e2")), WP);
    // Each side's list starts with its king, White at index 0 and Black at index 16.
    EXPECT_EQ(tsqPiece[0], SqE1);
    EXPECT_EQ(tsqPiece[16], SqE8);
    EXPECT_EQ(Pieces[0], 16);
    EXPECT_EQ(Pieces[1], 16);
    EXPECT_EQ(hmCurrent->CastlingFlags, 15);
    EXPECT_EQ(hmCurrent->move, NoMove);
    EXPECT_EQ(iCurrent, 0);
    EXPECT_EQ(hmRoot, 0);
    ExpectConsistent("start");
    CPosition pos;
    ToCPosition(pos);
    CPosition expected;
    ASSERT_TRUE(ParseFEN(kszStart, expected));
    EXPECT_EQ(0, std::memcmp(pos.Board, expected.Board, 64));
    EXPECT_EQ(pos.Player, 0);
    EXPECT_EQ(pos.WhiteOO + pos.WhiteOOO + pos.BlackOO + pos.BlackOOO, 4);
    EXPECT_EQ(pos.MoveNumber, 1);
}

TEST(LoadTest, LoneKingsAndBadRights)
{
    Load("8/8/8/4k3/8/8/8/4K3 b KQkq e3 0 1");
    EXPECT_EQ(Pieces[0], 1);
    EXPECT_EQ(Pieces[1], 1);
    EXPECT_EQ(hmCurrent->player, 1);
    // Rights without king and rook at home and an en-passant square without
    // its pawn would make the generator move pieces that are not there.
    EXPECT_EQ(hmCurrent->CastlingFlags, 0);
    EXPECT_EQ(hmCurrent->sqEnPassant, 0);
    ExpectConsistent("kings");
}

TEST(LoadTest, MissingKingIsFatal)
{
    CPosition pos;
    ASSERT_TRUE(ParseFEN("8/8/8/8/8/8/8/4K3 w - - 0 1", pos));
    // A death test: loading must exit with code 1 whether the black or the white king is missing.
    EXPECT_EXIT(LoadPosition(pos), testing::ExitedWithCode(1), "");
    ASSERT_TRUE(ParseFEN("4k3/8/8/8/8/8/8/8 w - - 0 1", pos));
    EXPECT_EXIT(LoadPosition(pos), testing::ExitedWithCode(1), "");
}

TEST(MakeTest, DoublePushSetsEnPassantOnlyBesideAnEnemyPawn)
{
    // h2-h4 has no black pawn beside h4, so no en passant square is set; after e2-e4 the pawn on
    // d4 stands beside it, and sqEnPassant holds e4, the pushed pawn's square.
    Load("4k3/8/8/8/3p4/8/4P2P/4K3 w - - 0 1");
    uint64_t h0 = hmCurrent->h;
    MakeMove(FindMove(Sq("h2"), Sq("h4")));
    EXPECT_EQ(hmCurrent->sqEnPassant, 0);
    EXPECT_EQ(hmCurrent->Reversibles, 0);
    ExpectConsistent("h4");
    UnmakeMove();
    EXPECT_EQ(hmCurrent->h, h0);
    MakeMove(FindMove(Sq("e2"), Sq("e4")));
    EXPECT_EQ(hmCurrent->sqEnPassant, Sq("e4"));
    ExpectConsistent("e4");
    uint32_t ep = FindMove(Sq("d4"), Sq("e3"), MoveEnPassant);
    MakeMove(ep);
    EXPECT_EQ(Board(Sq("e4")), 0);
    // After dxe3 White keeps only the king and the h2 pawn.
    EXPECT_EQ(Pieces[0], 2);
    ExpectConsistent("dxe3");
    UnmakeMove();
    UnmakeMove();
    ExpectConsistent("back");
}

TEST(MakeTest, RookCaptureOnH8RemovesBlacksRight)
{
    Load("r3k2r/8/8/8/8/8/8/4K2R w Kkq - 0 1");
    MakeMove(FindMove(SqH1, SqH8));
    // Rxh8 takes White's K right with the moved rook and Black's right on that wing with the
    // captured one; 8 is what remains, and Black is down to king and a8 rook.
    EXPECT_EQ(hmCurrent->CastlingFlags, 8);
    EXPECT_EQ(Pieces[1], 2);
    ExpectConsistent("Rxh8");
}

TEST(MakeTest, CastlingAndPromotionRoundTrip)
{
    CRandomEvalTables tables(7);
    Load("r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 3 20");
    CSnapshot s0;
    s0.Take();
    // Promotion flags index tNew: 1 gives a rook, 2 a bishop, 3 a queen, 4 a knight; b7-a8 with
    // flag 4 also captures the a8 rook.
    struct { const char* from; const char* to; int flags; } tMoves[] = {
        { "e1", "g1", MoveKingSide }, { "e1", "c1", MoveQueenSide },
        { "b7", "b8", 3 }, { "b7", "a8", 4 }, { "b7", "b8", 1 },
    };
    for (const auto& mv : tMoves) {
        MakeMove(FindMove(Sq(mv.from), Sq(mv.to), mv.flags));
        ExpectConsistent(mv.from);
        EXPECT_EQ(hmCurrent->Reversibles, 0);
        // For castling the checked square is the rook's new square, f1 or d1, which must hold a
        // white rook.
        const int sqNew = mv.flags == int(MoveKingSide) ? SqF1 : mv.flags == int(MoveQueenSide) ? SqD1 : Sq(mv.to);
        const int tNew[5] = { 0, WR, WB, WQ, WN };
        EXPECT_EQ(Board(sqNew), mv.flags >= int(MoveKingSide) ? WR : tNew[mv.flags]);
        // Black replies with its own castling or promotion.
        for (uint32_t m : Legal())
            if (MoveFlags(m)) {
                MakeMove(m);
                ExpectConsistent("reply");
                UnmakeMove();
            }
        UnmakeMove();
        // After the move, the replies and the undo, the state must equal the snapshot taken before
        // the first move.
        s0.ExpectSame();
    }
}

TEST(MakeTest, NullMove)
{
    Load("4k3/8/8/8/3p4/8/4P3/4K3 w - - 7 30");
    MakeMove(FindMove(Sq("e2"), Sq("e4")));
    CSnapshot s;
    s.Take();
    MakeNullMove();
    // After e2-e4 Black is to move; the null move gives the move back to White, clears the e4 en
    // passant square and raises Reversibles from 0 to 1.
    EXPECT_EQ(hmCurrent->player, 0);
    EXPECT_EQ(hmCurrent->sqEnPassant, 0);
    EXPECT_EQ(hmCurrent->Reversibles, 1);
    EXPECT_EQ(hmCurrent->move, NullMove);
    EXPECT_FALSE(InCheckAfterLastMove());
    ExpectConsistent("null");
    UnmakeNullMove();
    s.ExpectSame();
}

TEST(DrawTest, FiftyMovesAndRepetitions)
{
    // At 99 reversible half-moves Ra2 makes 100, which is a draw.
    Load("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    EXPECT_FALSE(IsDraw());
    MakeMove(FindMove(SqA1, Sq("a2")));
    EXPECT_TRUE(IsDraw());

    // Inside the searched line one repetition is a draw.
    Load(kszStart);
    // Four knight moves bring the start position back after four plies.
    const char* tShuffle[4][2] = { { "g1", "f3" }, { "g8", "f6" }, { "f3", "g1" }, { "f6", "g8" } };
    for (auto& mv : tShuffle) {
        EXPECT_FALSE(IsDraw());
        MakeMove(FindMove(Sq(mv[0]), Sq(mv[1])));
    }
    EXPECT_TRUE(IsDraw());
    UnwindToRoot();

    // In the game before the root it takes a second repetition.
    for (auto& mv : tShuffle)
        ASSERT_EQ(MakeRootMove(FindMove(Sq(mv[0]), Sq(mv[1])), 0), 0);
    EXPECT_FALSE(IsDraw());
    for (auto& mv : tShuffle)
        ASSERT_EQ(MakeRootMove(FindMove(Sq(mv[0]), Sq(mv[1])), 0), 0);
    EXPECT_TRUE(IsDraw());
}

TEST(RootTest, FullLineRefusesAndTrimmingKeepsItShort)
{
    Load(kszStart);
    const char* tShuffle[4][2] = { { "g1", "f3" }, { "g8", "f6" }, { "f3", "g1" }, { "f6", "g8" } };
    int played = 0;
    // Root moves without trimming (second argument 0) fill the line up to LineLength-1; the next
    // one is refused with 1 and changes nothing.
    while (played < LineLength - 1) {
        auto& mv = tShuffle[played % 4];
        ASSERT_EQ(MakeRootMove(FindMove(Sq(mv[0]), Sq(mv[1])), 0), 0);
        played++;
    }
    EXPECT_EQ(iCurrent, LineLength - 1);
    CSnapshot s;
    s.Take();
    auto& next = tShuffle[played % 4];
    EXPECT_EQ(MakeRootMove(FindMove(Sq(next[0]), Sq(next[1])), 0), 1);
    s.ExpectSame();
    ExpectConsistent("full");

    // A long game of irreversible moves with trimming.
    std::mt19937 rng(99);
    Load(kszStart);
    // With trimming (argument 1) the line never grows more than 10 plies beyond the reversible
    // count, and the root follows each root move.
    for (int ply = 0; ply < 400; ply++) {
        auto legal = Legal();
        // Mate, stalemate or a draw restarts the game.
        if (legal.empty() || IsDraw())
            Load(kszStart);
        else
            ASSERT_EQ(MakeRootMove(legal[rng() % legal.size()], 1), 0);
        ASSERT_LE(iCurrent, hmCurrent->Reversibles + 10);
        ASSERT_EQ(iCurrent, hmRoot);
        ExpectConsistent("trimmed game");
    }
}

TEST(RootTest, RefusesMovesThatAreNotLegalHere)
{
    Load("4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1");
    CSnapshot s;
    s.Take();
    const uint32_t tBad[] = {
        MakeEngineMove(Sq("d4"), Sq("d5"), 0, 0),                 // from an empty square
        MakeEngineMove(SqE1, Sq("d2"), 0, 0),                     // into check
        MakeEngineMove(SqE1, SqE1 - 2, MoveQueenSide, 0),         // castling out of check
        MakeEngineMove(SqA1, Sq("a8"), 0, BK),                    // wrong captured code
        MakeEngineMove(SqA1, Sq("a4"), 3, 0),                     // a rook "promoting"
    };
    for (uint32_t m : tBad) {
        EXPECT_EQ(MakeRootMove(m, 0), 2) << std::hex << m;
        s.ExpectSame();
        ExpectConsistent("refused");
    }
    // Kxe2 with the right captured code BR is accepted; the null move that follows is also
    // accepted at the root and gives the move back to White.
    EXPECT_EQ(MakeRootMove(MakeEngineMove(SqE1, Sq("e2"), 0, BR), 0), 0);
    EXPECT_EQ(hmRoot, 1);
    EXPECT_EQ(MakeRootMove(NullMove, 0), 0);
    EXPECT_EQ(hmRoot, 2);
    EXPECT_EQ(hmCurrent->player, 0);
    ExpectConsistent("null at the root");
}

// Long random sequences of make, unmake, null moves, root moves (with and
// without trimming) and reloads, checked after every step.
TEST(PropertyTest, RandomSequencesMatchRecomputation)
{
    CRandomEvalTables tables(3);
    const char* tFens[] = {
        kszStart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    // A fixed seed makes every failure reproducible.
    std::mt19937 rng(20261212);
    CMoveGenerator gen;
    int steps = 0;
    for (const char* fen : tFens) {
        Load(fen);
        std::vector<CSnapshot> stack;   // state before each move above the root
        for (int step = 0; step < 5000; step++, steps++) {
            // op 0-44 makes a move, 45-74 undoes one, 75-81 makes a null move, 82-96 makes a root
            // move, the rest reloads; when a branch's condition fails the next one is tried, so a
            // mated side at the root ends in the reload branch.
            const int op = rng() % 100;
            auto legal = Legal();
            // Keeps two entries of the line free.
            if (op < 45 && !legal.empty() && iCurrent < LineLength - 2) {
                uint32_t m = legal[rng() % legal.size()];
                // Computed before the move: every move that gives check must have been flagged,
                // while a flagged move need not give check.
                const int fMayCheck = MayCheck(m);
                stack.emplace_back();
                stack.back().Take();
                MakeMove(m);
                ASSERT_EQ(InCheckAfterLastMove(), InCheck());
                if (InCheck()) {
                    ASSERT_TRUE(fMayCheck);
                }
            } else if (op < 75 && iCurrent > hmRoot) {
                // The top of the stack holds the state before exactly this move, real or null.
                if (IsNullMove(hmCurrent->move))
                    UnmakeNullMove();
                else
                    UnmakeMove();
                stack.back().ExpectSame();
                stack.pop_back();
            } else if (op < 82 && !InCheck() && iCurrent < LineLength - 2) {
                stack.emplace_back();
                stack.back().Take();
                MakeNullMove();
            } else if (op < 97 && !legal.empty()) {
                // Root moves are taken from the root position.
                const int trim = rng() & 1;
                UnwindToRoot();
                stack.clear();
                auto rootLegal = Legal();
                if (!rootLegal.empty()) {
                    uint32_t m = rootLegal[rng() % rootLegal.size()];
                    // A nonzero result is expected only for a full line; the position is then
                    // reloaded.
                    if (MakeRootMove(m, trim)) {
                        ASSERT_EQ(iCurrent, LineLength - 1);
                        Load(fen);
                    }
                }
            } else {
                // Convert and reload: the fresh state must equal the incremental one.
                CPosition pos;
                ToCPosition(pos);
                gen.Reset(pos);
                // The legal count must equal that of the chesslib generator, 0 when it finds no
                // legal moves.
                ASSERT_EQ(int(legal.size()), gen.GenerateLegal() ? gen.Count() : 0);
                uint64_t h = hmCurrent->h, hPawns = hmCurrent->hPawns;
                int eval = hmCurrent->eval;
                // Loading from scratch must reproduce both hash keys and the eval; no moves remain
                // above the root, so the stack is emptied.
                LoadPosition(pos);
                stack.clear();
                ASSERT_EQ(hmCurrent->h, h);
                ASSERT_EQ(hmCurrent->hPawns, hPawns);
                ASSERT_EQ(hmCurrent->eval, eval);
                if (legal.empty())
                    Load(fen);
            }
            ExpectConsistent(fen);
            // A failed ASSERT inside ExpectConsistent returns only from that helper; this stops
            // the test as well.
            if (HasFatalFailure())
                return;
        }
    }
    // Six positions of 5000 steps each.
    EXPECT_EQ(steps, 30000);
}
