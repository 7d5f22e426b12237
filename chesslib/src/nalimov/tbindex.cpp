/*
 * Names chess materials canonically, maps every position of a material to a table index and back,
 * and generates the moves and un-moves retrograde analysis needs. A name puts the stronger side
 * first with pieces in Q R B N P order; a CBoard keeps the kings in slots 0 and 1 and the other
 * men in name order, and Index folds the white king by board symmetry before packing each other
 * man in six bits. An en-passant right is stored by putting the pawn that just made a double step
 * on its own first rank. ToTableOrder and FromPosition bring other boards into that slot order.
 */
#include "nalimov/tbindex.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

namespace Tb {

namespace {

// This letter order is the order of strength used in names and in slot order.
const char kszLetters[] = "QRBNP";
const uint8_t tTypeOfLetter[] = {Queen, Rook, Bishop, Knight, Pawn};

int LetterOrder(char c)
{
    for (int i = 0; i < 5; i++)
        if (kszLetters[i] == c) return i;
    return -1;
}

int TypeOrder(uint8_t type)
{
    for (int i = 0; i < 5; i++)
        if (tTypeOfLetter[i] == type) return i;
    return -1;
}

char LetterOfType(uint8_t type)
{
    const int i = TypeOrder(type);
    return i < 0 ? '?' : kszLetters[i];
}

void SortLetters(std::string& s)
{
    std::sort(s.begin(), s.end(), [](char a, char b) { return LetterOrder(a) < LetterOrder(b); });
}

// More men is stronger; with as many, the first stronger piece decides.
int Stronger(const std::string& a, const std::string& b)
{
    // Example: "BN" beats "R" by count; "R" beats "B" because R comes first. Both strings must
    // already be sorted.
    if (a.size() != b.size()) return a.size() > b.size();
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) return LetterOrder(a[i]) < LetterOrder(b[i]);
    return 0;
}

inline int File(int sq) { return sq & 7; }
inline int Rank(int sq) { return sq >> 3; }

// The eight symmetries of the board; the first that takes a square into the
// a1-d1-d4 triangle is the one used for a white king there.
int Transform(int t, int sq)
{
    // Bit 4 reflects on the a1-h8 diagonal first, then bit 1 mirrors the file and bit 2 the rank.
    // Example: t = 1 takes e1 to d1.
    int f = File(sq), r = Rank(sq);
    if (t & 4) std::swap(f, r);
    if (t & 1) f = 7 - f;
    if (t & 2) r = 7 - r;
    return r * 8 + f;
}

struct CSymmetry {
    uint8_t tSquare[8][64];  // each symmetry applied to each square
    int8_t  tTransform[64];
    int8_t  tTriangle[64];   // triangle number of a square, -1 outside
    uint8_t tTriangleSq[10];
    CSymmetry()
    {
        int k = 0;
        for (int t = 0; t < 8; t++)
            for (int sq = 0; sq < 64; sq++) tSquare[t][sq] = static_cast<uint8_t>(Transform(t, sq));
        for (int sq = 0; sq < 64; sq++) {
            const int f = File(sq), r = Rank(sq);
            tTriangle[sq] = -1;
            // The triangle is the ten squares of files a-d with rank at most file, numbered a1,
            // b1, c1, d1, b2, c2, d2, c3, d3, d4.
            if (f <= 3 && r <= f) {
                tTriangle[sq] = static_cast<int8_t>(k);
                tTriangleSq[k++] = static_cast<uint8_t>(sq);
            }
        }
        // Each square reaches the triangle under some symmetry, so every entry is set. Example: h8
        // needs t = 3, both mirrors, to reach a1.
        for (int sq = 0; sq < 64; sq++)
            for (int t = 0; t < 8; t++)
                if (tTriangle[Transform(t, sq)] >= 0) {
                    tTransform[sq] = static_cast<int8_t>(t);
                    break;
                }
    }
};

const CSymmetry& Symmetry()
{
    // Built once on first use and shared by every later call.
    static const CSymmetry sym;
    return sym;
}

const int tdKing[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int tdKnight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};

inline int Sign(int x) { return (x > 0) - (x < 0); }

int Attacks(const CBoard& b, int j, int sq)
{
    const int s = b.sq[j];
    const int df = File(sq) - File(s), dr = Rank(sq) - Rank(s);
    const int adf = std::abs(df), adr = std::abs(dr);
    switch (b.type[j]) {
    case King: return std::max(adf, adr) == 1;
    // adf * adr is 2 only for the offsets (1, 2) and (2, 1).
    case Knight: return adf * adr == 2;
    case Pawn: return adf == 1 && dr == (b.colour[j] == 0 ? 1 : -1);
    default: break;
    }
    const int fStraight = (df == 0 || dr == 0) && (b.type[j] == Rook || b.type[j] == Queen);
    const int fDiagonal = adf == adr && (b.type[j] == Bishop || b.type[j] == Queen);
    if (!fStraight && !fDiagonal) return 0;
    // Example: a rook on a1 reaching a4 steps by 8 and needs a2 and a3 empty.
    const int step = Sign(df) + 8 * Sign(dr);
    for (int t = s + step; t != sq; t += step)
        if (b.occ[t] >= 0) return 0;
    return 1;
}

// Pawn of the given colour beside sq on its rank.
int PawnBeside(const CBoard& b, int sq, int colour)
{
    for (int df : {-1, 1}) {
        const int f = File(sq) + df;
        if (f < 0 || f > 7) continue;
        const int j = b.occ[Rank(sq) * 8 + f];
        if (j >= 0 && b.type[j] == Pawn && b.colour[j] == colour) return 1;
    }
    return 0;
}

void RemoveMan(CBoard& b, int j)
{
    // Later men move down one slot, so their indices change; occ is rebuilt to match.
    for (int k = j; k + 1 < b.n; k++) {
        b.type[k] = b.type[k + 1];
        b.colour[k] = b.colour[k + 1];
        b.sq[k] = b.sq[k + 1];
    }
    b.n--;
    b.BuildOcc();
}

struct CChildSink {
    const CBoard& b;
    CChild* t;
    int n = 0;
    // A move of man i to sq; victim j or -1; promotion type or 0.
    void Add(int i, int to, int victim, uint8_t promotion, int epMan)
    {
        CChild& c = t[n];
        c.b = b;
        c.b.side = b.side ^ 1;
        c.b.epMan = -1;
        // The child is a copy with the turn passed on and any en-passant right cleared; only a
        // double step sets a new one, after the legality test.
        c.b.occ[c.b.sq[i]] = -1;
        c.b.sq[i] = static_cast<uint8_t>(to);
        c.b.occ[to] = static_cast<int8_t>(i);
        c.fConvert = victim >= 0 || promotion != 0;
        if (promotion) c.b.type[i] = promotion;
        if (victim >= 0) {
            // The victim's square differs from to only for en passant; RemoveMan then rebuilds occ
            // from the remaining men.
            c.b.occ[b.sq[victim]] = -1;
            c.b.occ[to] = static_cast<int8_t>(i);
            RemoveMan(c.b, victim);
        }
        // A move that leaves the mover's own king attacked is not counted; its slot is reused by
        // the next move.
        if (InCheck(c.b, b.side)) return;
        if (epMan >= 0) c.b.epMan = epMan;
        n++;
    }
};

void AddPawnMoves(CChildSink& sink, const CBoard& b, int i)
{
    const int s = b.sq[i], c = b.colour[i];
    const int up = c == 0 ? 8 : -8;
    const int lastRank = c == 0 ? 7 : 0;
    auto add = [&](int to, int victim) {
        // A pawn reaching the last rank gives four children, one per promotion piece.
        if (Rank(to) == lastRank) {
            for (uint8_t p : {Queen, Rook, Bishop, Knight})
                sink.Add(i, to, victim, p, -1);
        } else {
            sink.Add(i, to, victim, 0, -1);
        }
    };
    const int t1 = s + up;
    if (b.occ[t1] < 0) {
        add(t1, -1);
        const int t2 = t1 + up;
        // The double step carries the right only when an enemy pawn stands beside the landing
        // square, the same rule Decode and FromPosition use.
        if (Rank(s) == (c == 0 ? 1 : 6) && b.occ[t2] < 0)
            sink.Add(i, t2, -1, 0, PawnBeside(b, t2, c ^ 1) ? i : -1);
    }
    for (int df : {-1, 1}) {
        const int f = File(s) + df;
        if (f < 0 || f > 7) continue;
        const int to = t1 + df;
        const int j = b.occ[to];
        if (j >= 0 && b.colour[j] != c && b.type[j] != King) add(to, j);
        // En passant: the victim stands beside us, we go behind it.
        if (b.epMan >= 0 && b.sq[b.epMan] == s + df && b.occ[to] < 0)
            sink.Add(i, to, b.epMan, 0, -1);
    }
}

}  // namespace

void CBoard::BuildOcc()
{
    std::fill(occ, occ + 64, static_cast<int8_t>(-1));
    for (int i = 0; i < n; i++)
        occ[sq[i]] = static_cast<int8_t>(i);
}

std::string CanonicalName(std::string sWhite, std::string sBlack, int& fSwap)
{
    SortLetters(sWhite);
    SortLetters(sBlack);
    fSwap = Stronger(sBlack, sWhite);
    if (fSwap) std::swap(sWhite, sBlack);
    return "K" + sWhite + "K" + sBlack;
}

int ParseMaterial(const std::string& sText, CMaterial& mat)
{
    std::string s;
    for (char c : sText) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() < 3 || s.size() > MaxMen || s[0] != 'K') return 1;
    const size_t k2 = s.find('K', 1);
    if (k2 == std::string::npos) return 1;
    const std::string w = s.substr(1, k2 - 1), bl = s.substr(k2 + 1);
    for (char c : w + bl)
        if (LetterOrder(c) < 0) return 1;
    int fSwap;
    // Only the canonical spelling passes: "KRQK" sorts to "KQRK" and "KKQ" has the weaker side
    // first, so both are refused.
    if (CanonicalName(w, bl, fSwap) != s || fSwap) return 1;
    mat = CMaterial();
    mat.sName = s;
    // Slots 0 and 1 hold the white and black kings; the other men follow, white then black, in
    // name order.
    mat.type[0] = mat.type[1] = King;
    mat.colour[0] = 0;
    mat.colour[1] = 1;
    mat.nMen = 2;
    for (int side = 0; side < 2; side++)
        for (char c : side == 0 ? w : bl) {
            mat.type[mat.nMen] = tTypeOfLetter[std::max(0, LetterOrder(c))];
            mat.colour[mat.nMen] = static_cast<uint8_t>(side);
            if (c == 'P') mat.fPawns = 1;
            mat.nMen++;
        }
    // The white king has 10 places without pawns and 32 with them, every other man 64. Example:
    // KQK has 10 * 64 * 64 = 40960 indexes, KPK 32 * 4096 = 131072.
    uint32_t size = mat.fPawns ? 32 : 10;
    for (int i = 1; i < mat.nMen; i++) size *= 64;
    mat.nSize = size;
    return 0;
}

void AllMaterials(int nMen, void (*pfn)(const std::string&, void*), void* pArg)
{
    std::set<std::string> names;
    std::vector<std::string> order;
    // Every multiset of pieces of a given size, letters in order.
    std::vector<std::string> tSets[MaxMen];
    tSets[0].push_back("");
    // A letter is only followed by itself or a weaker one, so each multiset appears once.
    for (int k = 1; k < MaxMen; k++)
        for (const std::string& s : tSets[k - 1])
            for (int l = s.empty() ? 0 : LetterOrder(s.back()); l < 5; l++)
                tSets[k].push_back(s + kszLetters[l]);
    const int k = nMen - 2;
    // Outside 3 to MaxMen men nothing is reported.
    if (k < 1 || k > MaxMen - 2) return;
    for (int kw = k; kw >= 0; kw--)
        for (const std::string& w : tSets[kw])
            for (const std::string& bl : tSets[k - kw]) {
                int fSwap;
                const std::string s = CanonicalName(w, bl, fSwap);
                // The set drops a name already produced with the sides swapped; order keeps first
                // appearance, so more white men come first. Example: nMen = 3 gives KQK, KRK, KBK,
                // KNK, KPK.
                if (names.insert(s).second) order.push_back(s);
            }
    for (const std::string& s : order) pfn(s, pArg);
}

uint32_t Index(const CMaterial& mat, const CBoard& b)
{
    const CSymmetry& sym = Symmetry();
    // With pawns only the left-right mirror is allowed, used when the white king is on files e-h;
    // without them the king goes into the triangle. Example: with pawns, a king on g3 mirrors to
    // b3 and codes as 2 * 4 + 1 = 9.
    const int t = mat.fPawns ? (File(b.sq[0]) >= 4 ? 1 : 0) : sym.tTransform[b.sq[0]];
    const uint8_t* tSq = sym.tSquare[t];
    const int wk = tSq[b.sq[0]];
    uint32_t idx = mat.fPawns ? static_cast<uint32_t>(Rank(wk) * 4 + File(wk))
                              : static_cast<uint32_t>(sym.tTriangle[wk]);
    for (int i = 1; i < b.n; i++) {
        int sq = tSq[b.sq[i]];
        // An en-passant pawn is written on its own first rank, same file.
        if (i == b.epMan) sq = b.colour[i] == 0 ? File(sq) : 56 + File(sq);
        // The king's code is most significant, then slot 1 and so on, six bits each.
        idx = idx * 64 + static_cast<uint32_t>(sq);
    }
    return idx;
}

int Indexes(const CMaterial& mat, const CBoard& b, uint32_t tIdx[2])
{
    tIdx[0] = Index(mat, b);
    if (mat.fPawns) return 1;
    const int t = Symmetry().tTransform[b.sq[0]];
    const int wk = Transform(t, b.sq[0]);
    // Off the a1-d4 diagonal the triangle fixes the board; on it, reflecting on that diagonal
    // keeps the king's square but can give the same position a second index.
    if (File(wk) != Rank(wk)) return 1;
    CBoard m = b;
    for (int i = 0; i < b.n; i++) m.sq[i] = static_cast<uint8_t>(Transform(4, Transform(t, b.sq[i])));
    tIdx[1] = Index(mat, m);
    return tIdx[1] == tIdx[0] ? 1 : 2;
}

int Decode(const CMaterial& mat, uint32_t idx, int side, CBoard& b)
{
    b.n = mat.nMen;
    b.side = side;
    b.epMan = -1;
    // Men take the low six bits from the last slot down, leaving the king's code.
    for (int i = mat.nMen - 1; i >= 1; i--) {
        b.sq[i] = static_cast<uint8_t>(idx & 63);
        idx >>= 6;
    }
    if (mat.fPawns) {
        if (idx >= 32) return 0;
        b.sq[0] = static_cast<uint8_t>((idx / 4) * 8 + idx % 4);
    } else {
        if (idx >= 10) return 0;
        b.sq[0] = Symmetry().tTriangleSq[idx];
    }
    for (int i = 0; i < b.n; i++) {
        b.type[i] = mat.type[i];
        b.colour[i] = mat.colour[i];
        if (b.type[i] != Pawn) continue;
        const int r = Rank(b.sq[i]);
        const int c = b.colour[i];
        // A pawn on its promotion rank cannot occur.
        if (r == (c == 0 ? 7 : 0)) return 0;
        if (r == (c == 0 ? 0 : 7)) {
            // Stored on its own first rank: a double step just made.
            if (b.epMan >= 0 || side == c) return 0;
            b.epMan = i;
            // Example: a white marker on e1 becomes a pawn on e4, 24 + 4 = 28.
            b.sq[i] = static_cast<uint8_t>((c == 0 ? 24 : 32) + File(b.sq[i]));
        }
    }
    std::fill(b.occ, b.occ + 64, static_cast<int8_t>(-1));
    for (int i = 0; i < b.n; i++) {
        if (b.occ[b.sq[i]] >= 0) return 0;
        b.occ[b.sq[i]] = static_cast<int8_t>(i);
    }
    if (std::max(std::abs(File(b.sq[0]) - File(b.sq[1])), std::abs(Rank(b.sq[0]) - Rank(b.sq[1]))) <= 1)
        return 0;
    if (b.epMan >= 0) {
        const int s = b.sq[b.epMan];
        const int back = b.colour[b.epMan] == 0 ? -8 : 8;
        // The squares the pawn passed over and left must be empty and an enemy pawn must stand
        // beside it, the only case in which the right is recorded.
        if (b.occ[s + back] >= 0 || b.occ[s + 2 * back] >= 0) return 0;
        if (!PawnBeside(b, s, b.colour[b.epMan] ^ 1)) return 0;
    }
    // The side that just moved must not be in check, or its king could be taken.
    return !InCheck(b, side ^ 1);
}

int IsAttacked(const CBoard& b, int sq, int byColour)
{
    for (int j = 0; j < b.n; j++)
        if (b.colour[j] == byColour && b.sq[j] != sq && Attacks(b, j, sq)) return 1;
    return 0;
}

int GenerateChildren(const CBoard& b, CChild* tChildren)
{
    CChildSink sink{b, tChildren};
    for (int i = 0; i < b.n; i++) {
        if (b.colour[i] != b.side) continue;
        const int s = b.sq[i];
        auto target = [&](int to) {
            const int j = b.occ[to];
            // Returns 1 on an empty square so a slider goes on, 0 on any occupied one; only a
            // non-king enemy man is captured.
            if (j < 0) { sink.Add(i, to, -1, 0, -1); return 1; }
            if (b.colour[j] != b.side && b.type[j] != King) sink.Add(i, to, j, 0, -1);
            return 0;
        };
        switch (b.type[i]) {
        case King:
        case Knight: {
            const int (*td)[2] = b.type[i] == King ? tdKing : tdKnight;
            for (int d = 0; d < 8; d++) {
                const int f = File(s) + td[d][0], r = Rank(s) + td[d][1];
                if (f >= 0 && f < 8 && r >= 0 && r < 8) target(r * 8 + f);
            }
            break;
        }
        case Pawn:
            AddPawnMoves(sink, b, i);
            break;
        default:
            for (int d = 0; d < 8; d++) {
                // tdKing lists the four straight steps before the four diagonal ones, so bishops
                // skip d < 4 and rooks d >= 4.
                if (d < 4 ? b.type[i] == Bishop : b.type[i] == Rook) continue;
                int f = File(s), r = Rank(s);
                for (;;) {
                    f += tdKing[d][0];
                    r += tdKing[d][1];
                    if (f < 0 || f > 7 || r < 0 || r > 7 || !target(r * 8 + f)) break;
                }
            }
            break;
        }
    }
    return sink.n;
}

int GenerateParents(const CBoard& b, CBoard* tParents)
{
    // Un-moves of the side that just moved, to empty squares only; no capture or promotion is
    // undone, so every parent has the same material. Parents are not tested for legality; Build
    // skips entries Decode rejected.
    const int mover = b.side ^ 1;
    int n = 0;
    auto add = [&](int i, int from) {
        CBoard& p = tParents[n++];
        p = b;
        p.side = mover;
        p.epMan = -1;
        p.occ[b.sq[i]] = -1;
        p.sq[i] = static_cast<uint8_t>(from);
        p.occ[from] = static_cast<int8_t>(i);
    };
    if (b.epMan >= 0) {
        // A board carrying the right can only follow that pawn's double step, so this is its one
        // plain parent.
        const int i = b.epMan;
        add(i, b.sq[i] + (b.colour[i] == 0 ? -16 : 16));
    } else {
        for (int i = 0; i < b.n; i++) {
            if (b.colour[i] != mover) continue;
            const int s = b.sq[i];
            switch (b.type[i]) {
            case King:
            case Knight: {
                const int (*td)[2] = b.type[i] == King ? tdKing : tdKnight;
                for (int d = 0; d < 8; d++) {
                    const int f = File(s) + td[d][0], r = Rank(s) + td[d][1];
                    if (f >= 0 && f < 8 && r >= 0 && r < 8 && b.occ[r * 8 + f] < 0) add(i, r * 8 + f);
                }
                break;
            }
            case Pawn: {
                const int down = mover == 0 ? -8 : 8;
                const int from1 = s + down;
                const int r1 = Rank(from1);
                // The pawn cannot have come from its own first rank.
                if (r1 >= 1 && r1 <= 6 && b.occ[from1] < 0) {
                    add(i, from1);
                    // From a double step beside an enemy pawn b would carry
                    // the en-passant right and be stored elsewhere.
                    const int from2 = from1 + down;
                    if (Rank(s) == (mover == 0 ? 3 : 4) && b.occ[from2] < 0 && !PawnBeside(b, s, mover ^ 1))
                        add(i, from2);
                }
                break;
            }
            default:
                for (int d = 0; d < 8; d++) {
                    if (d < 4 ? b.type[i] == Bishop : b.type[i] == Rook) continue;
                    int f = File(s), r = Rank(s);
                    for (;;) {
                        f += tdKing[d][0];
                        r += tdKing[d][1];
                        if (f < 0 || f > 7 || r < 0 || r > 7 || b.occ[r * 8 + f] >= 0) break;
                        add(i, r * 8 + f);
                    }
                }
                break;
            }
        }
    }
    // The same parents just after a double step of the other side, when an
    // en-passant capture would have been possible there.
    const int nPlain = n;
    for (int k = 0; k < nPlain; k++)
        for (int j = 0; j < b.n; j++) {
            const CBoard& p = tParents[k];
            if (p.type[j] != Pawn || p.colour[j] == mover) continue;
            const int s = p.sq[j];
            const int back = p.colour[j] == 0 ? -8 : 8;
            if (Rank(s) != (p.colour[j] == 0 ? 3 : 4)) continue;
            // Same test as Decode: the two squares behind empty and a pawn of the side to move
            // beside.
            if (p.occ[s + back] >= 0 || p.occ[s + 2 * back] >= 0 || !PawnBeside(p, s, mover)) continue;
            tParents[n] = p;
            tParents[n++].epMan = j;
        }
    return n;
}

int ToTableOrder(const CBoard& b, std::string& sName, int& fSwap, CBoard& out)
{
    // Boards with too many or too few men, or without one king per side, are refused.
    if (b.n > MaxMen || b.n < 2) return 1;
    std::string tLetters[2];
    int nKings[2] = {0, 0};
    for (int i = 0; i < b.n; i++) {
        if (b.type[i] == King) nKings[b.colour[i]]++;
        else tLetters[b.colour[i]] += LetterOfType(b.type[i]);
    }
    if (nKings[0] != 1 || nKings[1] != 1) return 1;
    sName = CanonicalName(tLetters[0], tLetters[1], fSwap);
    out.n = b.n;
    // On a swap colours change, the side to move flips and squares are mirrored top to bottom by ^
    // 56. Example: a black pawn on e5 (36) becomes a white pawn on e4 (28) of KPK.
    out.side = b.side ^ fSwap;
    out.epMan = -1;
    int k = 2;
    // Pass 0 places the kings, pass 1 the white men in Q R B N P order, pass 2 the black ones: the
    // slot order ParseMaterial gives.
    for (int pass = 0; pass < 3; pass++)
        for (int order = 0; order < (pass == 0 ? 1 : 5); order++)
            for (int i = 0; i < b.n; i++) {
                const int c = b.colour[i] ^ fSwap;
                int slot;
                if (pass == 0) {
                    if (b.type[i] != King) continue;
                    slot = c;
                } else {
                    if (b.type[i] == King || c != pass - 1 || TypeOrder(b.type[i]) != order) continue;
                    slot = k++;
                }
                out.type[slot] = b.type[i];
                out.colour[slot] = static_cast<uint8_t>(c);
                out.sq[slot] = static_cast<uint8_t>(fSwap ? b.sq[i] ^ 56 : b.sq[i]);
                if (i == b.epMan) out.epMan = slot;
            }
    out.BuildOcc();
    return 0;
}

int FromPosition(const CPosition& pos, CBoard& b)
{
    // Tables hold no castling rights, so a position with any is refused.
    if (pos.WhiteOO || pos.WhiteOOO || pos.BlackOO || pos.BlackOOO) return 1;
    b.n = 2;
    int nKings = 0;
    for (int sq = 0; sq < 64; sq++) {
        const uint8_t cp = pos.Board[sq];
        if (cp == Empty) continue;
        const uint8_t type = cp & 15, colour = (cp & BlackBit) ? 1 : 0;
        if (TypeOrder(type) < 0 && type != King) return 1;
        int slot;
        if (type == King) {
            if (nKings++ == 2) return 1;
            slot = colour;
        } else {
            if (b.n == MaxMen) return 1;
            if (type == Pawn && (Rank(sq) == 0 || Rank(sq) == 7)) return 1;
            // Other men take slots in board scan order from square 0, not in name order.
            slot = b.n++;
        }
        b.type[slot] = type;
        b.colour[slot] = colour;
        b.sq[slot] = static_cast<uint8_t>(sq);
    }
    // Exactly two kings must be found, white in slot 0 and black in slot 1.
    if (nKings != 2 || b.type[0] != King || b.type[1] != King || b.colour[0] != 0 || b.colour[1] != 1)
        return 1;
    b.side = pos.Player ? 1 : 0;
    b.epMan = -1;
    b.BuildOcc();
    // An EnPassant of 0 counts as no target.
    if (pos.EnPassant != 0 && pos.EnPassant < 64) {
        // The pawn that just made its double step stands in front of the target.
        const int sq = pos.EnPassant + (b.side == 0 ? -8 : 8);
        if (sq >= 0 && sq < 64) {
            const int j = b.occ[sq];
            // The right is kept only when a pawn of the side to move stands beside, the same rule
            // as the tables'.
            if (j >= 0 && b.type[j] == Pawn && b.colour[j] != b.side && PawnBeside(b, sq, b.side))
                b.epMan = j;
        }
    }
    return 0;
}

void ToPosition(const CBoard& b, CPosition& pos)
{
    pos.Clear();
    for (int i = 0; i < b.n; i++)
        pos.Board[b.sq[i]] = static_cast<uint8_t>(b.type[i] | (b.colour[i] ? BlackBit : 0));
    pos.Player = static_cast<uint8_t>(b.side);
    if (b.epMan >= 0)
        pos.EnPassant = static_cast<uint8_t>(b.sq[b.epMan] + (b.colour[b.epMan] == 0 ? -8 : 8));
}

}  // namespace Tb
