// Moves as the link sends them: packet type, from byte, to byte with the
// promotion bits; and back from the bytes to the legal move.
#include <gtest/gtest.h>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "win232/win_a232.h"

using namespace auto232;

namespace {

CPosition FromFEN(const char* szFEN)
{
    CPosition pos;
    EXPECT_EQ(pos.SetFEN(szFEN, 0), 0) << szFEN;
    return pos;
}

struct CEncodeCase {
    const char* szFEN;
    const char* szSAN;
    int type;
    int from;
    int to;
};

class CEncode : public ::testing::TestWithParam<CEncodeCase> {};

const char kszPromotion[] = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
const char kszCastling[] = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char kszEnPassant[] = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";

}  // namespace

TEST_P(CEncode, TypeAndBytes)
{
    const CEncodeCase& c = GetParam();
    CPosition pos = FromFEN(c.szFEN);
    CMove mv;
    ASSERT_EQ(ParseSAN(pos, c.szSAN, mv), 0) << c.szSAN;
    uint8_t type, from, to;
    EncodeMove(mv, pos, type, from, to);
    EXPECT_EQ(type, c.type) << c.szSAN;
    EXPECT_EQ(from, c.from) << c.szSAN;
    EXPECT_EQ(to, c.to) << c.szSAN;
}

INSTANTIATE_TEST_SUITE_P(Moves, CEncode, ::testing::Values(
    CEncodeCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", 1, 12, 28},
    CEncodeCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3", 1, 6, 21},
    // Promotions: the queen has no bits, then rook 64, bishop 128, knight 192.
    CEncodeCase{kszPromotion, "e8=Q+", 1, 52, 60},
    CEncodeCase{kszPromotion, "e8=R+", 1, 52, 60 + 64},
    CEncodeCase{kszPromotion, "e8=B", 1, 52, 60 + 128},
    CEncodeCase{kszPromotion, "e8=N", 1, 52, 60 + 192},
    // A capture is type 2, a capturing promotion too.
    CEncodeCase{kszPromotion, "exd8=Q", 2, 52, 59},
    CEncodeCase{kszPromotion, "exd8=N", 2, 52, 59 + 192},
    CEncodeCase{"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 2, 28, 35},
    CEncodeCase{kszEnPassant, "exd6", 3, 36, 43},
    CEncodeCase{kszCastling, "O-O", 4, 4, 6},
    CEncodeCase{kszCastling, "O-O-O", 5, 4, 2},
    CEncodeCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", 4, 60, 62},
    CEncodeCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", 5, 60, 58},
    // The rook takes on a8: a capture, not a castling.
    CEncodeCase{kszCastling, "Rxa8+", 2, 0, 56}));

// Every legal move of a few busy positions comes back from its own bytes.
TEST(Auto232Packets, EveryLegalMoveDecodesToItself)
{
    const char* tszFEN[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq a3 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1",
        kszEnPassant};
    for (const char* szFEN : tszFEN) {
        CPosition pos = FromFEN(szFEN);
        CMoveGenerator gen(pos);
        int count = 0;
        for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext, count++) {
            uint8_t type, from, to;
            EncodeMove(p->mv, pos, type, from, to);
            CMove mv;
            ASSERT_EQ(DecodeMove(from, to, pos, mv), 0) << szFEN << " " << MoveToText(p->mv, StyleBasic);
            EXPECT_TRUE(mv.SameMove(p->mv)) << szFEN << " " << MoveToText(p->mv, StyleBasic);
        }
        EXPECT_GT(count, 0);
    }
}

TEST(Auto232Packets, BytesOfNoLegalMoveDecodeToNothing)
{
    CPosition pos;
    pos.Reset();
    CMove mv;
    const int tBad[][2] = {{12, 36},     // e2-e5
                           {12, 28 + 64},// e2-e4 is found: no promotion bits count on it
                           {64, 28},     // no such square
                           {200, 255},
                           {-1, 28},
                           {28, 36},     // an empty square
                           {52, 44}};    // Black's pawn, White to move
    EXPECT_EQ(DecodeMove(tBad[0][0], tBad[0][1], pos, mv), 1);
    EXPECT_EQ(DecodeMove(tBad[1][0], tBad[1][1], pos, mv), 0);
    for (int k = 2; k < 7; k++)
        EXPECT_EQ(DecodeMove(tBad[k][0], tBad[k][1], pos, mv), 1) << k;
    // The decoded move is annotated for its text.
    CPosition posMate = FromFEN("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2");
    ASSERT_EQ(DecodeMove(59, 31, posMate, mv), 0);
    EXPECT_EQ(MoveToText(mv, StyleSAN), "Qh4#");
}

TEST(Auto232Packets, CommandNames)
{
    EXPECT_STREQ(CommandName(1), "STARTSEARCH");
    EXPECT_STREQ(CommandName(7), "FLIPBOARD");
    EXPECT_STREQ(CommandName(13), "BOOKOFF");
    EXPECT_EQ(CommandName(0), nullptr);
    EXPECT_EQ(CommandName(14), nullptr);
    EXPECT_EQ(MsgCommand(1), 0x400 + 0x321);
    EXPECT_EQ(MsgMatchOver, 0x400 + 0x331);
}
