// The evaluation terms and the square arithmetic they share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "eval/eval.h"

std::unique_ptr<CEvalTerm> NewMaterialTerm();
std::unique_ptr<CEvalTerm> NewBishopPositionTerm();
std::unique_ptr<CEvalTerm> NewRookFileTerm();
std::unique_ptr<CEvalTerm> NewOldQuarnTerm();
std::unique_ptr<CEvalTerm> NewWoodyTerm();
std::unique_ptr<CEvalTerm> NewKnightTerm();
std::unique_ptr<CEvalTerm> NewKingSafetyTerm();
std::unique_ptr<CEvalTerm> NewPawnRaceTerm();
std::unique_ptr<CEvalTerm> NewMobilityTerm();

namespace evalsq {
inline int Row(int sq) { return sq >> 4; }
inline int File(int sq) { return sq & 7; }
// Rank counted from the side's own first rank (0..7).
inline int RelRank(int side, int sq) { return side ? Row(sq) : 7 - Row(sq); }
// The square seen from the other side (rank mirrored).
inline int Mirror(int sq) { return sq ^ 0x70; }
// The square of the side's relative rank and file.
inline int RelSquare(int side, int rank, int file) { return side ? 16 * rank + file : 16 * (7 - rank) + file; }
inline int Forward(int side) { return side ? 16 : -16; }
inline int Distance(int a, int b)
{
    return std::max(std::abs(Row(a) - Row(b)), std::abs(File(a) - File(b)));
}
inline int PieceOf(int side, int whiteCode) { return side ? ((whiteCode & 0x1f) | BlackPieceBit) : whiteCode; }
// Whether a square holds a piece other than a pawn or a king.
inline bool IsOfficer(int piece) { return piece != 0 && !(piece & (PawnBit | KingBit | OFFBOARD)); }
// Light or dark square.
inline int SquareColour(int sq) { return (Row(sq) + File(sq)) & 1; }
}  // namespace evalsq
