/*
 * Generates pseudo-legal moves and captures on a 16-wide board (rank sq >> 4, file sq & 7) and
 * tests attacks, checks, pins and exchanges, then counts perft leaves. Attack tests walk the piece
 * lists, which hold the king at index side*16 followed by the other men. They use tables built at
 * start-up and indexed by square difference plus 119: the piece types that can attack across a
 * difference, the unit step along it, and whether it lies on a queen line. Generated moves are
 * checked only for empty castling squares. Callers filter them with the fast tests here, several
 * of which read the move just made from hmCurrent. Perft makes each move, filters it and recurses;
 * in bulk mode it counts the last ply from pins instead.
 */
#include "lowlevel/movegen.h"

#include <initializer_list>

#include "lowlevel/board.h"

// Indexed [side][attacker - target + 119]: the piece-type bits that let a piece of side on the
// attacker square hit the target if the squares between are empty. Differences run from -119 to
// 119 over squares 0 to 0x77.
int tDiffAttack[2][239];
// Unit step leading from the attacker square towards the target, with the same indexing. For a
// knight jump it is the whole jump, so a walk arrives in one step.
int tDiffStep[239];

// Indexed by full piece code, as read from Board() or from a move's captured field; any code not
// listed, empty included, is worth 0.
const int tExchangeValue[0x80] = {
    // 0x00..0x1f: empty and colourless codes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x20..0x3f: black (R 0x21, B 0x22, Q 0x23, N 0x24, P 0x28, K 0x30)
    0, 500, 350, 900, 350, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0,
    1100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x40..0x5f: white
    0, 500, 350, 900, 350, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0,
    1100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

// A rank is 16 squares wide, so ±16 changes rank, ±1 changes file, and ±15 and ±17 are the
// diagonals.
constexpr int tKingStep[8] = { 1, 17, 16, 15, -1, -17, -16, -15 };
constexpr int tKnightJump[8] = { 18, 33, 31, 14, -18, -33, -31, -14 };
constexpr int tBishopDir[4] = { -17, 15, 17, -15 };
constexpr int tRookDir[4] = { -16, -1, 16, 1 };

// Differences (from - king) on a queen line: where a discovered check can come from.
int tQueenLine[239];

// Shifts a difference into the table range: -119 maps to index 0.
inline int& DiffAttack(int side, int d) { return tDiffAttack[side][d + 119]; }
inline int& DiffStep(int d) { return tDiffStep[d + 119]; }

struct CTables {
    CTables()
    {
        for (int dir : tBishopDir)
            for (int k = 1; k < 8; k++) {
                int d = dir * k;
                for (int side = 0; side < 2; side++)
                    DiffAttack(side, d) |= BishopMover | (k == 1 ? KingBit : 0);
                // From an attacker on s = t + d, stepping by -dir leads back towards t.
                DiffStep(d) = -dir;
                tQueenLine[d + 119] = BishopMover;
            }
        for (int dir : tRookDir)
            for (int k = 1; k < 8; k++) {
                int d = dir * k;
                for (int side = 0; side < 2; side++)
                    DiffAttack(side, d) |= RookMover | (k == 1 ? KingBit : 0);
                DiffStep(d) = -dir;
                tQueenLine[d + 119] = RookMover;
            }
        for (int d : tKnightJump) {
            DiffAttack(0, d) |= KnightBit;
            DiffAttack(1, d) |= KnightBit;
            DiffStep(d) = -d;
        }
        // A white pawn on s attacks s - 15 and s - 17; a black one s + 15 and s + 17.
        DiffAttack(0, 15) |= PawnBit;
        DiffAttack(0, 17) |= PawnBit;
        DiffAttack(1, -15) |= PawnBit;
        DiffAttack(1, -17) |= PawnBit;
    }
} tables;

inline uint32_t Mv(int from, int to, int flags, int captured)
{
    // Layout: to in bits 0-6, from in 7-13, flags in 14-19, captured piece code from bit 20.
    return uint32_t(to) | (uint32_t(from) << 7) | (uint32_t(flags) << 14) | (uint32_t(captured) << 20);
}

// Walks the ray from an attacker on s towards t; true when nothing stands between.
inline int RayClear(int s, int t)
{
    // Example: a rook on 0x04 and a target on 0x74 give difference -112 and step +16, so x visits
    // 0x14 to 0x64. For a knight or an adjacent attacker, the first step reaches t and the loop
    // does not run.
    const int step = tDiffStep[s - t + 119];
    int x = s + step;
    while (x != t) {
        if (Board(x))
            return 0;
        x += step;
    }
    return 1;
}

template <int Side>
inline int IsAttackedBySide(int t)
{
    const int* diff = tDiffAttack[Side] + 119 - t;
    // Runs from the last listed piece down to the king at Side*16. The table holds only type bits,
    // so the colour bits of piece do not matter, and a pawn bit exists only in the table of the
    // pawn's own side.
    for (int i = Side * 16 + Pieces[Side] - 1; i >= Side * 16; i--) {
        const int s = tsqPiece[i];
        const int piece = Board(s);
        if ((diff[s] & piece) && RayClear(s, t))
            return 1;
    }
    return 0;
}

template <int Side>
inline uint32_t* AddPromotions(uint32_t* p, int from, int to, int captured)
{
    (void)Side;
    *p++ = Mv(from, to, WQ & 0x1f, captured);
    *p++ = Mv(from, to, WR & 0x1f, captured);
    *p++ = Mv(from, to, WB & 0x1f, captured);
    *p++ = Mv(from, to, WN & 0x1f, captured);
    return p;
}

template <int Side>
int GenerateMovesSide(uint32_t* moves)
{
    constexpr int Enemy = Side ? WhitePieceBit : BlackPieceBit;
    constexpr int Own = Side ? BlackPieceBit : WhitePieceBit;
    // The enemy king is never a target: in a legal position it cannot be
    // taken, and in a broken one taking it would wreck the piece lists.
    constexpr int Blocked = Own | OFFBOARD | KingBit;
    constexpr int Up = Side ? 16 : -16;
    constexpr int PromoRow = Side ? 6 : 1;
    constexpr int DoubleRow = Side ? 1 : 6;
    constexpr int Base = Side * 16;
    uint32_t* p = moves;

    const int k = tsqPiece[Base];
    for (int d : tKingStep) {
        const int t = k + d;
        const int target = Board(t);
        if (!(target & Blocked))
            *p++ = Mv(k, t, 0, target);
    }

    // Bits 1 and 2 are white's kingside and queenside rights, 4 and 8 black's; shifting by Side*2
    // brings black's into the low bits.
    const int castling = hmCurrent->CastlingFlags >> (Side * 2);
    if (castling & 3) {
        constexpr int e = Side ? SqE8 : SqE1;
        // Only emptiness is tested here. Check and attacked crossing squares are left to
        // IsCastlingBlocked or the perft filter.
        if ((castling & 1) && !Board(e + 1) && !Board(e + 2))
            *p++ = Mv(e, e + 2, MoveKingSide, 0);
        if ((castling & 2) && !Board(e - 1) && !Board(e - 2) && !Board(e - 3))
            *p++ = Mv(e, e - 2, MoveQueenSide, 0);
    }

    // Index Base holds the king, already handled above, so the loop stops just above it.
    for (int i = Base + Pieces[Side] - 1; i > Base; i--) {
        const int s = tsqPiece[i];
        const int piece = Board(s);
        if (piece & PawnBit) {
            const int t = s + Up;
            if (!Board(t)) {
                if ((s >> 4) == PromoRow) {
                    p = AddPromotions<Side>(p, s, t, 0);
                } else {
                    *p++ = Mv(s, t, 0, 0);
                    // A double push needs both squares empty; t was tested above.
                    if ((s >> 4) == DoubleRow && !Board(t + Up))
                        *p++ = Mv(s, t + Up, 0, 0);
                }
            }
            for (int t2 : { t - 1, t + 1 }) {
                const int target = Board(t2);
                // Accepts only an enemy piece that is not a king; empty and own squares fail the
                // equality.
                if ((target & (Enemy | KingBit)) == Enemy) {
                    if ((s >> 4) == PromoRow)
                        p = AddPromotions<Side>(p, s, t2, target);
                    else
                        *p++ = Mv(s, t2, 0, target);
                }
            }
        } else if (piece & KnightBit) {
            for (int d : tKnightJump) {
                const int t = s + d;
                const int target = Board(t);
                if (!(target & Blocked))
                    *p++ = Mv(s, t, 0, target);
            }
        } else {
            if (piece & BishopMover)
                for (int d : tBishopDir) {
                    int t = s + d;
                    // The walk stops at the first non-empty square, which needs off-board squares
                    // to read nonzero. That square is then captured if it holds an enemy non-king.
                    while (!Board(t)) {
                        *p++ = Mv(s, t, 0, 0);
                        t += d;
                    }
                    if ((Board(t) & (Enemy | KingBit)) == Enemy)
                        *p++ = Mv(s, t, 0, Board(t));
                }
            if (piece & RookMover)
                for (int d : tRookDir) {
                    int t = s + d;
                    while (!Board(t)) {
                        *p++ = Mv(s, t, 0, 0);
                        t += d;
                    }
                    if ((Board(t) & (Enemy | KingBit)) == Enemy)
                        *p++ = Mv(s, t, 0, Board(t));
                }
        }
    }

    // sqEnPassant holds the square of the pawn that just made a double push. An own pawn beside it
    // captures onto the square it crossed, e + Up, with nothing recorded as captured.
    const int e = hmCurrent->sqEnPassant;
    if (e) {
        constexpr int Pawn = Side ? BP : WP;
        if (Board(e + 1) == Pawn)
            *p++ = Mv(e + 1, e + Up, MoveEnPassant, 0);
        if (Board(e - 1) == Pawn)
            *p++ = Mv(e - 1, e + Up, MoveEnPassant, 0);
    }
    return int(p - moves);
}

template <int Side>
int GenerateCapturesSide(uint32_t* moves)
{
    constexpr int Enemy = Side ? WhitePieceBit : BlackPieceBit;
    constexpr int Up = Side ? 16 : -16;
    constexpr int PromoRow = Side ? 6 : 1;
    constexpr int Base = Side * 16;
    constexpr int QueenFlag = WQ & 0x1f;
    uint32_t* p = moves;

    const int k = tsqPiece[Base];
    for (int d : tKingStep) {
        const int target = Board(k + d);
        if ((target & (Enemy | KingBit)) == Enemy)
            *p++ = Mv(k, k + d, 0, target);
    }

    for (int i = Base + Pieces[Side] - 1; i > Base; i--) {
        const int s = tsqPiece[i];
        const int piece = Board(s);
        if (piece & PawnBit) {
            const int t = s + Up;
            // Captures also include pawn pushes to the last rank, and every promotion generated
            // here is to a queen.
            const int flags = (s >> 4) == PromoRow ? QueenFlag : 0;
            if (flags && !Board(t))
                *p++ = Mv(s, t, flags, 0);
            for (int t2 : { t - 1, t + 1 }) {
                const int target = Board(t2);
                if ((target & (Enemy | KingBit)) == Enemy)
                    *p++ = Mv(s, t2, flags, target);
            }
        } else if (piece & KnightBit) {
            for (int d : tKnightJump) {
                const int target = Board(s + d);
                if ((target & (Enemy | KingBit)) == Enemy)
                    *p++ = Mv(s, s + d, 0, target);
            }
        } else {
            if (piece & BishopMover)
                for (int d : tBishopDir) {
                    int t = s + d;
                    while (!Board(t))
                        t += d;
                    if ((Board(t) & (Enemy | KingBit)) == Enemy)
                        *p++ = Mv(s, t, 0, Board(t));
                }
            if (piece & RookMover)
                for (int d : tRookDir) {
                    int t = s + d;
                    while (!Board(t))
                        t += d;
                    if ((Board(t) & (Enemy | KingBit)) == Enemy)
                        *p++ = Mv(s, t, 0, Board(t));
                }
        }
    }

    const int e = hmCurrent->sqEnPassant;
    if (e) {
        constexpr int Pawn = Side ? BP : WP;
        if (Board(e + 1) == Pawn)
            *p++ = Mv(e + 1, e + Up, MoveEnPassant, 0);
        if (Board(e - 1) == Pawn)
            *p++ = Mv(e - 1, e + Up, MoveEnPassant, 0);
    }
    return int(p - moves);
}

}  // namespace

int GenerateMoves(int side, uint32_t* moves)
{
    return side ? GenerateMovesSide<1>(moves) : GenerateMovesSide<0>(moves);
}

int GenerateCaptures(int side, uint32_t* moves)
{
    return side ? GenerateCapturesSide<1>(moves) : GenerateCapturesSide<0>(moves);
}

int IsAttackedByWhite(int sq) { return IsAttackedBySide<0>(sq); }
int IsAttackedByBlack(int sq) { return IsAttackedBySide<1>(sq); }

int InCheck()
{
    const int side = hmCurrent->player;
    return IsAttackedBy(side ^ 1, tsqPiece[side * 16]);
}

int LastMoveIllegal()
{
    const int side = hmCurrent->player;
    // The player has already switched after the move, so the mover is side ^ 1 and its king must
    // not be attacked by side.
    return IsAttackedBy(side, tsqPiece[(side ^ 1) * 16]);
}

int InCheckAfterLastMove()
{
    const uint32_t m = hmCurrent->move;
    if (IsNullMove(m))
        return 0;
    const int side = hmCurrent->player;
    const int enemy = side ^ 1;
    const int k = tsqPiece[side * 16];
    // Castling, en passant and promotions can give check in ways the two tests below miss, so they
    // get the full test.
    if (MoveFlags(m))
        return IsAttackedBy(enemy, k);

    // The side to move was not in check before the move, so a check comes
    // from the moved piece or from a line it opened.
    const int to = MoveTo(m);
    const int from = MoveFrom(m);
    const int piece = Board(to);
    // Direct check: the piece now on to against the king on k.
    if ((tDiffAttack[enemy][to - k + 119] & piece) && RayClear(to, k))
        return 1;
    // Discovered check needs from on a queen line through k. Walking from k towards from finds the
    // first piece, which checks if it belongs to the mover and slides along that line's type.
    const int line = tQueenLine[from - k + 119];
    if (line) {
        const int step = tDiffStep[k - from + 119];
        int x = k + step;
        while (!Board(x))
            x += step;
        const int p = Board(x);
        const int colour = enemy ? BlackPieceBit : WhitePieceBit;
        if ((p & colour) && (p & line))
            return 1;
    }
    return 0;
}

int MayCheck(uint32_t m)
{
    if (MoveFlags(m))
        return 1;
    const int side = hmCurrent->player;
    const int k = tsqPiece[(side ^ 1) * 16];
    const int from = MoveFrom(m);
    const int to = MoveTo(m);
    // The moving piece's type could reach the king from to, with blockers ignored. The mover's own
    // table is used, so the pawn direction comes out right.
    if (tDiffAttack[side][to - k + 119] & Board(from))
        return 1;
    // Any move leaving a queen line of the king may uncover a slider.
    return tQueenLine[from - k + 119] != 0;
}

namespace {

// The squares a castling king crosses or reaches, its own square apart.
int CastlingPathAttacked(uint32_t m)
{
    const int enemy = hmCurrent->player ^ 1;
    const int from = MoveFrom(m);
    // Kingside tests from + 1; the destination itself is left to the caller's test of the moved
    // king.
    if (MoveFlags(m) == int(MoveKingSide))
        return IsAttackedBy(enemy, from + 1);
    return IsAttackedBy(enemy, from - 1) || IsAttackedBy(enemy, from - 2);
}

}  // namespace

int IsCastlingBlocked(uint32_t m)
{
    return IsAttackedBy(hmCurrent->player ^ 1, MoveFrom(m)) || CastlingPathAttacked(m);
}

int SmallestDefender(int t, int bound)
{
    // Defenders belong to the opponent of the side to move, the side that could recapture on t.
    const int side = hmCurrent->player ^ 1;
    const int* diff = tDiffAttack[side] + 119 - t;
    for (int i = side * 16 + Pieces[side] - 1; i >= side * 16; i--) {
        const int s = tsqPiece[i];
        const int piece = Board(s);
        const int value = tExchangeValue[piece];
        // Each attacker cheaper than bound lowers it, and a pawn returns at once. Example: with
        // bound 4096, a rook and a knight bearing on t give 350; with no attacker, 4096 comes
        // back.
        if ((diff[s] & piece) && value < bound && RayClear(s, t)) {
            if (piece & PawnBit)
                return value;
            bound = value;
        }
    }
    return bound;
}

int IsLosingCapture(uint32_t m, const uint32_t* capts, int n)
{
    if (MoveFlags(m))
        return 0;
    const int from = MoveFrom(m);
    const int to = MoveTo(m);
    const int mover = Board(from);
    const int c = tExchangeValue[mover];
    const int d = tExchangeValue[MoveCaptured(m)];
    // Taking a piece worth at least the mover is never losing, for instance a knight taking a
    // rook.
    if (d >= c)
        return 0;
    const int e = SmallestDefender(to, 4096);
    // Example: a rook (500) takes a pawn (100) defended by a knight (350); 450 < 500, so losing.
    // If only a queen (900) defends, 1000 >= 500 and the tests below decide.
    if (d + e < c)
        return 1;
    // Nothing recaptures, so the capture wins material.
    if (e == 4096)
        return 0;
    // Another capture in capts onto the same square, from a different square, backs the exchange.
    for (int i = 0; i < n; i++)
        if (MoveTo(capts[i]) == to && MoveFrom(capts[i]) != from)
            return 0;
    if (!(mover & (RookMover | BishopMover)))
        return 1;
    // An x-ray supporter: an own slider behind the mover on the same line.
    const int step = tDiffStep[to - from + 119];
    const int line = tQueenLine[to - from + 119];
    int x = from + step;
    while (!Board(x))
        x += step;
    const int p = Board(x);
    const int colour = mover & (WhitePieceBit | BlackPieceBit);
    if ((p & colour) && (p & line))
        return 0;
    return 1;
}

int LastMoveIllegalFast(int fInCheckBefore)
{
    const int side = hmCurrent->player;
    const int mover = side ^ 1;
    const int k = tsqPiece[mover * 16];
    const uint32_t m = hmCurrent->move;
    const int from = MoveFrom(m);
    // A check before the move, a king move, and en passant, which empties two squares, all need
    // the full attack test.
    if (fInCheckBefore || MoveTo(m) == k || MoveFlags(m) == int(MoveEnPassant))
        return IsAttackedBy(side, k);
    // Only a line through the vacated square can have opened onto the king.
    const int line = tQueenLine[from - k + 119];
    if (!line)
        return 0;
    // Walks from the king through the vacated square to the first piece; a slider of side moving
    // along that line means the move uncovered an attack.
    const int step = tDiffStep[k - from + 119];
    int x = k + step;
    while (!Board(x))
        x += step;
    const int p = Board(x);
    return (p & (side ? BlackPieceBit : WhitePieceBit)) && (p & line);
}

namespace {

// Pin direction (step from the king) of each pinned piece of the side to
// move; zero elsewhere. Only touched by CountLegalMoves, which clears its marks.
int tPinStep[128];

// Legal moves of the side to move, counted without making most of them.
uint64_t CountLegalMoves()
{
    const int side = hmCurrent->player;
    const int enemy = side ^ 1;
    const int k = tsqPiece[side * 16];
    uint32_t moves[MaxMoves];
    const int n = GenerateMoves(side, moves);
    uint64_t count = 0;

    // In check, each move is made and tested, except castling, which is never legal then.
    if (IsAttackedBy(enemy, k)) {
        for (int i = 0; i < n; i++) {
            const uint32_t m = moves[i];
            if (MoveFlags(m) == int(MoveKingSide) || MoveFlags(m) == int(MoveQueenSide))
                continue;
            MakeMove(m);
            count += !LastMoveIllegal();
            UnmakeMove();
        }
        return count;
    }

    const int own = side ? BlackPieceBit : WhitePieceBit;
    int tPinned[8];
    int nPinned = 0;
    const int* diff = tDiffAttack[enemy] + 119 - k;
    // Enemy pieces from the last listed down to, but not including, the king at enemy*16.
    for (int i = enemy * 16 + Pieces[enemy] - 1; i > enemy * 16; i--) {
        const int s = tsqPiece[i];
        const int piece = Board(s);
        // Only a slider whose type matches the line to k can pin; a rook on a diagonal gives zero
        // here.
        if (!(diff[s] & piece & (RookMover | BishopMover)))
            continue;
        const int step = tDiffStep[k - s + 119];
        int x = k + step;
        while (!Board(x))
            x += step;
        // The first piece from k towards the slider must be own, and the next one must be the
        // slider itself, for x to be pinned.
        if (x == s || !(Board(x) & own))
            continue;
        int y = x + step;
        while (!Board(y))
            y += step;
        // tPinStep keeps the step from k towards the pinner; there are eight directions from a
        // king, and each holds at most one pin.
        if (y == s && nPinned < 8) {
            tPinStep[x] = step;
            tPinned[nPinned++] = x;
        }
    }

    for (int i = 0; i < n; i++) {
        const uint32_t m = moves[i];
        const int from = MoveFrom(m);
        const int to = MoveTo(m);
        const int flags = MoveFlags(m);
        if (from == k) {
            if ((flags == int(MoveKingSide) || flags == int(MoveQueenSide)) && IsCastlingBlocked(m))
                continue;
            // The king must not hide behind itself from a slider.
            Board(k) = 0;
            // The target square, including a castling destination, must not be attacked.
            count += !IsAttackedBy(enemy, to);
            Board(k) = side ? BK : WK;
        } else if (flags == int(MoveEnPassant)) {
            // En passant removes two pawns from one rank and can uncover the king sideways, so it
            // is made and tested.
            MakeMove(m);
            count += !LastMoveIllegal();
            UnmakeMove();
        } else if (tPinStep[from]) {
            // A pinned piece stays legal only if to lies on the pin ray in the same direction.
            // Example: king on 0x74, own rook on 0x64 pinned from 0x04 with step -16. A move to
            // 0x34 gives k - to = 64 with step -16, so it counts; a move to 0x63 gives 17, a
            // diagonal with step -17, so it does not.
            count += tQueenLine[to - k + 119] && tDiffStep[k - to + 119] == tPinStep[from];
        } else {
            // Not in check, not the king and not pinned: the move is legal.
            count++;
        }
    }
    // Clearing the marks leaves tPinStep all zero for the next call.
    for (int i = 0; i < nPinned; i++)
        tPinStep[tPinned[i]] = 0;
    return count;
}

// After Side made m from a position where its king stood on k: whether its
// king is now attacked (the fast test above, with everything at hand).
template <int Side>
inline int MoveLeftKingAttacked(uint32_t m, int k, int fInCheckBefore)
{
    const int from = MoveFrom(m);
    // A king move, castling included, is tested at its new square, where the board already shows
    // the king.
    if (from == k)
        return IsAttackedBySide<Side ^ 1>(MoveTo(m));
    if (fInCheckBefore || MoveFlags(m) == MoveEnPassant)
        return IsAttackedBySide<Side ^ 1>(k);
    const int line = tQueenLine[from - k + 119];
    if (!line)
        return 0;
    const int step = tDiffStep[k - from + 119];
    int x = k + step;
    while (!Board(x))
        x += step;
    const int p = Board(x);
    return (p & (Side ? WhitePieceBit : BlackPieceBit)) && (p & line);
}

template <int Side>
uint64_t PerftRec(int depth, int bulk)
{
    // Bulk mode counts the last ply without making those moves.
    if (bulk && depth == 1)
        return CountLegalMoves();
    uint32_t moves[MaxMoves];
    const int n = GenerateMovesSide<Side>(moves);
    const int k = tsqPiece[Side * 16];
    const int fInCheck = IsAttackedBySide<Side ^ 1>(k);
    uint64_t count = 0;
    for (int i = 0; i < n; i++) {
        const uint32_t m = moves[i];
        // Castling is dropped when in check or when a crossed square is attacked; the destination
        // is covered by the king test after the move.
        if ((m & ((MoveKingSide | MoveQueenSide) << 14)) && (fInCheck || CastlingPathAttacked(m)))
            continue;
        MakeMove(m);
        // k is the king square before the move, as MoveLeftKingAttacked expects.
        if (!MoveLeftKingAttacked<Side>(m, k, fInCheck))
            count += depth == 1 ? 1 : PerftRec<Side ^ 1>(depth - 1, bulk);
        UnmakeMove();
    }
    return count;
}

}  // namespace

uint64_t Perft(int depth)
{
    // Depth zero counts only the position itself.
    if (depth <= 0)
        return 1;
    return hmCurrent->player ? PerftRec<1>(depth, 0) : PerftRec<0>(depth, 0);
}

uint64_t PerftBulk(int depth)
{
    if (depth <= 0)
        return 1;
    return hmCurrent->player ? PerftRec<1>(depth, 1) : PerftRec<0>(depth, 1);
}
