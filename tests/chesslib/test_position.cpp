/*
 * Tests the chess position class and its console interfaces through their visible behaviour.
 * Positions are built from FEN or EPD text with SetFEN, and most checks read the text back with
 * GetFEN after moves, mirroring or refused input. Helpers at the top turn text into positions,
 * positions into strings and basic-notation moves into played moves. Further tests cover attacked
 * squares, legality, the hash code against keys drawn in a fixed order, the board display, and
 * command transcripts run through the UI classes. Those UI classes share one position clipboard,
 * which the UI tests clear before use and reset afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "chesslib/notation.h"
#include "chesslib/posui.h"
#include "util/random.h"

namespace {

// SetFEN returns 0 on success and 1 on refusal. EXPECT_EQ is used here because gtest's ASSERT
// macros only compile in functions returning void. A bad text is reported, but the position is
// still returned.
CPosition FromFEN(const char* szFEN)
{
    CPosition pos;
    EXPECT_EQ(0, pos.SetFEN(szFEN, 0)) << szFEN;
    return pos;
}

// GetFEN writes into a buffer of exactly FENBufferSize. Over-long text is cut to fit, as
// GetFENFitsItsBuffer shows. A nonzero fEPD leaves the two counters off the end.
std::string FEN(const CPosition& pos, int fEPD = 0)
{
    char sz[FENBufferSize];
    pos.GetFEN(sz, fEPD);
    return sz;
}

// ASSERT_EQ leaves only this helper on a parse failure. The calling test goes on with the position
// unchanged, and its own later checks then fail.
void PlayBasic(CPosition& pos, const char* szMove)
{
    CMove mv;
    ASSERT_EQ(0, ParseBasic(szMove, mv)) << szMove;
    pos.Play(mv);
}

// The starting position's hash code, pinned: opening-book files are keyed by it.
constexpr uint32_t kStartLo = 613362939u;
constexpr uint32_t kStartHi = 593329587u;

const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Squares are numbered a1 = 0 up to h8 = 63, rank by rank. So Board[4] is e1, Board[59] = 7*8+3 is
// d8, and Board[55] = 6*8+7 is h7.
TEST(Position, ResetClearAndLayout)
{
    CPosition pos;
    pos.Reset();
    EXPECT_EQ(kszStart, FEN(pos));
    EXPECT_EQ(Rook, pos.Board[0]);
    EXPECT_EQ(King, pos.Board[4]);
    EXPECT_EQ(Queen | BlackBit, pos.Board[59]);
    EXPECT_EQ(Pawn | BlackBit, pos.Board[55]);
    // The four castling fields must add up to 4 after Reset.
    EXPECT_EQ(1, pos.WhiteOO + pos.WhiteOOO + pos.BlackOO + pos.BlackOOO - 3);
    pos.Clear();
    EXPECT_EQ("8/8/8/8/8/8/8/8 w - - 0 1", FEN(pos));
    EXPECT_EQ("8/8/8/8/8/8/8/8 w - -", FEN(pos, 1));
    // CMove packs its four byte fields into one 32-bit value, with the first field in the lowest
    // byte. So {1, 2, 3, 4} reads as 0x04030201.
    EXPECT_EQ(4u, sizeof(CMove));
    EXPECT_EQ(0x04030201u, (CMove{1, 2, 3, 4}.AsLong()));
}

// Every text the parser must read, with the FEN it reads it as, or "" when
// it must refuse the text.
struct CFENCase {
    const char* szInput;
    int fEPD;
    const char* szResult;
};

// Counters are clamped to the int range, so 99999999999999 becomes 2147483647. A counter field
// that is not a number leaves both counters at 0 and 1. With fEPD set, the counters are never
// read, so "5 6" still comes back as "0 1".
const CFENCase tFENCases[] = {
    // Well-formed texts, with and without counters.
    {kszStart, 0, kszStart},
    {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40", 0, "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40"},
    {"4k3/8/8/8/8/8/8/4K3 w - -", 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - -  7   9", 0, "4k3/8/8/8/8/8/8/4K3 w - - 7 9"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 7", 0, "4k3/8/8/8/8/8/8/4K3 w - - 7 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999 -99999999999", 0,
     "4k3/8/8/8/8/8/8/4K3 w - - 2147483647 -2147483648"},
    {"4k3/8/8/8/8/8/8/4K3 w - - x 5", 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    // EPD: the operations are left to the caller, the counters stay.
    {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x\";", 1, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 5 6", 1, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    // En passant: the file gives the square, the side its rank.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0,
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1", 0,
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - d", 0, "4k3/8/8/8/8/8/8/4K3 w - d6 0 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - .", 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    {"4k3/8/8/8/8/8/8/4K3 w - i6", 0, ""},
    {"4k3/8/8/8/8/8/8/4K3 w - 3", 0, ""},
    // Castling letters in any order, dots and dashes ignored; the first other
    // character ends the field.
    {"r3k2r/8/8/8/8/8/8/R3K2R w qk.-QK - 0 1", 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQxq -", 0, ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQ", 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w ", 0, "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
    // Board forms: no slash after a full rank, dots, a slash or a blank that
    // ends a rank or the board early.
    {"rnbqkbnrpppppppp8888PPPPPPPPRNBQKBNR w KQkq - 0 1", 0, kszStart},
    {"....k.../8/8/8/8/8/8/4K3 w - -", 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    {"4k/8/8/8/8/8/8/4K w - -", 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    {"4k w - -", 0, "4k3/8/8/8/8/8/8/8 w - - 0 1"},
    {"k44 w - -", 0, "k7/8/8/8/8/8/8/8 w - - 0 1"},
    {"8/8/8/8/8/8/8/ w - -", 0, "8/8/8/8/8/8/8/8 w - - 0 1"},
    // Refused: digits 0 and 9, unknown letters, overfilled ranks, text
    // after rank 1, missing or wrong fields.
    {"9/8/8/8/8/8/8/8 w - -", 0, ""},
    {"0/8/8/8/8/8/8/8 w - -", 0, ""},
    {"4x3/8/8/8/8/8/8/4K3 w - -", 0, ""},
    {"54/8/8/8/8/8/8/4K3 w - -", 0, ""},
    {"8/8/8/8/8/8/8/8/ w - -", 0, ""},
    {"8/8/8/8/8/8/8/8p w - -", 0, ""},
    {"8/8/8/8/8/8/8/8", 0, ""},
    {"8/8/8/8/8/8/8/8 ", 0, ""},
    {"8/8/8/8/8/8/8/8 x - -", 0, ""},
    {"8/8/8/8/8/8/8/8 w", 0, ""},
    {"8/8/8/8/8/8/8/8  w - -", 0, ""},
    {"8/8/8/8/8/8/8/8 wb - -", 0, ""},
    {"", 0, ""},
    {"", 1, ""},
};

// An empty expected result marks a text that SetFEN must refuse with 1. For every accepted text,
// GetFEN must also give back exactly the expected canonical form.
TEST(Position, SetFENCases)
{
    for (const CFENCase& c : tFENCases) {
        CPosition pos;
        int result = pos.SetFEN(c.szInput, c.fEPD);
        if (*c.szResult) {
            EXPECT_EQ(0, result) << '"' << c.szInput << '"';
            EXPECT_EQ(c.szResult, FEN(pos)) << '"' << c.szInput << '"';
        } else
            EXPECT_EQ(1, result) << '"' << c.szInput << '"';
    }
}

// No result is checked for the long runs. The test passes as long as each parse ends without
// reading or writing outside its input. The three calls reach the board, counter and castling
// parsers with the run.
TEST(Position, SetFENLongTextsStayInside)
{
    // Long runs of every kind of character the parser reacts to.
    for (char c : {'p', '/', '8', '1', '.', ' ', 'K', 'w', '-'}) {
        std::string text(100000, c);
        CPosition pos;
        pos.SetFEN(text.c_str(), 0);
        pos.SetFEN(("8/8/8/8/8/8/8/8 w KQkq - " + text).c_str(), 0);
        pos.SetFEN(("8/8/8/8/8/8/8/8 w " + text).c_str(), 1);
    }
    CPosition pos;
    EXPECT_EQ(1, pos.SetFEN(nullptr, 0));
}

TEST(Position, GetFENFitsItsBuffer)
{
    // A board full of pieces with the widest counters: the text is cut, not
    // written past the buffer.
    CPosition pos = FromFEN("QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/"
                            "QQQQQQQQ b KQkq d6 -2147483648 -2147483648");
    // Eight guard bytes past the buffer are filled with 'Z'. Any byte GetFEN wrote past
    // FENBufferSize would change one of them.
    char sz[FENBufferSize + 8];
    std::memset(sz, 'Z', sizeof sz);
    pos.GetFEN(sz, 0);
    // Full ranks of queens and the widest counters make the text longer than the buffer. It must
    // fill all FENBufferSize - 1 characters and end with the terminator.
    EXPECT_EQ(FENBufferSize - 1, static_cast<int>(std::strlen(sz)));
    for (int i = FENBufferSize; i < FENBufferSize + 8; i++)
        EXPECT_EQ('Z', sz[i]);
}

TEST(Position, PlayEnPassantRights)
{
    CPosition pos;
    pos.Reset();
    PlayBasic(pos, "e2e4");
    // A pawn's double step leaves en passant at 0 here, and the FEN then shows "-". The pawn move
    // also resets Reversibles.
    EXPECT_EQ(0, pos.EnPassant) << "no black pawn beside e4";
    EXPECT_EQ(0, pos.Reversibles);
    PlayBasic(pos, "g8f6");
    EXPECT_EQ(1, pos.Reversibles);
    // The knight move adds one to Reversibles. The move number rises after Black's move.
    EXPECT_EQ(2, pos.MoveNumber);
    PlayBasic(pos, "e4e5");
    PlayBasic(pos, "d7d5");
    // A black pawn on d5 now stands beside the white pawn on e5, so the right is kept: 43 = 3 +
    // 5*8, which is d6.
    EXPECT_EQ(43, pos.EnPassant);
    EXPECT_EQ("rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", FEN(pos));
    PlayBasic(pos, "e5d6ep");
    EXPECT_EQ("rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", FEN(pos));

    // Pawns on the edge files look at one neighbour only.
    pos = FromFEN("4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1");
    PlayBasic(pos, "a2a4");
    // 16 = 0 + 2*8, which is a3, because the black pawn on b4 can take.
    EXPECT_EQ(16, pos.EnPassant);
    pos = FromFEN("4k3/7p/8/8/8/8/8/4K3 b - - 0 1");
    PlayBasic(pos, "h7h5");
    EXPECT_EQ(0, pos.EnPassant);
    pos = FromFEN("4k3/7p/8/6P1/8/8/8/4K3 b - - 0 1");
    PlayBasic(pos, "h7h5");
    // With a white pawn on g5 the right is kept: 47 = 7 + 5*8, which is h6.
    EXPECT_EQ(47, pos.EnPassant);
}

TEST(Position, PlaySpecialMovesAndCastlingRights)
{
    CPosition pos = FromFEN("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 5 9");
    CPosition p = pos;
    // The trailing "c" marks castling, which also moves the rook from h1 to f1. Here it clears the
    // counter, which was 5.
    PlayBasic(p, "e1g1c");
    EXPECT_EQ("r3k2r/1P6/8/8/8/8/8/R4RK1 b kq - 0 9", FEN(p));
    PlayBasic(p, "e8c8c");
    EXPECT_EQ("2kr3r/1P6/8/8/8/8/8/R4RK1 w - - 0 10", FEN(p));

    p = pos;
    // The promotion captures the rook on a8, so Black loses the queenside right along with it.
    PlayBasic(p, "b7a8=N");
    EXPECT_EQ("N3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 9", FEN(p));

    // The rights follow the squares: a rook leaving, a rook taken, the king.
    p = pos;
    PlayBasic(p, "h1h8");
    // Taking h8 with the rook from h1 removes both kingside rights, White's and Black's.
    EXPECT_EQ("r3k2R/1P6/8/8/8/8/8/R3K3 b Qq - 0 9", FEN(p));
    p = pos;
    PlayBasic(p, "a1a2");
    EXPECT_EQ("r3k2r/1P6/8/8/8/8/R7/4K2R b Kkq - 6 9", FEN(p));
    p = pos;
    PlayBasic(p, "e1e2");
    EXPECT_EQ("r3k2r/1P6/8/8/8/8/4K3/R6R b kq - 6 9", FEN(p));

    // The null move: side, en passant and move number only.
    p = FromFEN("4k3/8/8/8/8/8/8/4K3 b - e3 17 30");
    // Both an all-zero move and a move from e2 to e2 act as null moves here. The counter 17 is
    // kept, and the move number goes from 30 to 31 only after Black's null move.
    p.Play(CMove{0, 0, 0, 0});
    EXPECT_EQ("4k3/8/8/8/8/8/8/4K3 w - - 17 31", FEN(p));
    p.Play(CMove{12, 12, 0, 0});
    EXPECT_EQ("4k3/8/8/8/8/8/8/4K3 b - - 17 31", FEN(p));

    // Counters at the top of their range stay there.
    p = FromFEN("4k3/8/8/8/8/8/8/4K3 b - - 2147483647 2147483647");
    // A king move adds one to Reversibles, but at INT32_MAX the value stays put instead of
    // wrapping. The same holds for the move number after Black's null move.
    PlayBasic(p, "e8e7");
    EXPECT_EQ("8/4k3/8/8/8/8/8/4K3 w - - 2147483647 2147483647", FEN(p));
    p.Play(CMove{0, 0, 0, 0});
    p.Play(CMove{0, 0, 0, 0});
    EXPECT_EQ(INT32_MAX, p.MoveNumber);

    // An en-passant capture on the first rank takes nothing off the board.
    p = FromFEN("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    // With the SpecialEnPassant flag on a move from a1 to b1, the rook still moves. No piece is
    // removed from the board.
    p.Play(CMove{0, 1, SpecialEnPassant, 0});
    EXPECT_EQ("4k3/8/8/8/8/8/8/1R2K3 b - - 0 1", FEN(p));
}

TEST(PositionDeathTest, PlayWithBadSpecial)
{
    CPosition pos;
    pos.Reset();
    // EXPECT_EXIT runs each call in a child process. Play must end that process with exit code 1
    // for these special codes 5 and 48.
    EXPECT_EXIT(pos.Play(CMove{12, 28, 5, 0}), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(pos.Play(CMove{12, 28, 48, 0}), testing::ExitedWithCode(1), "");
}

// IsLegal checks several things: castling rights need their king and rook at home, each side needs
// exactly one king, no pawn may stand on rank 1 or 8, the move number must be above 0, and the
// side that just moved must not be in check.
TEST(Position, Legality)
{
    const struct {
        const char* szFEN;
        int fLegal;
    } tCases[] = {
        {kszStart, 1},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", 0},          // no rook on a1
        {"r3k3/8/8/8/8/8/8/4K3 w q - 0 1", 1},
        {"r3k3/8/8/8/8/8/8/4K3 w k - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 0},            // move number 0
        {"8/8/8/8/8/8/8/8 w - - 0 1", 0},                // no kings
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", 0},           // two white kings
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", 0},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},           // pawn on rank 8
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", 0},           // pawn on rank 1
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", 1},           // side to move in check
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", 0},           // side that moved in check
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", 0},
    };
    for (auto& c : tCases)
        EXPECT_EQ(c.fLegal, FromFEN(c.szFEN).IsLegal()) << c.szFEN;
}

TEST(Position, AttacksDoNotWrapAroundTheBoard)
{
    // Each piece alone on a board (with both kings far away), and the
    // squares it attacks.
    const struct {
        const char* szFEN;
        int colour;
        // colour 0 asks about White's attacks and colour 1 about Black's.
        const char* szAttacked;   // every attacked square, in a1..h8 order
    } tCases[] = {
        {"8/8/8/8/8/8/8/N7 w - -", 0, "c2b3"},
        {"8/8/8/8/8/8/8/7N w - -", 0, "f2g3"},
        {"7n/8/8/8/8/8/8/8 w - -", 1, "g6f7"},
        {"8/8/8/8/8/8/P7/8 w - -", 0, "b3"},
        {"8/8/8/8/8/8/7P/8 w - -", 0, "g3"},
        {"8/p7/8/8/8/8/8/8 w - -", 1, "b6"},
        {"8/8/8/8/8/8/8/7K w - -", 0, "g1g2h2"},
        {"8/8/8/8/8/8/8/7R w - -", 0, "a1b1c1d1e1f1g1h2h3h4h5h6h7h8"},
        {"8/8/8/8/8/8/8/1B5b w - -", 0, "a2c2d3e4f5g6h7"},
        {"8/8/8/8/8/8/8/2p1Q3 w - -", 0, "c1d1f1g1h1d2e2f2c3e3g3b4e4h4a5e5e6e7e8"},
    };
    for (auto& c : tCases) {
        CPosition pos;
        // The texts have no counters, so they are read in EPD mode.
        ASSERT_EQ(0, pos.SetFEN(c.szFEN, 1));
        std::string attacked;
        for (int sq = 0; sq < 64; sq++)
            if (pos.IsAttacked(sq, c.colour)) {
                // The square number becomes text, for example sq 10 gives file 'a' + 2 and rank
                // '1' + 1, which is "c2".
                attacked += static_cast<char>('a' + sq % 8);
                attacked += static_cast<char>('1' + sq / 8);
            }
        EXPECT_EQ(c.szAttacked, attacked) << c.szFEN;
    }
    // An empty board has no king to be in check, so IsInCheck gives 0. IsInCheck only looks at the
    // side to move.
    EXPECT_EQ(0, FromFEN("8/8/8/8/8/8/8/8 w - - 0 1").IsInCheck());
    EXPECT_EQ(1, FromFEN("4k3/8/8/8/8/8/8/4K2r w - - 0 1").IsInCheck());
    EXPECT_EQ(0, FromFEN("4k3/8/8/8/8/8/8/4K2r b - - 0 1").IsInCheck());
}

TEST(Position, SymmetricalAndEqual)
{
    CPosition pos;
    pos.Reset();
    PlayBasic(pos, "e2e4");
    CPosition sym;
    pos.Symmetrical(sym);
    EXPECT_EQ("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FEN(sym));

    // Symmetrical mirrors the ranks, swaps the colours of the pieces and castling rights, and
    // flips the side to move. It keeps both counters, so move number 20 stays.
    pos = FromFEN("r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6 3 20");
    // The source and target are the same object here, so the mirror must work in place.
    pos.Symmetrical(pos);
    EXPECT_EQ("4k2r/8/8/8/3Pp3/8/8/R3K3 b Qk d3 3 20", FEN(pos));

    // IsEqual compares the board, castling rights and both counters. Changing any one of them
    // makes the positions differ.
    CPosition a = FromFEN(kszStart), b = a;
    EXPECT_TRUE(a.IsEqual(b));
    b.MoveNumber = 2;
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.Reversibles = 1;
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.BlackOOO = 0;
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.Board[63] = Empty;
    EXPECT_FALSE(a.IsEqual(b));
}

// The keys drawn in their file order, independently of the library.
struct CKeys {
    // Each key is drawn as two 32-bit words, the low word first and then the high word.
    uint32_t lo[1669], hi[1669];
    CKeys()
    {
        CRandom rnd;
        auto draw = [&](int i) {
            lo[i] = rnd.NextWord();
            hi[i] = rnd.NextWord();
        };
        // Where the ranges overlap, later draws overwrite earlier ones. Indices 1600 to 1624 are
        // drawn first in the downward run and then again in the second run. Index 1664 is drawn in
        // the second run and again in the third.
        for (int i = 1624; i >= 0; i--) draw(i);
        for (int i = 1664; i >= 1600; i--) draw(i);
        for (int i = 1664; i <= 1668; i++) draw(i);
    }
};

TEST(Position, HashCode)
{
    static const CKeys keys;
    uint32_t ul1, ul2;

    // One black knight on h8, Black to move, no rights: its key and "no en passant".
    CPosition pos = FromFEN("7n/8/8/8/8/8/8/8 b - - 0 1");
    pos.HashCode(ul1, ul2);
    // The code is built by XORing keys. A lone knight with no rights and no en passant gives just
    // two keys.
    EXPECT_EQ(keys.lo[25 * 63 + 22] ^ keys.lo[1600], ul1);
    EXPECT_EQ(keys.hi[25 * 63 + 22] ^ keys.hi[1600], ul2);

    pos = FromFEN("8/8/8/8/8/8/8/K7 w KQkq e6 0 1");
    pos.HashCode(ul1, ul2);
    // The white king on a1 gives key 0, and en passant on e6 gives key 1600 + 44, since 4 + 5*8 =
    // 44. With all four rights set, the five keys from 1664 to 1668 are added as well. Only the
    // low word is checked here.
    uint32_t lo = keys.lo[0] ^ keys.lo[1600 + 44];
    for (int i = 1664; i <= 1668; i++) lo ^= keys.lo[i];
    EXPECT_EQ(lo, ul1);

    // The starting position's code: opening books are stored under it.
    pos.Reset();
    pos.HashCode(ul1, ul2);
    EXPECT_EQ(kStartLo, ul1);
    EXPECT_EQ(kStartHi, ul2);

    // Counters stay out; side, rights and en passant count.
    CPosition other = pos;
    other.Reversibles = 7;
    other.MoveNumber = 30;
    uint32_t ol1, ol2;
    other.HashCode(ol1, ol2);
    EXPECT_EQ(ul1, ol1);
    EXPECT_EQ(ul2, ol2);
    // Each pass changes one field away from the start position. The code must then differ in at
    // least one word.
    for (int change = 0; change < 3; change++) {
        other = pos;
        if (change == 0) other.Player = 1;
        if (change == 1) other.WhiteOOO = 0;
        if (change == 2) other.EnPassant = 20;
        other.HashCode(ol1, ol2);
        EXPECT_TRUE(ol1 != ul1 || ol2 != ul2) << change;
    }
}

TEST(Position, Display)
{
    // Empty squares alternate between a dot and a blank, and pieces show as letters. The white
    // pawn is drawn as '#' and the black pawn as '='.
    CPosition pos = FromFEN("4k3/p7/8/8/8/8/7P/R3K3 w - - 0 1");
    std::ostringstream out;
    pos.Display(out);
    EXPECT_EQ("\n     a b c d e f g h\n\n"
              "  8  .   .   k   .    8\n"
              "  7  = .   .   .   .  7\n"
              "  6  .   .   .   .    6\n"
              "  5    .   .   .   .  5\n"
              "  4  .   .   .   .    4\n"
              "  3    .   .   .   .  3\n"
              "  2  .   .   .   . #  2\n"
              "  1  R .   . K .   .  1\n"
              "\n     a b c d e f g h\n\n",
              out.str());
}

std::string Transcript(CConsoleUI& ui, const std::string& input)
{
    // With fPrompt cleared, the output holds only command replies, so whole transcripts can be
    // compared as text.
    ui.fPrompt = 0;
    std::istringstream in(input);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

TEST(PositionUI, Commands)
{
    CPosition pos;
    pos.Reset();
    // The clipboard is shared across the UI objects. It is cleared first so the opening "isequal"
    // reports "no".
    PositionClipboard().Clear();
    CPositionUI ui(nullptr, CConsoleUI::Modal, &pos);
    // Both setfen and setepd are refused here. The fen that follows still shows an empty board
    // with KQkq, and islegal rejects it for lacking kings.
    EXPECT_EQ("no\n"
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
              "yes\n"
              "Error: could not parse move e9e4.\n"
              "Error: could not parse move .\n"
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n"
              "no check.\n"
              "This position is legal\n"
              "no\n"
              "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
              "Error: invalid FEN string\n"
              "Error: invalid EPD string\n"
              "8/8/8/8/8/8/8/8 w KQkq - 0 1\n"
              "This is not a legal position\n"
              "4k3/8/8/8/8/8/8/4K2r w - - 0 1\n"
              "check !\n"
              "7k/8/8/8/8/8/8/K7 b - - 0 1\n"
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n",
              Transcript(ui, "isequal\ncopy\nfen\nisequal\nplay e9e4\nplay\nplay e2e4\nepd\n"
                             "isincheck\nislegal\npaste\nplay e2e4\nsym\nisequal\nfen\n"
                             "setfen 8/8/8/8/8/8/8/8/ w\nsetepd 8 w KQkq x\nfen\nislegal\n"
                             "setfen 4k3/8/8/8/8/8/8/4K2r w - - 0 1\nfen\nisincheck\n"
                             "setepd 7k/8/8/8/8/8/8/K7 b - -\nfen\nreset\nfen\nclear\nx\n"));
    EXPECT_EQ("8/8/8/8/8/8/8/8 w - - 0 1", FEN(pos));
    // The clipboard is returned to the start position so it does not carry this test's state.
    PositionClipboard().Reset();
}

TEST(PositionUI, HelpAndHash)
{
    CPosition pos;
    pos.Reset();
    CConstPositionUI cui(nullptr, CConsoleUI::Modal, &pos);
    std::string help = Transcript(cui, "?\n");
    const std::string kConstHelp =
        "Constant Position commands\n"
        "~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
        "copy ........... copy this position to the clipboard\n"
        "isequal ........ compare this position with the clipboard\n"
        "fen ............ display the Forsyth Edwards Notation\n"
        "epd ............ display the Extended Position Description\n"
        "bd ............. view the chess board for this position\n"
        "islegal ........ test the legality of this position\n"
        "isincheck ...... test whether the player to move is in check\n"
        "hash ........... print the hashcode\n"
        "\n";
    ASSERT_GT(help.size(), kConstHelp.size());
    EXPECT_EQ(kConstHelp, help.substr(help.size() - kConstHelp.size()));
    // The help text opens with the general command-line syntax, and each interface's own section
    // comes at the end.
    EXPECT_EQ(0u, help.find("\nSyntax for command lines\n"));

    // The constant interface has no commands that change the position.
    std::string out = Transcript(cui, "reset\nhash\n");
    EXPECT_NE(std::string::npos, out.find("ul1 = " + std::to_string(kStartLo) + "\nul2 = " +
                                          std::to_string(kStartHi) + "\n"));

    CPositionUI ui(nullptr, CConsoleUI::Modal, &pos);
    help = Transcript(ui, "?\n");
    const std::string kHelp =
        "Position commands\n"
        "~~~~~~~~~~~~~~~~~\n"
        "paste .......... paste from the position clipboard\n"
        "reset .......... reset this position to the starting position\n"
        "clear .......... clear the board\n"
        "setfen <FEN> ... set this position with a FEN string\n"
        "setepd <EPD> ... set this position with an EPD string\n"
        "play <move> .... play a move in this position\n"
        "sym ............ replace by the symmetrical position\n"
        "\n";
    // The full interface lists its own commands after those of the constant interface.
    EXPECT_EQ(kConstHelp + kHelp, help.substr(help.size() - kConstHelp.size() - kHelp.size()));

    std::ostringstream board;
    pos.Display(board);
    // "bd" prints exactly what Display writes for the same position.
    EXPECT_EQ(board.str(), Transcript(ui, "bd\n"));
    EXPECT_EQ(PositionClipboard().MoveNumber, 1);
}

}  // namespace
