// Shared helpers of the engine board tests: a tolerant FEN reader that builds
// the library position by hand, EPD perft records, and a full consistency
// check of the engine state against a recomputation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/position.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"

namespace lowtest {

// Reads board, side, castling and en-passant fields; counters are optional.
inline bool ParseFEN(const std::string& text, CPosition& pos)
{
    std::istringstream in(text);
    // Castling and en passant default to "-", so a FEN that ends after the side field gives no
    // rights and no en-passant square.
    std::string board, side, castling = "-", ep = "-";
    int reversibles = 0, moveNumber = 1;
    if (!(in >> board >> side))
        return false;
    in >> castling >> ep;
    // A failed extraction leaves the stream failed, so a missing half-move count also forces the
    // move number to its default of 1.
    if (!(in >> reversibles)) reversibles = 0;
    if (!(in >> moveNumber)) moveNumber = 1;
    for (auto& b : pos.Board) b = Empty;
    // Placement starts at a8 (rank 7, file 0) and moves left to right, one rank down at each
    // slash.
    int rank = 7, file = 0;
    for (char c : board) {
        if (c == '/') { rank--; file = 0; continue; }
        if (c >= '1' && c <= '8') { file += c - '0'; continue; }
        // Checked only when a piece is placed, so a digit run past the h-file is caught only if
        // another piece follows it on that rank.
        if (rank < 0 || file > 7) return false;
        const char* pszPieces = "KQR.B.N.P";
        const char* p = nullptr;
        for (int i = 0; i < 9; i++)
            if (pszPieces[i] == (c & ~0x20) && pszPieces[i] != '.') p = pszPieces + i;
        if (!p) return false;
        // The piece code is the letter's index in the string, plus 16 for lowercase (black). For
        // example 'n' matches 'N' at index 6 and gives 22.
        int code = int(p - pszPieces) + ((c >= 'a') ? 16 : 0);
        pos.Board[rank * 8 + file] = uint8_t(code);
        file++;
    }
    // Any side field other than "b" means white to move.
    pos.Player = side == "b" ? 1 : 0;
    pos.WhiteOO = castling.find('K') != std::string::npos;
    pos.WhiteOOO = castling.find('Q') != std::string::npos;
    pos.BlackOO = castling.find('k') != std::string::npos;
    pos.BlackOOO = castling.find('q') != std::string::npos;
    pos.EnPassant = 0;
    // An en-passant field "e3" gives (3-1)*8 + 4 = 20. A malformed field leaves 0.
    if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8')
        pos.EnPassant = uint8_t((ep[1] - '1') * 8 + (ep[0] - 'a'));
    pos.Reversibles = reversibles;
    pos.MoveNumber = moveNumber;
    return true;
}

inline void Load(const std::string& fen)
{
    CPosition pos;
    // ASSERT_TRUE returns from this function on failure, so LoadPosition is never called with a
    // half-built position.
    ASSERT_TRUE(ParseFEN(fen, pos)) << fen;
    LoadPosition(pos);
}

struct CPerftRecord {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;   // depth, leaves
};

// "FEN ;D1 n ;D2 n ..." with or without a blank after ';', CRLF, NULs.
inline std::vector<CPerftRecord> ReadPerftFile(const std::string& path)
{
    std::vector<CPerftRecord> records;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // The file is opened in binary mode, so carriage returns are kept by getline and stripped by
    // hand below. A missing file yields no lines and an empty result.
    while (std::getline(in, line)) {
        std::string clean;
        for (char c : line)
            if (c != '\r' && c != '\0') clean += c;
        size_t semi = clean.find(';');
        if (semi == std::string::npos) continue;
        CPerftRecord rec;
        // The FEN is everything before the first ';' and keeps any trailing blank.
        rec.fen = clean.substr(0, semi);
        // The tail starts with ';', so the first field is empty and is skipped below.
        std::istringstream fields(clean.substr(semi));
        std::string field;
        while (std::getline(fields, field, ';')) {
            size_t i = field.find_first_not_of(' ');
            if (i == std::string::npos || field[i] != 'D') continue;
            char* end = nullptr;
            // For " D5 4865609", i is 1, depth becomes 5, and strtoull skips the blank to read
            // 4865609. A "D" without digits is skipped.
            long depth = std::strtol(field.c_str() + i + 1, &end, 10);
            if (end == field.c_str() + i + 1) continue;
            uint64_t n = std::strtoull(end, nullptr, 10);
            rec.counts.emplace_back(int(depth), n);
        }
        // Lines with no depth field are dropped.
        if (!rec.counts.empty()) records.push_back(rec);
    }
    return records;
}

// Board, lists, counts, index, keys and eval against a recomputation.
inline void ExpectConsistent(const char* pszWhere)
{
    SCOPED_TRACE(pszWhere);
    int count[2] = { 0, 0 };
    // tBoard is indexed from sq + 33, covering 186 entries. Every entry outside the 0..119 squares
    // with no 0x88 bit set must be OFFBOARD.
    for (int sq = -33; sq < 153; sq++) {
        int piece = tBoard[sq + 33];
        if (sq < 0 || sq >= 120 || (sq & 0x88)) {
            ASSERT_EQ(piece, OFFBOARD) << "square " << sq;
            continue;
        }
        if (!piece) continue;
        int side = ColourOf(piece);
        ASSERT_LT(side, 2) << "square " << sq;
        count[side]++;
        // The index holds the side in its high bits and the slot within that side's list in its
        // low four bits. Slot 0 must hold the king, and tsqPiece must map the index back to this
        // square.
        int idx = tIndex[sq];
        ASSERT_EQ(idx >> 4, side) << "square " << sq;
        ASSERT_LT(idx & 15, Pieces[side]) << "square " << sq;
        ASSERT_EQ(tsqPiece[idx], sq);
        ASSERT_EQ((idx & 15) == 0, (piece & KingBit) != 0) << "square " << sq;
    }
    ASSERT_EQ(count[0], Pieces[0]);
    ASSERT_EQ(count[1], Pieces[1]);
    uint64_t h, hPawns;
    ComputeKeys(h, hPawns);
    ASSERT_EQ(h, hmCurrent->h);
    ASSERT_EQ(hPawns, hmCurrent->hPawns);
    ASSERT_EQ(ComputeEval(), hmCurrent->eval);
    // hmCurrent must be the iCurrent entry of thmLine, and the player must alternate along every
    // entry of the line.
    ASSERT_EQ(hmCurrent, thmLine + iCurrent);
    for (int i = 1; i < LineLength; i++)
        ASSERT_NE(thmLine[i].player, thmLine[i - 1].player) << "entry " << i;
}

// Random incremental tables in the shared-block layout of the evaluation.
class CRandomEvalTables {
public:
    explicit CRandomEvalTables(unsigned seed)
    {
        // Seeding srand makes the tables repeat for a given seed with the same C library.
        std::srand(seed);
        // Values fall in [-1000, 999].
        for (int& v : tBlock) v = std::rand() % 2000 - 1000;
        const int tTypes[6] = { 0x10, 0x03, 0x01, 0x02, 0x04, 0x08 };
        for (int t = 0; t < 6; t++) {
            // Each of the six types gets a 128-int slice. White's table starts at the slice and
            // black's at offset 8 within it, so both colours share one block.
            tpEvalTable[tTypes[t] | WhitePieceBit] = tBlock + 128 * t;
            tpEvalTable[tTypes[t] | BlackPieceBit] = tBlock + 128 * t + 8;
        }
    }
    // tpEvalTable points into tBlock, so ResetEvalTables is called when the object goes out of
    // scope.
    ~CRandomEvalTables() { ResetEvalTables(); }

private:
    int tBlock[6 * 128];
};

}  // namespace lowtest
