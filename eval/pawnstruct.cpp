/*
 * Analyses the pawns on the board into entries of a direct-mapped table reached by the pawn hash,
 * and serves the evaluation functions built on them. Analyse records, per side and file, the most
 * and least advanced pawn rows, the pawn files, the passed files and the nearest passer, plus a
 * static score. PawnStructureEval adds a bonus for passers with an empty path. PawnRaceEval scores
 * passers that a king without pieces cannot catch. MarkPawnStructure writes a per-square flag map
 * of pawns, pawn attacks, blocks and rook targets for the other terms.
 */
#include "eval/pawnstruct.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The low bits of the hash pick the slot through a mask, so PawnTableSize must be a power of two.
// Each slot holds one entry, and a new structure overwrites the old one.
CPawnEntry tPawnTable[PawnTableSize];
uint8_t    t88PawnStruct[128];

namespace {

// By relative rank (0 = own first rank, 1 = second, ... 6 = seventh).
constexpr int tPassedBonus[8] = { 0, 5, 10, 18, 30, 50, 75, 0 };
// Extra for a passed pawn whose squares up to promotion are empty.
constexpr int tFreePathBonus[8] = { 0, 2, 4, 7, 12, 20, 30, 0 };
// Three pawns on one file lose 2 × 12 = 24.
constexpr int DoubledPenalty = 12;    // per extra pawn on a file
constexpr int IsolatedPenalty = 12;
constexpr int BackwardPenalty = 8;
// A connected pawn on relative rank 4 earns 3 + 4 = 7.
constexpr int ConnectedBase = 3;      // plus the relative rank

inline int Row(int sq) { return sq >> 4; }
inline int File(int sq) { return sq & 7; }
// Row 7 is White's first rank and row 0 Black's, so White advances toward row 0, matching
// Forward's -16.
inline int RelRank(int side, int row) { return side ? row : 7 - row; }
inline int Forward(int side) { return side ? 16 : -16; }
inline int OwnPawn(int side) { return side ? BP : WP; }
inline int Distance(int a, int b)
{
    return std::max(std::abs(Row(a) - Row(b)), std::abs(File(a) - File(b)));
}
// Neighbouring files that fall off the board are dropped: f = 0 gives 0x02, and f = 7 gives 0x40
// because the bit shifted past file 7 is masked off.
inline uint8_t AdjacentFiles(int f)
{
    return static_cast<uint8_t>(((1u << f) << 1 | (1u << f) >> 1) & 0xff);
}
// Whether `row` is further advanced than `than` for the side.
inline bool Ahead(int side, int row, int than) { return side ? row > than : row < than; }

// Moves a pawn of the side on relative rank rr needs alone (the double step
// counts as one move).
inline int MovesToPromote(int rr) { return rr <= 1 ? 5 : 7 - rr; }

// Scores one side's pawns, positive for that side. Each pawn is isolated, connected, or possibly
// backward, and never two of these. Only the most advanced pawn of a passed file earns the passed
// bonus, so a doubled passer is paid once.
int ScoreSide(const CPawnEntry& pe, int side, const int tCountOnFile[2][8])
{
    const int opp = side ^ 1;
    const int pawn = OwnPawn(side);
    const int enemyPawn = OwnPawn(opp);
    const int fwd = Forward(side);
    int score = 0;
    for (int f = 0; f < 8; f++)
        if (tCountOnFile[side][f] > 1)
            score -= DoubledPenalty * (tCountOnFile[side][f] - 1);

    for (int i = 1; i < Pieces[side]; i++) {
        const int sq = tsqPiece[side * 16 + i];
        if (Board(sq) != pawn)
            continue;
        const int r = Row(sq), f = File(sq);
        const int rr = RelRank(side, r);
        const uint8_t adj = AdjacentFiles(f);

        if ((pe.tFiles[side] & adj) == 0) {
            score -= IsolatedPenalty;
        } else {
            // Connected means an own pawn stands diagonally behind it or directly beside it.
            const bool supported = Board(sq - fwd - 1) == pawn || Board(sq - fwd + 1) == pawn;
            const bool phalanx = Board(sq - 1) == pawn || Board(sq + 1) == pawn;
            if (supported || phalanx) {
                score += ConnectedBase + rr;
            } else {
                // Backward: every neighbour is already past it, and an enemy
                // pawn guards the square it would advance to.
                bool neighboursAhead = true;
                // A neighbour blocks the backward verdict only when its rearmost pawn is level
                // with or behind this one. An empty neighbouring file does not block it.
                for (int g = f - 1; g <= f + 1; g += 2)
                    if (g >= 0 && g < 8 && pe.tLastP[side][g] != NoPawn &&
                        !Ahead(side, pe.tLastP[side][g], r))
                        neighboursAhead = false;
                // The enemy pawns that would guard the stop square stand one row further on, on
                // the adjacent files.
                const int stop = sq + fwd;
                if (neighboursAhead &&
                    (Board(stop + fwd - 1) == enemyPawn || Board(stop + fwd + 1) == enemyPawn))
                    score -= BackwardPenalty;
            }
        }
        if (pe.tPassed[side] & (1u << f) && pe.tSingleFirstP[side][f] == r)
            score += tPassedBonus[rr];
    }
    return score;
}

// Reads the board rather than the hash, so the hash must describe the pawns now on the board. The
// upper 32 bits become the check key.
void Analyse(CPawnEntry& pe, uint64_t hPawns)
{
    std::memset(&pe, 0, sizeof pe);
    pe.hKey = static_cast<uint32_t>(hPawns >> 32);
    pe.fValid = 1;
    int tCountOnFile[2][8] = {};
    for (int side = 0; side < 2; side++) {
        for (int f = 0; f < 8; f++)
            pe.tSingleFirstP[side][f] = pe.tLastP[side][f] = NoPawn;
        // 0x80 is an off-board 0x88 square and 8 exceeds any move count, so both mean "no passed
        // pawn" until one is found.
        pe.tFirstPP[side] = 0x80;
        pe.tDist[side] = 8;
        const int pawn = OwnPawn(side);
        for (int i = 1; i < Pieces[side]; i++) {
            const int sq = tsqPiece[side * 16 + i];
            if (Board(sq) != pawn)
                continue;
            const int r = Row(sq), f = File(sq);
            pe.tCount[side]++;
            tCountOnFile[side][f]++;
            pe.tFiles[side] |= static_cast<uint8_t>(1u << f);
            // tSingleFirstP keeps the most advanced row on each file, and tLastP the least
            // advanced.
            if (pe.tSingleFirstP[side][f] == NoPawn || Ahead(side, r, pe.tSingleFirstP[side][f]))
                pe.tSingleFirstP[side][f] = static_cast<int8_t>(r);
            if (pe.tLastP[side][f] == NoPawn || Ahead(side, pe.tLastP[side][f], r))
                pe.tLastP[side][f] = static_cast<int8_t>(r);
        }
    }
    pe.OpenFiles = static_cast<uint8_t>(~(pe.tFiles[0] | pe.tFiles[1]));

    // Passed: no enemy pawn ahead on its own or an adjacent file. The least
    // advanced enemy pawn of a file is the one nearest to our side.
    for (int side = 0; side < 2; side++) {
        const int opp = side ^ 1;
        for (int f = 0; f < 8; f++) {
            const int r = pe.tSingleFirstP[side][f];
            if (r == NoPawn)
                continue;
            bool passed = true;
            // Testing the enemy's least advanced pawn on each of the three files decides whether
            // this pawn is passed.
            for (int g = std::max(0, f - 1); g <= std::min(7, f + 1); g++) {
                const int e = pe.tLastP[opp][g];
                if (e != NoPawn && Ahead(side, e, r))
                    passed = false;
            }
            if (!passed)
                continue;
            pe.tPassed[side] |= static_cast<uint8_t>(1u << f);
            // Example: a White pawn on row 3 is on relative rank 4 and needs 3 moves; a pawn on
            // its second rank needs 5 because of the double step. The strict comparison keeps the
            // lower file on a tie.
            const int dist = MovesToPromote(RelRank(side, r));
            if (dist < pe.tDist[side]) {
                pe.tDist[side] = static_cast<uint8_t>(dist);
                pe.tFirstPP[side] = static_cast<uint8_t>(16 * r + f);
            }
        }
    }
    const int score = ScoreSide(pe, 0, tCountOnFile) - ScoreSide(pe, 1, tCountOnFile);
    pe.eval = static_cast<int16_t>(score);
}

// Whether the side has anything besides king and pawns on the board.
bool HasPieces(int side)
{
    for (int i = 1; i < Pieces[side]; i++)
        if (!(Board(tsqPiece[side * 16 + i]) & PawnBit))
            return true;
    return false;
}

}  // namespace

const CPawnEntry& PawnEntry(uint64_t hPawns)
{
    // A slot is used only if it is valid and its key matches the high 32 bits; otherwise it is
    // reanalysed in place. The returned reference holds until another structure lands in the slot.
    CPawnEntry& pe = tPawnTable[hPawns & (PawnTableSize - 1)];
    if (!pe.fValid || pe.hKey != static_cast<uint32_t>(hPawns >> 32))
        Analyse(pe, hPawns);
    return pe;
}

void ClearPawnTable()
{
    // Zeroing the table clears fValid, so every slot is analysed afresh on its next use.
    std::memset(tPawnTable, 0, sizeof tPawnTable);
}

int DistToQueen(const CPawnEntry& pe)
{
    // Gives 8 when neither side has a passed pawn.
    return std::min(pe.tDist[0], pe.tDist[1]);
}

int IsPawnEnding()
{
    return !HasPieces(0) && !HasPieces(1);
}

int PawnStructureCount(int side)
{
    return CurrentPawnEntry().tCount[side];
}

void MarkPawnStructure()
{
    const CPawnEntry& pe = CurrentPawnEntry();
    std::memset(t88PawnStruct, 0, sizeof t88PawnStruct);
    for (int side = 0; side < 2; side++) {
        const int pawn = OwnPawn(side);
        const uint8_t own = side ? PsBlackPawn : PsWhitePawn;
        const uint8_t attack = side ? PsBlackAttack : PsWhiteAttack;
        const int fwd = Forward(side);
        for (int i = 1; i < Pieces[side]; i++) {
            const int sq = tsqPiece[side * 16 + i];
            if (Board(sq) != pawn)
                continue;
            t88PawnStruct[sq] |= own;
            for (int d = -1; d <= 1; d += 2)
                if (OnBoard(sq + fwd + d))
                    t88PawnStruct[sq + fwd + d] |= attack;
        }
    }
    for (int sq = 0; sq < 128; sq++) {
        if (!OnBoard(sq))
            continue;
        const uint8_t m = t88PawnStruct[sq];
        // A square blocks White when a White pawn stands on it, or when a Black pawn there is
        // guarded by another Black pawn. The same holds for Black with the colours swapped.
        if ((m & PsWhitePawn) || ((m & PsBlackPawn) && (m & PsBlackAttack)))
            t88PawnStruct[sq] |= PsWhiteBlock;
        if ((m & PsBlackPawn) || ((m & PsWhitePawn) && (m & PsWhiteAttack)))
            t88PawnStruct[sq] |= PsBlackBlock;
    }
    // A rook presses the first enemy pawn it meets on a file without own
    // pawns when no enemy pawn can come to defend it.
    for (int side = 0; side < 2; side++) {
        const int opp = side ^ 1;
        for (int f = 0; f < 8; f++) {
            if (pe.tFiles[side] & (1u << f))
                continue;
            const int r = pe.tSingleFirstP[opp][f];   // the enemy's most advanced: nearest to our side
            if (r == NoPawn)
                continue;
            const int sq = 16 * r + f;
            // A target already guarded by an enemy pawn gets no mark.
            if (t88PawnStruct[sq] & (opp ? PsBlackAttack : PsWhiteAttack))
                continue;
            bool canBeDefended = false;
            for (int g = f - 1; g <= f + 1; g += 2) {
                if (g < 0 || g > 7)
                    continue;
                const int e = pe.tLastP[opp][g];   // the defender must come from behind
                // Only an enemy pawn on a neighbouring file that is still behind the target can
                // advance to guard it.
                if (e != NoPawn && Ahead(opp, r, e))
                    canBeDefended = true;
            }
            if (!canBeDefended)
                t88PawnStruct[sq] |= side ? PsBlackRookMark : PsWhiteRookMark;
        }
    }
}

// Works from White's view: the hashed score plus a bonus for each passed file whose most advanced
// pawn has only empty squares up to the edge. Example: a White passer on row 2, relative rank 5,
// with rows 1 and 0 empty adds 20.
int PawnStructureEval()
{
    const CPawnEntry& pe = CurrentPawnEntry();
    int v = pe.eval;
    for (int side = 0; side < 2; side++) {
        unsigned bits = pe.tPassed[side];
        const int fwd = Forward(side);
        while (bits) {
            const int f = __builtin_ctz(bits);
            bits &= bits - 1;
            const int r = pe.tSingleFirstP[side][f];
            int sq = 16 * r + f + fwd;
            while (OnBoard(sq) && Board(sq) == 0)
                sq += fwd;
            if (!OnBoard(sq)) {
                const int bonus = tFreePathBonus[RelRank(side, r)];
                v += side ? -bonus : bonus;
            }
        }
    }
    return v;
}

// Returns the moves a passer needs when the defending king cannot catch it, else 0. Example: a
// White pawn on row 3 needs 3 moves; with the defending king five squares from the queening square
// and White to move, 5 > 3, so 3 is returned.
int UnstoppableMoves(int side, int sqPawn, int sqKing, int sqOwnKing, int fPawnToMove)
{
    if (!OnBoard(sqPawn) || !OnBoard(sqKing))
        return 0;
    const int rr = RelRank(side, Row(sqPawn));
    if (rr < 1 || rr > 6)
        return 0;
    int moves = MovesToPromote(rr);
    const int sqQueen = side ? 0x70 + File(sqPawn) : File(sqPawn);
    // The own king in the path must first step aside.
    if (OnBoard(sqOwnKing) && File(sqOwnKing) == File(sqPawn) && Ahead(side, Row(sqOwnKing), Row(sqPawn)))
        moves++;
    // When the defender moves first, it gains one king move.
    const int kingMoves = Distance(sqKing, sqQueen) - (fPawnToMove ? 0 : 1);
    return kingMoves > moves ? moves : 0;
}

int PawnRaceEval()
{
    const CPawnEntry& pe = CurrentPawnEntry();
    int best[2] = { 0, 0 };
    for (int side = 0; side < 2; side++) {
        const int opp = side ^ 1;
        // A side is skipped unless it has a passed pawn and the opponent has no pieces, only king
        // and pawns.
        if (!pe.tPassed[side] || HasPieces(opp))
            continue;
        const int fwd = Forward(side);
        const int sqKing = tsqPiece[opp * 16];
        const int sqOwnKing = tsqPiece[side * 16];
        unsigned bits = pe.tPassed[side];
        while (bits) {
            const int f = __builtin_ctz(bits);
            bits &= bits - 1;
            const int sqPawn = 16 * pe.tSingleFirstP[side][f] + f;
            bool blocked = false;
            // Any man on the path except the own king blocks the runner; the own king instead
            // costs a move in UnstoppableMoves.
            for (int sq = sqPawn + fwd; OnBoard(sq); sq += fwd)
                if (Board(sq) != 0 && sq != sqOwnKing)
                    blocked = true;
            if (blocked)
                continue;
            const int moves = UnstoppableMoves(side, sqPawn, sqKing, sqOwnKing, hmCurrent->player == side);
            if (moves && (best[side] == 0 || moves < best[side]))
                best[side] = moves;
        }
    }
    if (!best[0] && !best[1])
        return 0;
    // A lone runner is nearly a queen; two runners cancel unless one queens
    // at least two moves earlier.
    const int stm = hmCurrent->player;
    // A lone runner scores RaceBound, less 10 for each move beyond the first.
    auto runner = [](int moves) { return RaceBound - 10 * (moves - 1); };
    if (!best[1])
        return runner(best[0]);
    if (!best[0])
        return -runner(best[1]);
    // Moves become plies, one fewer for the side to move. Example: White needs 2 moves, Black 4,
    // White to move: 3 plies against 8, and 3 + 3 <= 8, so White gets RaceBound / 2.
    const int plies0 = 2 * best[0] - (stm == 0 ? 1 : 0);
    const int plies1 = 2 * best[1] - (stm == 1 ? 1 : 0);
    if (plies0 + 3 <= plies1)
        return RaceBound / 2;
    if (plies1 + 3 <= plies0)
        return -RaceBound / 2;
    return 0;
}
