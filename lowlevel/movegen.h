// The engine's pseudo-legal move generators, attack tests and cheap
// static-exchange estimates on the global board of lowlevel/board.h.
#pragma once

#include <cstdint>

constexpr int MaxMoves = 256;   // enough for any position

// Generators write into a caller-supplied array of MaxMoves and return the count.
int GenerateMoves(int side, uint32_t* moves);
int GenerateCaptures(int side, uint32_t* moves);   // captures, queen promotions, en passant

// Attack tests through the difference tables.
int IsAttackedByWhite(int sq);
int IsAttackedByBlack(int sq);
inline int IsAttackedBy(int side, int sq) { return side ? IsAttackedByBlack(sq) : IsAttackedByWhite(sq); }

// Whether the side to move in hmCurrent is in check (fast after quiet moves).
int InCheckAfterLastMove();
// Full test whether the side to move is in check.
int InCheck();
// After MakeMove: true when the move left the mover's own king attacked.
int LastMoveIllegal();
// The same, faster, given whether the mover was in check before the move
// (then, and after king moves and en passant, it is the full test; else only
// the line through the vacated square is looked at).
int LastMoveIllegalFast(int fInCheckBefore);
// Never false for a move that gives check (m by the side to move).
int MayCheck(uint32_t m);
// For a castling move of the side to move (before making it): the king is in
// check or crosses an attacked square. The generators do not test this.
int IsCastlingBlocked(uint32_t m);

// Exchange values by piece code (pawn 100, knight 350, bishop 350, rook 500,
// queen 900, king 1100; 0 for empty).
extern const int tExchangeValue[0x80];
// Lowest exchange value below bound of the opponent's (of the side to move)
// pieces attacking sq, or bound.
int SmallestDefender(int sq, int bound);
// Whether capture m probably loses material (then quiescence skips it).
int IsLosingCapture(uint32_t m, const uint32_t* capts, int n);

// Difference tables, indexed by (attacker square - target square) + 119:
// the piece bits that can attack across that difference (per colour; 8 =
// the pawn capture of that colour) and the unit step from attacker to target.
extern int tDiffAttack[2][239];
extern int tDiffStep[239];

// Leaf counts of the legal move tree from the position on the board.
// Perft makes and unmakes every move, leaves included; PerftBulk counts the
// legal moves at the last ply from pins and checks, making almost none.
uint64_t Perft(int depth);
uint64_t PerftBulk(int depth);
