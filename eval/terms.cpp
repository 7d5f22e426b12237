#include "eval/terms.h"

#include <ctime>

#include "eval/pawnstruct.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "util/random.h"

using namespace evalsq;

namespace {

// Adds v to the table of a piece code on every board square.
void AddEverywhere(int* table, int v)
{
    for (int sq = 0; sq < 128; sq++)
        if (OnBoard(sq))
            table[sq] += v;
}

// White's values by square (a8 = index 0 in 0x88 rows) into the white table
// and their rank mirror into the black one.
void AddMirrored(int whiteCode, int (*value)(int sq))
{
    int* w = evs.Permanent(whiteCode);
    int* b = evs.Permanent(PieceOf(1, whiteCode));
    for (int sq = 0; sq < 128; sq++)
        if (OnBoard(sq)) {
            const int v = value(sq);
            w[sq] += v;
            b[Mirror(sq)] += v;
        }
}

// ---------------------------------------------------------------- Material
class CMaterialTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Material"; }
    void Permanent() override
    {
        static constexpr int tValue[][2] = { { WQ, 900 }, { WR, 500 }, { WB, 325 }, { WN, 325 }, { WP, 100 } };
        for (const auto& pv : tValue) {
            AddEverywhere(evs.Permanent(pv[0]), pv[1]);
            AddEverywhere(evs.Permanent(PieceOf(1, pv[0])), pv[1]);
        }
    }
};

// --------------------------------------------------------- Bishop position
class CBishopPositionTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Bishop position"; }
    void Prepare() override
    {
        for (int side = 0; side < 2; side++) {
            const uint8_t block = side ? PsBlackBlock : PsWhiteBlock;
            // Squares a bishop sees along each diagonal until a blocked square
            // (an enemy pawn it may take leaves the diagonal open). The run
            // from a square is one more than the run from its neighbour in
            // that direction, so each diagonal is walked once from its far
            // end: the upward ones from the top rank down, the downward ones
            // from the bottom rank up.
            auto open = [block](int t) { return OnBoard(t) && !(t88PawnStruct[t] & block); };
            int up15[128], up17[128], down15[128], down17[128];
            for (int r = 7; r >= 0; r--)
                for (int f = 0; f < 8; f++) {
                    const int sq = 16 * r + f;
                    up15[sq] = open(sq + 15) ? 1 + up15[sq + 15] : 0;
                    up17[sq] = open(sq + 17) ? 1 + up17[sq + 17] : 0;
                }
            for (int r = 0; r < 8; r++)
                for (int f = 0; f < 8; f++) {
                    const int sq = 16 * r + f;
                    down15[sq] = open(sq - 15) ? 1 + down15[sq - 15] : 0;
                    down17[sq] = open(sq - 17) ? 1 + down17[sq - 17] : 0;
                }
            int* table = evs.Working(PieceOf(side, WB));
            for (int r = 0; r < 8; r++)
                for (int f = 0; f < 8; f++) {
                    const int sq = 16 * r + f;
                    table[sq] += 2 * (up15[sq] + up17[sq] + down15[sq] + down17[sq]) - 10;
                }
        }
    }
};

// ---------------------------------------------------------------- Rook file
class CRookFileTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Rook file"; }
    void Prepare() override
    {
        // Behind a passed pawn, by the pawn's relative rank.
        static constexpr int tBehindPasser[8] = { 0, 8, 9, 10, 12, 14, 16, 0 };
        const CPawnEntry& pe = CurrentPawnEntry();
        int* tRook[2] = { evs.Working(WR), evs.Working(BR) };
        for (int f = 0; f < 8; f++) {
            const bool white = pe.tFiles[0] & (1u << f), black = pe.tFiles[1] & (1u << f);
            for (int row = 0; row < 8; row++) {
                const int sq = 16 * row + f;
                if (!white && !black) {
                    tRook[0][sq] += 9;
                    tRook[1][sq] += 9;
                } else if (!white) {
                    tRook[0][sq] += 4;
                } else if (!black) {
                    tRook[1][sq] += 4;
                }
            }
        }
        for (int side = 0; side < 2; side++) {
            const int fwd = Forward(side);
            for (int f = 0; f < 8; f++) {
                if (!(pe.tPassed[side] & (1u << f)))
                    continue;
                const int sqPawn = 16 * pe.tSingleFirstP[side][f] + f;
                const int bonus = tBehindPasser[RelRank(side, sqPawn)];
                for (int t = sqPawn; OnBoard(t); t -= fwd) {
                    if (t != sqPawn && (Board(t) & PawnBit))
                        break;
                    tRook[side][t] += bonus;
                }
            }
            // Files without own pawns, behind a weak enemy pawn the rook can press.
            const uint8_t mark = side ? PsBlackRookMark : PsWhiteRookMark;
            for (int sq = 0; sq < 128; sq++) {
                if (!OnBoard(sq) || !(t88PawnStruct[sq] & mark))
                    continue;
                for (int t = sq - fwd; OnBoard(t) && !(Board(t) & PawnBit); t -= fwd)
                    tRook[side][t] += 5;
            }
        }
    }
};

// ---------------------------------------------------------------- Old Quarn
constexpr int SqE2 = 0x64, SqD2 = 0x63, SqE3 = 0x54, SqD3 = 0x53, SqD4 = 0x43, SqF4 = 0x45;
constexpr int SqE7 = 0x14, SqD7 = 0x13, SqE6 = 0x24, SqD6 = 0x23, SqD5 = 0x33, SqF5 = 0x35;

// A central pawn that still stands at home with a piece in front of it
// locks in its own side's development.
int BlockedCentre()
{
    int v = 0;
    if (Board(SqE2) == WP && IsOfficer(Board(SqE3))) v -= 10;
    if (Board(SqD2) == WP && IsOfficer(Board(SqD3))) v -= 10;
    if (Board(SqE7) == BP && IsOfficer(Board(SqE6))) v += 10;
    if (Board(SqD7) == BP && IsOfficer(Board(SqD6))) v += 10;
    return v;
}

// A bishop that took a rook pawn and is shut in by the knight pawn. The
// waiver side (the root side) is judged strictly: b6 alone traps its bishop,
// while the opponent's counts as trapped only with c7 closing the door too.
int TrappedBishop()
{
    int v = 0;
    const int fWaiver = evs.fWaiver;
    if (Board(0x10) == WB && Board(0x21) == BP && (Board(0x12) == BP || fWaiver == 0)) v -= 140;
    if (Board(0x17) == WB && Board(0x26) == BP && (Board(0x15) == BP || fWaiver == 0)) v -= 140;
    if (Board(0x60) == BB && Board(0x51) == WP && (Board(0x62) == WP || fWaiver == 1)) v += 140;
    if (Board(0x67) == BB && Board(0x56) == WP && (Board(0x65) == WP || fWaiver == 1)) v += 140;
    return v;
}

// The e-pawn held back at home while the opponent has a pawn on d5/f5 and the
// king has not castled yet: the centre is conceded and the king stays in it.
int WhiteCentrePawns()
{
    if (!(hmCurrent->CastlingFlags & 3))
        return 0;
    if ((Board(SqE2) == WP || Board(SqE3) == WP) && (Board(SqD5) == BP || Board(SqF5) == BP))
        return -12;
    return 0;
}

int BlackCentrePawns()
{
    if (!(hmCurrent->CastlingFlags & 12))
        return 0;
    if ((Board(SqE7) == BP || Board(SqE6) == BP) && (Board(SqD4) == WP || Board(SqF4) == WP))
        return 12;
    return 0;
}

int OldQuarnPawn(int sq)
{
    static constexpr int tPawn[8][8] = {
        { 0, 0, 0, 0, 0, 0, 0, 0 },              // rank 8
        { 35, 40, 45, 48, 48, 45, 40, 35 },      // rank 7
        { 3, 5, 6, 11, 11, 6, 5, 3 },
        { 0, 0, 3, 10, 10, 3, 0, 0 },
        { 0, 0, 5, 10, 10, 5, 0, 0 },
        { 0, 0, 2, 8, 8, 2, 0, 0 },
        { 0, 0, 0, -2, -2, 0, 0, 0 },            // rank 2
        { 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    return tPawn[Row(sq)][File(sq)];
}

int OldQuarnKnight(int sq)
{
    static constexpr int tKnight[4][8] = {
        { -3, 1, 2, 2, 2, 2, 1, -3 },   // ranks 8 and 1
        { 1, 3, 5, 6, 6, 5, 3, 1 },     // 7 and 2
        { 2, 5, 8, 8, 8, 8, 5, 2 },     // 6 and 3
        { 2, 6, 8, 9, 9, 8, 6, 2 },     // 5 and 4
    };
    const int r = Row(sq);
    return tKnight[r < 4 ? r : 7 - r][File(sq)];
}

class COldQuarnTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Old Quarn"; }
    void Permanent() override
    {
        AddMirrored(WP, OldQuarnPawn);
        AddMirrored(WN, OldQuarnKnight);
    }
    void Prepare() override
    {
        const CMaterialCounts& mat = evs.mat;
        evs.evalOnMove = (mat.Pieces[0] >= 16 || mat.Pieces[1] >= 16) ? 5 : 3;
        const bool endgame = mat.Pieces[0] <= 13 && mat.Pieces[1] <= 13;
        for (int side = 0; side < 2; side++) {
            const int opp = side ^ 1;
            // King: sheltered corner while the opponent has attacking material,
            // the centre as it disappears; blended to avoid a cliff.
            const int w = std::min(mat.Pieces[opp], 26);
            int* king = evs.Working(PieceOf(side, WK));
            for (int rank = 0; rank < 8; rank++)
                for (int file = 0; file < 8; file++) {
                    const int sq = RelSquare(side, rank, file);
                    king[sq] += (KingMiddle(rank, file) * w + KingEnd(rank, file) * (26 - w)) / 26;
                }
            // Minor pieces still at home while there is much to develop.
            if (mat.Pieces[side] >= 20) {
                evs.Working(PieceOf(side, WN))[RelSquare(side, 0, 1)] -= 8;
                evs.Working(PieceOf(side, WN))[RelSquare(side, 0, 6)] -= 8;
                evs.Working(PieceOf(side, WB))[RelSquare(side, 0, 2)] -= 8;
                evs.Working(PieceOf(side, WB))[RelSquare(side, 0, 5)] -= 8;
            }
            // The seventh rank pays when the enemy king or pawns are tied to it.
            const int sqEnemyKing = tsqPiece[opp * 16];
            bool seventh = RelRank(side, sqEnemyKing) == 7;
            const int enemyPawn = PieceOf(opp, WP);
            for (int file = 0; file < 8 && !seventh; file++)
                seventh = Board(RelSquare(side, 6, file)) == enemyPawn;
            if (seventh)
                for (int file = 0; file < 8; file++) {
                    evs.Working(PieceOf(side, WR))[RelSquare(side, 6, file)] += 12;
                    evs.Working(PieceOf(side, WQ))[RelSquare(side, 6, file)] += 6;
                }
            // Pawns become runners when the pieces are gone.
            if (endgame)
                for (int rank = 1; rank < 7; rank++)
                    for (int file = 0; file < 8; file++)
                        evs.Working(PieceOf(side, WP))[RelSquare(side, rank, file)] += 3 * (rank - 1);
        }
        // The bishop pair.
        if (mat.Bishops[0] >= 2) evs.StaticAdjustment += 30;
        if (mat.Bishops[1] >= 2) evs.StaticAdjustment -= 30;
    }
    void Register() override
    {
        evs.RequestMargin(70);
        if (Board(SqE2) == WP || Board(SqD2) == WP || Board(SqE7) == BP || Board(SqD7) == BP)
            evs.RegisterFunction(BlockedCentre);
        if (evs.mat.Bishops[0] || evs.mat.Bishops[1]) {
            evs.RegisterFunction(TrappedBishop);
            evs.RequestMargin(170);
        }
        if (hmCurrent->CastlingFlags & 3)
            evs.RegisterFunction(WhiteCentrePawns);
        if (hmCurrent->CastlingFlags & 12)
            evs.RegisterFunction(BlackCentrePawns);
    }

private:
    static int KingMiddle(int rank, int file)
    {
        static constexpr int tFirst[8] = { 8, 14, 10, -4, 0, -4, 18, 10 };
        static constexpr int tSecond[8] = { 0, 0, -6, -12, -12, -6, 0, 0 };
        if (rank == 0) return tFirst[file];
        if (rank == 1) return tSecond[file];
        return -15 - 6 * (rank - 2);
    }
    static int KingEnd(int rank, int file)
    {
        const int d = std::max(std::abs(2 * file - 7), std::abs(2 * rank - 7)) / 2;   // 0 centre .. 3 edge
        return 12 - 8 * d;
    }
};

// -------------------------------------------------------------------- Woody
CRandom rndWoody;

class CWoodyTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Woody"; }
    void Permanent() override
    {
        if (iCurrent == hmRoot) {
            rndWoody.Seed(static_cast<int>(std::time(nullptr)));
            HashClear();
        }
        int tNoise[128] = {};
        for (int sq = 0; sq < 128; sq++)
            if (OnBoard(sq))
                tNoise[sq] = static_cast<int>(rndWoody.NextWord() % 16);
        for (int side = 0; side < 2; side++) {
            int* pawn = evs.Permanent(PieceOf(side, WP));
            int* bishop = evs.Permanent(PieceOf(side, WB));
            int* knight = evs.Permanent(PieceOf(side, WN));
            for (int sq = 0; sq < 128; sq++) {
                if (!OnBoard(sq))
                    continue;
                const int v = tNoise[side ? Mirror(sq) : sq];
                pawn[sq] += 2 * v;
                bishop[sq] += v;
                knight[sq] += v;
            }
        }
        // Its own queen, the root side's: the same at every node of the
        // search, whichever side moves where the tables are rebuilt.
        AddEverywhere(evs.Permanent(PieceOf(thmLine[hmRoot].player, WQ)), 100);
    }
};

// ------------------------------------------------------------------- Knight
class CKnightTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Knight"; }
    void Prepare() override
    {
        // White's outpost values by row 1..6 (ranks 7..2) and file.
        static constexpr int tOutpost[8][8] = {
            { 0, 0, 0, 0, 0, 0, 0, 0 },
            { 0, 5, 5, 5, 5, 5, 5, 0 },      // rank 7
            { 0, 10, 10, 10, 10, 10, 10, 0 },
            { 0, 0, 10, 10, 10, 10, 0, 0 },  // rank 5
            { 0, 0, 0, 0, 0, 0, 0, 0 },
            { 0, 0, 0, 0, 0, 0, 0, 0 },
            { 0, 0, 0, 0, 0, 0, 0, 0 },
            { 0, 0, 0, 0, 0, 0, 0, 0 },
        };
        const CPawnEntry& pe = CurrentPawnEntry();
        for (int side = 0; side < 2; side++) {
            const int opp = side ^ 1;
            const int pawn = PieceOf(side, WP);
            const int back = -Forward(side);
            int* knight = evs.Working(PieceOf(side, WN));
            for (int row = 1; row <= 6; row++)
                for (int file = 0; file < 8; file++) {
                    const int sq = 16 * row + file;
                    const int v = tOutpost[side ? 7 - row : row][file];
                    if (v == 0)
                        continue;
                    if (Board(sq + back - 1) != pawn && Board(sq + back + 1) != pawn)
                        continue;
                    // No enemy pawn behind it on a neighbouring file can come to chase it.
                    bool chased = false;
                    for (int g = file - 1; g <= file + 1; g += 2) {
                        if (g < 0 || g > 7)
                            continue;
                        const int e = pe.tLastP[opp][g];
                        if (e != NoPawn && (side ? e > row : e < row))
                            chased = true;
                    }
                    if (!chased)
                        knight[sq] += v;
                }
        }
    }
};

// ---------------------------------------------------------------- Pawn race
class CPawnRaceTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Pawn race"; }
    void Register() override
    {
        const CMaterialCounts& mat = evs.mat;
        if ((mat.Pieces[0] > 5 && mat.Pieces[1] > 5) || (mat.Pawns[0] == 0 && mat.Pawns[1] == 0))
            return;
        evs.RegisterFunction(PawnRaceEval);
        evs.RequestMargin(600);
    }
};

// ----------------------------------------------------------------- Mobility
class CMobilityTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "Mobility"; }
    void Prepare() override
    {
        uint32_t tMoves[MaxMoves];
        const int white = GenerateMoves(0, tMoves);
        const int black = GenerateMoves(1, tMoves);
        evs.StaticAdjustment += (white - black) / 4;
    }
};

}  // namespace

std::unique_ptr<CEvalTerm> NewMaterialTerm() { return std::make_unique<CMaterialTerm>(); }
std::unique_ptr<CEvalTerm> NewBishopPositionTerm() { return std::make_unique<CBishopPositionTerm>(); }
std::unique_ptr<CEvalTerm> NewRookFileTerm() { return std::make_unique<CRookFileTerm>(); }
std::unique_ptr<CEvalTerm> NewOldQuarnTerm() { return std::make_unique<COldQuarnTerm>(); }
std::unique_ptr<CEvalTerm> NewWoodyTerm() { return std::make_unique<CWoodyTerm>(); }
std::unique_ptr<CEvalTerm> NewKnightTerm() { return std::make_unique<CKnightTerm>(); }
std::unique_ptr<CEvalTerm> NewPawnRaceTerm() { return std::make_unique<CPawnRaceTerm>(); }
std::unique_ptr<CEvalTerm> NewMobilityTerm() { return std::make_unique<CMobilityTerm>(); }
