// What both of our tablebase formats share: the material of a table, the
// index of a position in it, and a small board of at most five men with its
// own move and retro-move generation for the generator and the verifier.
//
// Index: the white king first, reduced by symmetry (one of 10 squares of the
// a1-d1-d4 triangle without pawns, one of the 32 squares of files a-d with
// pawns), then every other man on 64 squares in the table's order. With
// pawns, a pawn that has just made a double step next to an enemy pawn is
// stored on its own first rank (a square a pawn never stands on), so the
// en-passant right is part of the position and the tables stay exact.
#pragma once

#include <cstdint>
#include <string>

#include "chesslib/position.h"

namespace Tb {

constexpr int MaxMen = 5;

struct CMaterial {
    int      nMen = 0;
    uint8_t  type[MaxMen] = {};     // chess library piece codes without colour
    uint8_t  colour[MaxMen] = {};   // men[0] white king, men[1] black king,
                                    // then the white men, then the black ones
    int      fPawns = 0;
    uint32_t nSize = 0;             // positions per side to move
    std::string sName;              // upper case, e.g. "KQKR"
};

// Reads a signature such as "KQKR" (any case). It must be canonical: the
// stronger side first and each side's men in the order Q R B N P. 0 = read.
int ParseMaterial(const std::string& sName, CMaterial& mat);
// Canonical signature of two sides given as piece letters without the king
// ("Q", "RP"), and whether the colours had to be exchanged for it.
std::string CanonicalName(std::string sWhite, std::string sBlack, int& fSwap);
// Every canonical material of nMen men (kings included), 3 <= nMen <= 5.
void AllMaterials(int nMen, void (*pfn)(const std::string&, void*), void* pArg);

struct CBoard {
    int     n = 0;
    uint8_t type[MaxMen] = {};
    uint8_t colour[MaxMen] = {};
    uint8_t sq[MaxMen] = {};
    int     side = 0;               // to move
    int     epMan = -1;             // the man that just made a double step
                                    // next to an enemy pawn, or -1
    int8_t  occ[64];                // man on each square, -1 empty

    void BuildOcc();
};

// Index of a board whose men are in the material's order.
uint32_t Index(const CMaterial& mat, const CBoard& b);
// Every index of the board's position: without pawns a white king on the
// a1-h8 diagonal leaves two boards, mirror images, both in the table.
int Indexes(const CMaterial& mat, const CBoard& b, uint32_t tIdx[2]);
// The board of an index; 0 when the index holds no legal position for that
// side to move.
int Decode(const CMaterial& mat, uint32_t idx, int side, CBoard& b);

int IsAttacked(const CBoard& b, int sq, int byColour);
inline int InCheck(const CBoard& b, int colour)
{
    return IsAttacked(b, b.sq[colour == 0 ? 0 : 1], colour ^ 1);
}

// A legal move's result. Captures and promotions leave the table: fConvert.
struct CChild {
    CBoard b;
    int    fConvert;
};
constexpr int MaxChildren = 128;
// Legal moves of the side to move; returns their number.
int GenerateChildren(const CBoard& b, CChild* tChildren);
// Positions from which a legal move without capture or promotion leads to b,
// with the side not to move in b to move. Illegal ones are included; the
// caller drops those whose index holds no position.
constexpr int MaxParents = 160;
int GenerateParents(const CBoard& b, CBoard* tParents);

// Men of a board in the order of the table of their material: the
// canonical signature, whether colours were exchanged (then ranks are
// mirrored and the side to move exchanged too) and the reordered board.
// 1 when there is no such table (more men than MaxMen, a man missing).
int ToTableOrder(const CBoard& b, std::string& sName, int& fSwap, CBoard& out);
// A chess library position as a board (castling rights give 1: no table
// knows them).
int FromPosition(const CPosition& pos, CBoard& b);
void ToPosition(const CBoard& b, CPosition& pos);

}  // namespace Tb
