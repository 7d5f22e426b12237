// King safety: shelter pawns and the pawn storm against a settled king,
// pieces near the king and pieces bearing on the squares around it, and, for
// a king that can still castle, a per-node judgement of where it went.
#include "eval/kingsafety.h"

#include "eval/terms.h"

using namespace evalsq;

CKingZoneAttack tKingZone[239];

namespace {

// Attack strength scales with the attacker's material: a queen makes the
// attack real, a few pieces make it half real. 0, 1 or 2 halves.
int tScale[2];   // by defending side

int AttackScale(int attacker)
{
    if (evs.mat.Queens[attacker]) return 2;
    return evs.mat.Pieces[attacker] >= 10 ? 1 : 0;
}

// Nearness of attacking pieces to the king, by distance 0..7.
constexpr int tTropismQueen[8] = { 0, 12, 9, 5, 2, 0, 0, 0 };
constexpr int tTropismRook[8] = { 0, 5, 4, 2, 0, 0, 0, 0 };
constexpr int tTropismKnight[8] = { 0, 6, 6, 3, 0, 0, 0, 0 };
constexpr int tTropismBishop[8] = { 0, 3, 3, 2, 0, 0, 0, 0 };
// Penalty by the summed weight of pieces bearing on the king's surroundings.
constexpr int tAttackPenalty[16] = { 0, 0, 0, 0, 8, 14, 22, 32, 44, 58, 74, 92, 112, 134, 158, 184 };

bool SettledOnWing(int side, int sqKing)
{
    return RelRank(side, sqKing) <= 1 && (File(sqKing) <= 2 || File(sqKing) >= 5);
}

// Shelter of a king on a wing: the own pawn nearest in front on each of the
// three files, or a penalty for a file without one.
int Shelter(int side, int sqKing)
{
    static constexpr int tByStep[4] = { 0, 6, 4, 1 };
    const int pawn = PieceOf(side, WP);
    const int fwd = Forward(side);
    int v = 0;
    for (int f = File(sqKing) - 1; f <= File(sqKing) + 1; f++) {
        if (f < 0 || f > 7)
            continue;
        int found = 0;
        for (int step = 1; step <= 3 && !found; step++) {
            const int sq = sqKing - File(sqKing) + f + step * fwd;
            if (OnBoard(sq) && Board(sq) == pawn)
                found = step;
        }
        v += found ? tByStep[found] : -8;
    }
    return v;
}

// A side that may still castle: the rights are worth a little; once used, the
// shelter it found counts; a king that lost them in the centre pays.
template <int side>
int CastlingFunction()
{
    const int flags = (hmCurrent->CastlingFlags >> (2 * side)) & 3;
    const int sqKing = tsqPiece[side * 16];
    int v;
    if (flags)
        v = ((flags & 1) ? 8 : 0) + ((flags & 2) ? 4 : 0);
    else if (SettledOnWing(side, sqKing))
        v = 10 + Shelter(side, sqKing);
    else
        v = -20;
    v = v * tScale[side] / 2;
    return side ? -v : v;
}

// Whether the piece on sq bears on a square next to the king, through
// anything but pawns (pieces move away; pawns are the lasting screen).
bool BearsOnKing(int sq, int piece, int sqKing)
{
    const CKingZoneAttack& z = tKingZone[sq - sqKing + 119];
    const int kinds = piece & (RookMover | BishopMover | KnightBit);
    if (!(z.kinds & kinds))
        return false;
    if ((kinds & KnightBit) || Distance(sq, sqKing) <= 1)
        return true;
    for (int k = 0; k < 2; k++) {
        const int mover = k ? BishopMover : RookMover;
        if (!(kinds & mover) || !(z.kinds & mover))
            continue;
        const int step = k ? z.stepBishop : z.stepRook;
        bool clear = true;
        for (int t = sq + step; Distance(t, sqKing) > 1; t += step) {
            if (t < 0 || t > 0x77 || !OnBoard(t) || (Board(t) & PawnBit)) {
                clear = false;
                break;
            }
        }
        if (clear)
            return true;
    }
    return false;
}

class CKingSafetyTerm : public CEvalTerm {
public:
    const char* GetName() const override { return "King safety"; }

    void Permanent() override { BuildKingZoneTable(); }

    void Prepare() override
    {
        for (int side = 0; side < 2; side++) {
            const int opp = side ^ 1;
            const int scale = tScale[side] = AttackScale(opp);
            if (!scale)
                continue;
            const int sign = side ? -1 : 1;   // White's view of the defender's values
            const int sqKing = tsqPiece[side * 16];

            // Attacking pieces near the king.
            int* queen = evs.Working(PieceOf(opp, WQ));
            int* rook = evs.Working(PieceOf(opp, WR));
            int* knight = evs.Working(PieceOf(opp, WN));
            int* bishop = evs.Working(PieceOf(opp, WB));
            for (int sq = 0; sq < 128; sq++) {
                if (!OnBoard(sq))
                    continue;
                const int d = Distance(sq, sqKing);
                queen[sq] += tTropismQueen[d] * scale / 2;
                rook[sq] += tTropismRook[d] * scale / 2;
                knight[sq] += tTropismKnight[d] * scale / 2;
                bishop[sq] += tTropismBishop[d] * scale / 2;
            }

            // Shelter and storm, for a king that has settled on a wing. A king
            // that may still castle is judged per node instead.
            const int rights = (hmCurrent->CastlingFlags >> (2 * side)) & 3;
            if (!rights && SettledOnWing(side, sqKing)) {
                static constexpr int tShelter[8] = { 0, 12, 7, 2, 0, 0, 0, 0 };   // by relative rank
                static constexpr int tStorm[8] = { 0, 0, 10, 6, 3, 0, 0, 0 };     // by ranks to the king
                int* ownPawn = evs.Working(PieceOf(side, WP));
                int* enemyPawn = evs.Working(PieceOf(opp, WP));
                for (int f = File(sqKing) - 1; f <= File(sqKing) + 1; f++) {
                    if (f < 0 || f > 7)
                        continue;
                    bool shielded = false;
                    for (int rank = 1; rank < 8; rank++) {
                        const int sq = RelSquare(side, rank, f);
                        ownPawn[sq] += tShelter[rank] * scale / 2;
                        const int away = rank - RelRank(side, sqKing);
                        if (away > 0 && away < 8)
                            enemyPawn[sq] += tStorm[away] * scale / 2;
                        if (rank <= 3 && Board(sq) == PieceOf(side, WP))
                            shielded = true;
                    }
                    if (!shielded)
                        evs.StaticAdjustment -= sign * 15 * scale / 2;
                }
            } else if (!rights && RelRank(side, sqKing) <= 1) {
                evs.StaticAdjustment -= sign * 20 * scale / 2;   // stuck in the centre
            }

            // Pieces bearing on the squares around the king.
            static constexpr int tWeight[8] = { 0, 3, 2, 4, 2, 0, 0, 0 };   // by RookMover|BishopMover|KnightBit
            int attackers = 0, weight = 0;
            for (int i = 1; i < Pieces[opp]; i++) {
                const int sq = tsqPiece[opp * 16 + i];
                const int piece = Board(sq);
                if (piece & PawnBit)
                    continue;
                if (BearsOnKing(sq, piece, sqKing)) {
                    attackers++;
                    weight += tWeight[piece & 7];
                }
            }
            if (attackers >= 2)
                evs.StaticAdjustment -= sign * tAttackPenalty[std::min(weight, 15)] * scale / 2;
        }
    }

    void Register() override
    {
        const int flags = hmCurrent->CastlingFlags;
        if (flags & 3)
            evs.RegisterFunction(CastlingFunction<0>);
        if (flags & 12)
            evs.RegisterFunction(CastlingFunction<1>);
        if (flags)
            evs.RequestMargin(70);
    }
};

}  // namespace

void BuildKingZoneTable()
{
    static constexpr int tKnight[8][2] = { { -2, -1 }, { -2, 1 }, { -1, -2 }, { -1, 2 },
                                           { 1, -2 },  { 1, 2 },  { 2, -1 },  { 2, 1 } };
    for (CKingZoneAttack& z : tKingZone)
        z = CKingZoneAttack{};
    auto at = [](int dr, int dc) -> CKingZoneAttack* {
        if (dr < -7 || dr > 7 || dc < -7 || dc > 7 || (dr == 0 && dc == 0))
            return nullptr;
        return &tKingZone[dr * 16 + dc + 119];
    };
    for (int zr = -1; zr <= 1; zr++)
        for (int zc = -1; zc <= 1; zc++) {
            if (zr == 0 && zc == 0)
                continue;
            for (const auto& kn : tKnight)
                if (CKingZoneAttack* p = at(zr + kn[0], zc + kn[1]))
                    p->kinds |= KnightBit;
            for (int dr = -1; dr <= 1; dr++)
                for (int dc = -1; dc <= 1; dc++) {
                    if (dr == 0 && dc == 0)
                        continue;
                    const bool diagonal = dr != 0 && dc != 0;
                    for (int k = 1; k <= 7; k++) {
                        CKingZoneAttack* p = at(zr + k * dr, zc + k * dc);
                        if (!p)
                            continue;
                        // The nearest zone square along a line decides the step.
                        const int step = -(dr * 16 + dc);
                        if (diagonal && !(p->kinds & BishopMover)) {
                            p->kinds |= BishopMover;
                            p->stepBishop = static_cast<int8_t>(step);
                        } else if (!diagonal && !(p->kinds & RookMover)) {
                            p->kinds |= RookMover;
                            p->stepRook = static_cast<int8_t>(step);
                        }
                    }
                }
        }
}

std::unique_ptr<CEvalTerm> NewKingSafetyTerm() { return std::make_unique<CKingSafetyTerm>(); }
