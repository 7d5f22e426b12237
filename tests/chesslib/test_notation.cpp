/*
 * Checks the notation module against fixed tables and against every legal move of many positions.
 * Tables give a move with the text expected in each style, or a text with the move the basic or
 * SAN parser should give or refuse. Each round-trip position has each legal move written, parsed
 * back and found by text, then the same is done one ply further. A fuzz run with a fixed seed
 * feeds random and damaged FEN and move texts to the position, generator and parsers, where only a
 * crash or a FEN that fails to read back counts as failure. Data comes from QUARN_DATA_DIR, and
 * setting QUARN_LONG_TESTS widens the round trip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"

namespace {

// EXPECT rather than ASSERT, so a refused FEN is recorded as a failure but the caller still gets
// whatever SetFEN left in the position.
CPosition FromFEN(const char* szFEN)
{
    CPosition pos;
    EXPECT_EQ(0, pos.SetFEN(szFEN, 0)) << szFEN;
    return pos;
}

// The start position, used as the board for most SAN cases and as a fuzz seed.
const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Notation, MoveTexts)
{
    // The first two fields of a CMove are squares counted from a1 along the ranks (6 is g1, 21 is
    // f3, as the rows show); the third holds the promoted piece or a Special constant and the
    // fourth the flags.
    const struct {
        CMove mv;
        const char* szSAN;
        const char* szLong;
        const char* szBasic;
        const char* szCoord;
        const char* szProtocol;
    } tCases[] = {
        {{6, 21, 0, 5}, "Nf3", "Ng1-f3", "g1f3", "g1f3", "g1f3"},
        {{28, 35, 0, 6 | FlagCapture}, "exd5", "e4xd5", "e4d5", "e4d5", "e4d5"},
        // Two pawns taking on one square: the file is written once.
        {{28, 35, 0, 6 | FlagCapture | FlagShowFile}, "exd5", "e4xd5", "e4d5", "e4d5", "e4d5"},
        {{57, 51, 0, 5 | FlagShowFile}, "Nbd7", "Nb8-d7", "b8d7", "b8d7", "b8d7"},
        {{4, 12, 0, 3 | FlagShowRank}, "R1e2", "Re1-e2", "e1e2", "e1e2", "e1e2"},
        {{33, 35, 0, 2 | FlagShowFile | FlagCapture}, "Qbxd5", "Qb5xd5", "b5d5", "b5d5", "b5d5"},
        {{7, 63, 0, 2 | FlagShowFile | FlagShowRank | FlagCapture}, "Qh1xh8", "Qh1xh8", "h1h8", "h1h8", "h1h8"},
        {{52, 60, 17, 6 | FlagCheck}, "e8=Q+", "e7-e8=Q+", "e7e8=Q", "e7e8Q", "e7e8q"},
        {{52, 61, 22, 6 | FlagCapture | FlagCheck | FlagMate}, "exf8=N#", "e7xf8=N#", "e7f8=N", "e7f8N", "e7f8n"},
        {{11, 3, 20 | BlackBit, 6}, "d1=B", "d2-d1=B", "d2d1=B", "d2d1B", "d2d1b"},
        {{60, 58, SpecialQueenSide, 1 | FlagCheck | FlagMate}, "O-O-O#", "O-O-O#", "e8c8c", "e8c8", "e8c8"},
        {{4, 6, SpecialKingSide, 153}, "O-O", "O-O", "e1g1c", "e1g1", "e1g1"},
        {{36, 43, SpecialEnPassant, 6 | FlagCapture}, "exd6", "e5xd6", "e5d6ep", "e5d6", "e5d6"},
        // A generated move, not annotated: no check sign whatever it does.
        {{6, 21, 0, 152 + 5}, "Ng1f3", "Ng1-f3", "g1f3", "g1f3", "g1f3"},
        {{0, 0, 0, 0}, "null", "null", "null", "null", "a1a1"},
        {{12, 12, 0, 0}, "?e2", "?e2-e2", "e2e2", "e2e2", "e2e2"},
    };
    // The basic text names the row, so a failure shows which move it came from.
    for (auto& c : tCases) {
        SCOPED_TRACE(c.szBasic);
        // Both overloads of MoveToText are used, the buffer one here and the string one below, so
        // the two must agree.
        char sz[MoveTextSize];
        MoveToText(c.mv, StyleSAN, sz);
        EXPECT_STREQ(c.szSAN, sz);
        EXPECT_EQ(c.szLong, MoveToText(c.mv, StyleLong));
        EXPECT_EQ(c.szBasic, MoveToText(c.mv, StyleBasic));
        EXPECT_EQ(c.szCoord, MoveToText(c.mv, StyleCoordinates));
        // The protocol form differs from StyleCoordinates only in the null move ("a1a1") and the
        // lowercase promotion letter.
        MoveToCoordinates(c.mv, sz);
        EXPECT_STREQ(c.szProtocol, sz);
        EXPECT_EQ(c.szProtocol, MoveToCoordinates(c.mv));
    }
}

// PrintMove writes SAN only for a move whose flags mark it as annotated; generated and unknown
// flags give the basic form, as the rows show.
TEST(Notation, PrintMoveByAnnotationState)
{
    const struct {
        CMove mv;
        const char* szPrinted;
    } tCases[] = {
        {{6, 21, 0, 152 + 5}, "g1f3"},                      // generated
        {{6, 21, 0, 0}, "g1f3"},                            // flags unknown
        {{6, 21, 0, 5}, "Nf3"},                             // annotated
        {{6, 21, 0, 5 | FlagCheck | FlagMate}, "Nf3#"},
        {{52, 60, 17, 128 + 6}, "e7e8=Q"},
        {{0, 0, 0, 0}, "null"},
    };
    for (auto& c : tCases) {
        std::ostringstream out;
        PrintMove(out, c.mv);
        EXPECT_EQ(c.szPrinted, out.str());
    }
}

// ParseBasic returns 0 with the move filled in, or 1 on refusal. The rows show that text after the
// two squares is ignored, that "=K" or a bare "=" gives no promotion, that a "c", "e" or "ep"
// suffix sets the special kind, and that the flags stay 0.
TEST(Notation, ParseBasic)
{
    const struct {
        const char* szText;
        int result;
        CMove mv;
    } tCases[] = {
        {"e2e4", 0, {12, 28, 0, 0}},
        {"e7e8=N", 0, {52, 60, 22, 0}},
        {"e7e8=Q+", 0, {52, 60, 17, 0}},
        {"a2a1=R", 0, {8, 0, 18, 0}},
        {"a2a1=B", 0, {8, 0, 20, 0}},
        {"e7e8=K", 0, {52, 60, 0, 0}},
        {"e7e8=", 0, {52, 60, 0, 0}},
        {"e1g1c", 0, {4, 6, SpecialKingSide, 0}},
        {"e1c1c", 0, {4, 2, SpecialQueenSide, 0}},
        {"e8g8c", 0, {60, 62, SpecialKingSide, 0}},
        {"e5d6e", 0, {36, 43, SpecialEnPassant, 0}},
        {"e5d6ep", 0, {36, 43, SpecialEnPassant, 0}},
        {"h8a1 junk", 0, {63, 0, 0, 0}},
        {"null", 0, {0, 0, 0, 0}},
        {"nullmove", 0, {0, 0, 0, 0}},
        {"", 1, {}},
        {"e2", 1, {}},
        {"e2e", 1, {}},
        {"nul", 1, {}},
        {"a9a1", 1, {}},
        {"a1a9", 1, {}},
        {"a0a1", 1, {}},
        {"e2e9=Q", 1, {}},
    };
    for (auto& c : tCases) {
        // A sentinel value, so a parser that reports success without writing the move is caught;
        // the move is compared only when the row expects 0.
        CMove mv{99, 99, 99, 99};
        EXPECT_EQ(c.result, ParseBasic(c.szText, mv)) << c.szText;
        if (c.result == 0) {
            EXPECT_EQ(c.mv, mv) << c.szText;
        }
    }
    CMove mv;
    // A null text is refused rather than read.
    EXPECT_EQ(1, ParseBasic(nullptr, mv));
}

// ParseSAN on a position: the expected result is written back as basic text, so one column covers
// SAN, long, coordinate and castling forms.
TEST(Notation, ParseSAN)
{
    const struct {
        const char* szFEN;
        const char* szText;
        const char* szMove;    // basic notation of the result, "" when refused
    } tCases[] = {
        // A small b: the pawn first, the bishop when no pawn fits.
        {"4k3/8/8/4B3/8/2n5/1P6/4K3 w - - 0 1", "bxc3", "b2c3"},
        {"4k3/8/8/4B3/8/2n5/1P6/4K3 w - - 0 1", "Bxc3", "e5c3"},
        {"4k3/8/8/8/8/2n5/8/B3K3 w - - 0 1", "bxc3", "a1c3"},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "bb2", "a1b2"},
        {kszStart, "b4", "b2b4"},
        {kszStart, "b3", "b2b3"},
        {kszStart, "nf3", "g1f3"},
        {kszStart, "e2-e4", "e2e4"},
        {kszStart, "Ng1-f3", "g1f3"},
        {kszStart, "e5", ""},
        {kszStart, "Nd2", ""},
        {kszStart, "Qd4", ""},
        // Every way of naming the one knight that reaches d2.
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "Nd2", "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "N1d2", "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "Nb1d2", "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "Nb1-d2", "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1d2", "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "Nfd2", ""},
        {"7k/8/8/8/8/5N2/8/1N5K w - - 0 1", "Nd2", ""},
        {"7k/8/8/8/8/5N2/8/1N5K w - - 0 1", "Nfd2", "f3d2"},
        {"7k/8/2b5/8/8/5N2/8/1N5K w - - 0 1", "Nd2", "b1d2"},
        // Promotions must name the piece.
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", ""},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8=Q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8=Q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=n", "e7e8=N"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=b", "e7e8=B"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e7e8=R"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "Ke2", "e1e2"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "Ke3", ""},
        // Suffixes do no harm.
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q+", "e7e8=Q"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q#!?", "e7e8=Q"},
        {kszStart, "Nf3!", "g1f3"},
        // En passant.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6ep"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p.", "e5d6ep"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "exd6", ""},
        // Castling is taken as written; the null move.
        {kszStart, "O-O", "e1g1c"},
        {kszStart, "o-o-o", "e1c1c"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "O-O-O+", "e8c8c"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "0-0", "e8g8c"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", "e8g8c"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "Kg8", "e8g8c"},
        {kszStart, "null", "null"},
        // Texts that name no move.
        {kszStart, "", ""},
        {kszStart, "Z", ""},
        {kszStart, "x", ""},
        {kszStart, "N", ""},
        {kszStart, "e", ""},
        {kszStart, "4", ""},
        {kszStart, "+", ""},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "", ""},     // not even the only pawn move
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "Z", ""},
    };
    for (auto& c : tCases) {
        CPosition pos = FromFEN(c.szFEN);
        // Same sentinel as in ParseBasic; here it also proves that a refused text leaves the move
        // untouched.
        CMove mv{99, 99, 99, 99};
        int result = ParseSAN(pos, c.szText, mv);
        // An empty expected text marks a row that must be refused.
        if (*c.szMove) {
            ASSERT_EQ(0, result) << c.szFEN << ": " << c.szText;
            EXPECT_EQ(c.szMove, MoveToText(mv, StyleBasic)) << c.szFEN << ": " << c.szText;
        } else {
            EXPECT_EQ(1, result) << c.szFEN << ": " << c.szText;
            EXPECT_EQ((CMove{99, 99, 99, 99}), mv) << "a refused text leaves the move alone";
        }
    }
    CMove mv;
    // A null text is refused on a real position too.
    EXPECT_EQ(1, ParseSAN(FromFEN(kszStart), nullptr, mv));
}

// Positions for the round trip: the six standard ones and the perft suite.
std::vector<CPosition> RoundTripPositions(bool fAll)
{
    // The six standard positions always come first, so the test still has work to do when the
    // suite file is missing.
    std::vector<std::string> tFEN = {
        kszStart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    // A missing file makes the first getline fail, leaving only the six positions; nothing is
    // skipped.
    std::ifstream file(std::string(QUARN_DATA_DIR) + "/perft/perftsuite.epd");
    std::string line;
    int n = 0;
    // Only lines holding a ';' count as records; the quick run stops after 40, and the long run
    // takes the whole file.
    while (std::getline(file, line) && (fAll || n < 40))
        if (line.find(';') != std::string::npos) {
            tFEN.push_back(line.substr(0, line.find(';')));
            n++;
        }
    std::vector<CPosition> result;
    for (const std::string& fen : tFEN) {
        CPosition pos;
        // A suite FEN the position refuses is dropped silently rather than failing the test.
        if (pos.SetFEN(fen.c_str(), 0) == 0)
            result.push_back(pos);
    }
    return result;
}

// Every legal move of a position: its SAN parses back to it and is found by
// text; its basic, long and coordinate forms parse back as well.
void CheckRoundTrip(const CPosition& pos, int& nMoves)
{
    // GenerateAnnotated is used so that each move carries the flags SAN needs for check signs and
    // disambiguation.
    CMoveGenerator gen(pos);
    for (CMoveNode* p = gen.GenerateAnnotated(); p; p = p->pNext) {
        nMoves++;
        const CMove mv = p->mv;
        const std::string san = MoveToText(mv, StyleSAN);
        char szFEN[FENBufferSize];
        // The FEN is fetched only for failure messages.
        pos.GetFEN(szFEN, 0);
        CMove parsed;
        ASSERT_EQ(0, ParseSAN(pos, san.c_str(), parsed)) << szFEN << ": " << san;
        // SameMove is used here, while the finder's result below is compared with ==, the stricter
        // check, against the annotated move.
        EXPECT_TRUE(parsed.SameMove(mv)) << szFEN << ": " << san;
        CMoveGenerator finder(pos);
        // A fresh generator for each lookup, so the search does not depend on the list built
        // above.
        ASSERT_EQ(0, finder.FindMoveByText(san.c_str(), parsed)) << szFEN << ": " << san;
        EXPECT_EQ(mv, parsed) << szFEN << ": " << san;
        // ParseSAN must also accept the long, basic and coordinate texts of the same move.
        for (int style : {StyleLong, StyleBasic, StyleCoordinates}) {
            const std::string text = MoveToText(mv, style);
            ASSERT_EQ(0, ParseSAN(pos, text.c_str(), parsed)) << szFEN << ": " << text;
            EXPECT_TRUE(parsed.SameMove(mv)) << szFEN << ": " << text;
        }
        const std::string basic = MoveToText(mv, StyleBasic);
        // ParseBasic needs no position, so its result can only be checked with SameMove.
        ASSERT_EQ(0, ParseBasic(basic.c_str(), parsed)) << basic;
        EXPECT_TRUE(parsed.SameMove(mv)) << szFEN << ": " << basic;
    }
}

TEST(Notation, RoundTrip)
{
    // The long run reads every suite record instead of the first 40.
    const bool fAll = std::getenv("QUARN_LONG_TESTS") != nullptr;
    int nMoves = 0, nPositions = 0;
    for (const CPosition& pos : RoundTripPositions(fAll)) {
        CheckRoundTrip(pos, nMoves);
        nPositions++;
        // And one ply further.
        CMoveGenerator gen(pos);
        // GenerateLegal is enough here, since the successor positions are only played into;
        // annotation happens inside CheckRoundTrip.
        for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
            CPosition next = pos;
            next.Play(p->mv);
            CheckRoundTrip(next, nMoves);
            nPositions++;
            // An ASSERT inside CheckRoundTrip leaves only that helper, so the loop stops here to
            // avoid thousands of follow-on failures.
            if (HasFatalFailure()) return;
        }
    }
    // The perft suite brings most of the positions; without the data only
    // the six standard positions and their successors are checked.
    const bool fData = std::ifstream(std::string(QUARN_DATA_DIR) + "/perft/perftsuite.epd").good();
    // The thresholds depend on whether the suite file exists: with it there are far more positions
    // and moves than the six and their successors give.
    EXPECT_GT(nPositions, fData ? 800 : 150);
    EXPECT_GT(nMoves, fData ? 15000 : 5000);
}

// Random and mutated texts must never break the parsers or what follows
// them; run under the sanitizers this finds any out-of-range access.
TEST(Notation, FuzzTexts)
{
    // A linear congruential generator with a fixed seed makes every run feed the same texts.
    uint32_t state = 12345;   // fixed seed
    auto next = [&](uint32_t n) {
        // The low bits of a power-of-two LCG have short periods, so they are shifted away before
        // the modulo; n is never 0 in the callers below.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    const std::string kFENChars = "KQRBNPkqrbnp0123456789/. -wabcdefghx\tO";
    const std::string kMoveChars = "KQRBNkqrbnpabcdefghi0123456789x-=+#!?Oo ep.null";
    const char* tSeeds[] = {
        kszStart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
    };
    // The length runs from 0 to maxLen, so empty texts are produced too.
    auto randomText = [&](const std::string& alphabet, int maxLen) {
        std::string s(next(maxLen + 1), ' ');
        for (char& c : s) c = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
        return s;
    };
    // Makes one to four edits: replace, insert, erase, or insert a run of up to 39 copies of a
    // character from the text ('8' when the text is empty), which stresses digit and rank counting
    // in FEN.
    auto mutate = [&](std::string s) {
        for (int k = 1 + next(4); k > 0; k--) {
            const uint32_t at = next(static_cast<uint32_t>(s.size() + 1));
            switch (next(4)) {
            case 0: if (at < s.size()) s[at] = kFENChars[next(static_cast<uint32_t>(kFENChars.size()))]; break;
            case 1: s.insert(at, 1, kFENChars[next(static_cast<uint32_t>(kFENChars.size()))]); break;
            case 2: if (at < s.size()) s.erase(at, 1); break;
            default: s.insert(at, std::string(next(40), s.empty() ? '8' : s[next(static_cast<uint32_t>(s.size()))])); break;
            }
        }
        return s;
    };

    int nRead = 0;
    for (int i = 0; i < 20000; i++) {
        // One text in three is random FEN characters; the others are damaged copies of valid
        // seeds, which get further into the parser.
        std::string text = (i % 3 == 0) ? randomText(kFENChars, 90)
                                         : mutate(tSeeds[next(sizeof tSeeds / sizeof *tSeeds)]);
        CPosition pos;
        // The second argument alternates between 0 and 1 so both modes of SetFEN are exercised;
        // any nonzero result means refused, and such texts are skipped.
        if (pos.SetFEN(text.c_str(), static_cast<int>(i & 1)))
            continue;
        nRead++;
        char sz[FENBufferSize];
        pos.GetFEN(sz, 0);
        // Whatever was accepted must be written within the buffer and must read back.
        ASSERT_LT(std::strlen(sz), static_cast<size_t>(FENBufferSize));
        CPosition again;
        EXPECT_EQ(0, again.SetFEN(sz, 0)) << sz;
        std::ostringstream out;
        // The results of these calls are ignored; they run only so that an out-of-range access on
        // a damaged position shows.
        pos.Display(out);
        uint32_t ul1, ul2;
        pos.HashCode(ul1, ul2);
        pos.Symmetrical(again);
        pos.IsLegal();
        pos.IsInCheck();

        CMoveGenerator gen(pos);
        // GetResult is called before any list is generated.
        gen.GetResult();
        for (CMoveNode* p = gen.GenerateSorted(); p; p = p->pNext) {
            CPosition after = pos;
            after.Play(p->mv);
        }
        // Move texts on this position: random ones and the legal moves' SAN
        // with damage.
        for (int k = 0; k < 6; k++) {
            std::string move = randomText(kMoveChars, 10);
            // From the fourth text on, the SAN of the first generated move gets one random
            // character inserted; First() is null when the position has no moves.
            if (k >= 3 && gen.First()) {
                move = MoveToText(gen.First()->mv, StyleSAN);
                move.insert(next(static_cast<uint32_t>(move.size() + 1)), 1,
                            kMoveChars[next(static_cast<uint32_t>(kMoveChars.size()))]);
            }
            CMove mv;
            // Only texts ParseSAN accepts are played.
            if (ParseSAN(pos, move.c_str(), mv) == 0) {
                CPosition after = pos;
                after.Play(mv);
            }
            // ParseBasic does not consult the position, so the played move may be anything;
            // generating afterwards checks that such a board still does not break the generator.
            if (ParseBasic(move.c_str(), mv) == 0) {
                CPosition after = pos;
                after.Play(mv);
                CMoveGenerator g(after);
                g.GenerateLegal();
            }
        }
    }
    // Roughly a tenth of the 20,000 texts must read, so that the part after SetFEN actually runs.
    EXPECT_GT(nRead, 2000);

    // Very long texts.
    for (char c : {'8', 'p', '/', ' ', 'b', 'x', 'e'}) {
        // 200,000 copies of one character, fed to SetFEN and both parsers; only the absence of a
        // crash or overrun is checked.
        std::string text(200000, c);
        CPosition pos;
        pos.SetFEN(text.c_str(), 0);
        CMove mv;
        ParseSAN(FromFEN(kszStart), text.c_str(), mv);
        ParseBasic(text.c_str(), mv);
    }
}

}  // namespace
