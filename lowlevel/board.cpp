/*
 * Keeps the engine's single position up to date: the padded board, the piece lists with tIndex,
 * and the line of CHistoryMove entries. Those entries carry the hash keys, evaluation, castling
 * rights, en passant square and reversible count from ply to ply. MakeMove copies this state
 * forward and adjusts it by XOR and table differences. UnmakeMove only restores the board and
 * lists and steps back, because the older entry still holds the rest. ClearBoard and PutPiece set
 * a position up, and MakeRootMove advances the game root after checking the move against the
 * generator.
 */
#include "lowlevel/board.h"

#include <cassert>
#include <cstring>

#include "lowlevel/movegen.h"
#include "util/random.h"

int tBoard[186];
int tsqPiece[32];
int Pieces[2];
int tIndex[128];

CHistoryMove  thmLine[LineLength];
CHistoryMove* hmCurrent = thmLine;
int           iCurrent = 0;
int           hmRoot = 0;
int           iPVEnd = 0;
int           cGamePlies = 0;

uint64_t thPiece[0x51][120];
uint64_t thEnPassant[120];
uint64_t thCastling[16];
uint64_t hWhiteToMove;

namespace {
// Enough zeros for the black half of a shared block (base + 8 + 119).
int tZeroTable[128 + 8];
}  // namespace

// Constant-initialised, so that a static initialiser elsewhere may already
// point entries at its own tables.
#define QZ8 tZeroTable, tZeroTable, tZeroTable, tZeroTable, tZeroTable, tZeroTable, tZeroTable, tZeroTable
#define QZ64 QZ8, QZ8, QZ8, QZ8, QZ8, QZ8, QZ8, QZ8
int* tpEvalTable[0x80] = { QZ64, QZ64 };
#undef QZ64
#undef QZ8
void (*pfnPrepareRoot)() = nullptr;

namespace {

// Rights lost when a move starts or ends on a square (king and rook homes).
int tCastlingMask[128];

// Makes InitKeys a no-op after its first run, whether that run came from the static initialiser or
// from ClearBoard.
bool fKeysReady = false;

// One key is built from two draws: the first in the low bits, the second shifted into the upper
// half.
uint64_t DrawKey(CRandom& rnd)
{
    uint64_t lo = rnd.NextWord();
    uint64_t hi = rnd.NextWord();
    return lo | (hi << 32);
}

// Constructed during static initialisation, so the keys exist before main runs.
struct CStartup {
    CStartup() { InitKeys(); }
} startup;

// Removes in constant time: the side's last list element moves into the freed slot, so list order
// is not kept.
inline void RemoveFromList(int sq, int side)
{
    int idx = tIndex[sq];
    int last = side * 16 + --Pieces[side];
    int sqLast = tsqPiece[last];
    tsqPiece[idx] = sqLast;
    tIndex[sqLast] = idx;
}

inline void AppendToList(int sq, int side)
{
    int idx = side * 16 + Pieces[side]++;
    tsqPiece[idx] = sq;
    tIndex[sq] = idx;
}

// The list entry moves with the piece. The destination must already be out of the lists, since
// tIndex[to] is overwritten.
inline void MovePiece(int from, int to)
{
    int idx = tIndex[from];
    tIndex[to] = idx;
    tsqPiece[idx] = to;
    Board(to) = Board(from);
    Board(from) = 0;
}

}  // namespace

void InitKeys()
{
    if (fKeysReady)
        return;
    CRandom rnd;
    std::memset(thPiece, 0, sizeof thPiece);
    // A key is drawn for every square and every piece code up to 127, even when it is not stored,
    // so each stored key keeps a fixed place in the random stream.
    for (int sq = 119; sq >= 0; sq--)
        for (int piece = 127; piece >= 0; piece--) {
            uint64_t key = DrawKey(rnd);
            if (OnBoard(sq) && piece <= 0x50)
                thPiece[piece][sq] = key;
        }
    for (int sq = 119; sq >= 0; sq--)
        thEnPassant[sq] = DrawKey(rnd);
    uint64_t tBit[4];
    for (int i = 0; i < 4; i++)
        tBit[i] = DrawKey(rnd);
    // Castling keys are XORs of one key per right, so thCastling[a] ^ thCastling[b] ==
    // thCastling[a ^ b]. MakeMove relies on this to remove several rights with one XOR.
    for (int flags = 0; flags < 16; flags++) {
        uint64_t h = 0;
        for (int i = 0; i < 4; i++)
            if (flags & (1 << i))
                h ^= tBit[i];
        thCastling[flags] = h;
    }
    hWhiteToMove = DrawKey(rnd);

    // Each mask holds the rights that a move from or to that square removes: 3 on e1 is both white
    // rights, and 2 on a1 is only the queen side.
    std::memset(tCastlingMask, 0, sizeof tCastlingMask);
    tCastlingMask[SqA8] = 8;
    tCastlingMask[SqE8] = 12;
    tCastlingMask[SqH8] = 4;
    tCastlingMask[SqA1] = 2;
    tCastlingMask[SqE1] = 3;
    tCastlingMask[SqH1] = 1;
    fKeysReady = true;
}

void ResetEvalTables()
{
    for (int& v : tZeroTable)
        v = 0;
    for (int*& p : tpEvalTable)
        p = tZeroTable;
}

int ComputeEval()
{
    // White pieces add their table value and black pieces subtract it. The total is then negated
    // when black is to move, so +30 in white's view becomes -30.
    int sum = 0;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < Pieces[side]; i++) {
            int sq = tsqPiece[side * 16 + i];
            int v = tpEvalTable[Board(sq)][sq];
            sum += side ? -v : v;
        }
    return hmCurrent->player ? -sum : sum;
}

void PrepareRoot()
{
    if (pfnPrepareRoot)
        pfnPrepareRoot();
    else
        hmCurrent->eval = ComputeEval();
}

void ClearBoard()
{
    InitKeys();
    // Every cell starts OFFBOARD and then only the 64 real squares are emptied, leaving the
    // margins and 0x88 holes off the board.
    for (int& v : tBoard)
        v = OFFBOARD;
    for (int sq = 0; sq < 120; sq++)
        if (OnBoard(sq))
            Board(sq) = 0;
    std::memset(tIndex, 0, sizeof tIndex);
    for (int& sq : tsqPiece)
        sq = 0;
    // Slots 0 and 16 belong to the kings and hold -1 until PutPiece places a king. The counts
    // start at 1, so the king slot is always counted.
    tsqPiece[0] = -1;
    tsqPiece[16] = -1;
    Pieces[0] = Pieces[1] = 1;
    hmRoot = 0;
    iCurrent = 0;
    iPVEnd = 0;
    cGamePlies = 0;
    hmCurrent = thmLine;
    *hmCurrent = CHistoryMove{};
    hmCurrent->move = NoMove;
}

void PutPiece(int sq, int piece)
{
    Board(sq) = piece;
    int side = ColourOf(piece);
    // A king takes its fixed slot without growing the count; every other piece is appended.
    if (piece & KingBit) {
        tsqPiece[side * 16] = sq;
        tIndex[sq] = side * 16;
    } else {
        AppendToList(sq, side);
    }
}

void SetAlternatingPlayers(int player0)
{
    // Entry i gets (player0 + i) & 1. Because of this, the move functions never set player: each
    // new entry already holds the other side.
    for (int i = 0; i < LineLength; i++)
        thmLine[i].player = (player0 + i) & 1;
}

void ComputeKeys(uint64_t& h, uint64_t& hPawns)
{
    h = 0;
    hPawns = 0;
    for (int i = 0; i < 32; i++) {
        // Slots beyond a side's count are stale. For example, i = 18 is black's slot 2 and is
        // counted only when Pieces[1] > 2.
        if ((i & 15) >= Pieces[i >> 4])
            continue;
        int sq = tsqPiece[i];
        int piece = Board(sq);
        h ^= thPiece[piece][sq];
        if (piece & PawnBit)
            hPawns ^= thPiece[piece][sq];
    }
    if (hmCurrent->sqEnPassant)
        h ^= thEnPassant[hmCurrent->sqEnPassant];
    h ^= thCastling[hmCurrent->CastlingFlags];
    if (hmCurrent->player == 0)
        h ^= hWhiteToMove;
}

namespace {

// En passant, castling and promotion: rare, kept out of the common path so
// that it stays short. Works on the fields already written to cur.
[[gnu::noinline]] void MakeSpecial(CHistoryMove* cur, int flags, int to, int mover, int piece)
{
    cur->Reversibles = 0;
    if (flags == int(MoveEnPassant)) {
        // sqEnPassant holds the pushed pawn's own square. A black mover heads to higher numbers,
        // so the victim stands at to - 16.
        const int sqVictim = mover ? to - 16 : to + 16;
        const int victim = Board(sqVictim);
        Board(sqVictim) = 0;
        RemoveFromList(sqVictim, mover ^ 1);
        cur->eval -= tpEvalTable[victim][sqVictim];
        cur->h ^= thPiece[victim][sqVictim];
        cur->hPawns ^= thPiece[victim][sqVictim];
    } else if (flags == int(MoveKingSide) || flags == int(MoveQueenSide)) {
        int rfrom, rto;
        if (flags == int(MoveKingSide)) {
            rfrom = mover ? SqH8 : SqH1;
            rto = mover ? SqF8 : SqF1;
        } else {
            rfrom = mover ? SqA8 : SqA1;
            rto = mover ? SqD8 : SqD1;
        }
        const int rook = Board(rfrom);
        MovePiece(rfrom, rto);
        cur->eval += tpEvalTable[rook][rfrom] - tpEvalTable[rook][rto];
        cur->h ^= thPiece[rook][rfrom] ^ thPiece[rook][rto];
    } else {
        // The promoted piece's code is taken from the flag bits with the mover's colour bit added.
        const int promoted = mover ? ((flags & 0x1f) | BlackPieceBit) : (flags | WhitePieceBit);
        Board(to) = promoted;
        cur->h ^= thPiece[piece][to] ^ thPiece[promoted][to];
        cur->hPawns ^= thPiece[piece][to];
        cur->eval += tpEvalTable[piece][to] - tpEvalTable[promoted][to];
    }
}

}  // namespace

namespace {

// The mover is a constant here: the colour-dependent choices cost nothing.
template <int Mover>
inline void MakeMoveBy(uint32_t m)
{
    const CHistoryMove* prev = hmCurrent;
    CHistoryMove* cur = ++hmCurrent;
    iCurrent++;

    const int to = m & 0x7f;
    const int from = (m >> 7) & 0x7f;
    const int captured = (m >> 20) & 0x7f;
    const int piece = Board(from);
    const int* table = tpEvalTable[piece];
    const uint64_t hMove = thPiece[piece][from] ^ thPiece[piece][to];

    // The old value is negated for the new side to move, and the moving piece's table difference
    // is applied. The signs work out the same for either colour.
    int eval = table[from] - table[to] - prev->eval;
    uint64_t h = prev->h ^ hWhiteToMove ^ hMove;
    uint64_t hPawns = prev->hPawns;
    int reversibles = prev->Reversibles + 1;
    cur->move = m;

    if (captured) {
        eval -= tpEvalTable[captured][to];
        reversibles = 0;
        h ^= thPiece[captured][to];
        if (captured & PawnBit)
            hPawns ^= thPiece[captured][to];
        // This must come before MovePiece, because RemoveFromList reads tIndex[to] and MovePiece
        // overwrites it.
        RemoveFromList(to, Mover ^ 1);
    }
    MovePiece(from, to);

    // Rights: a move from or to a king or rook home removes them for good.
    int castling = prev->CastlingFlags;
    if (castling) {
        // Example: with rights 15, the white king leaving e1 gives removed = 3, castling becomes
        // 12, and h drops both white rights' keys with thCastling[3].
        const int removed = (tCastlingMask[from] | tCastlingMask[to]) & castling;
        h ^= thCastling[removed];
        castling -= removed;
    }

    int sqEnPassant = 0;
    if (prev->sqEnPassant)
        h ^= thEnPassant[prev->sqEnPassant];
    if (piece & PawnBit) {
        reversibles = 0;
        hPawns ^= hMove;
        // Two ranks apart is 32 in 0x88 numbering, and white moves toward lower numbers.
        if (to - from == (Mover ? 32 : -32)) {
            constexpr int Enemy = Mover ? WP : BP;
            // A double push with no enemy pawn beside it leaves no en passant key in the hash.
            if (Board(to - 1) == Enemy || Board(to + 1) == Enemy) {
                sqEnPassant = to;
                h ^= thEnPassant[to];
            }
        }
    }

    cur->sqEnPassant = sqEnPassant;
    cur->CastlingFlags = castling;
    cur->Reversibles = reversibles;
    cur->eval = eval;
    cur->h = h;
    cur->hPawns = hPawns;

    const int flags = (m >> 14) & 0x3f;
    // Special moves are handled last, and MakeSpecial corrects the fields already written.
    if (flags)
        MakeSpecial(cur, flags, to, Mover, piece);
}

}  // namespace

void MakeMove(uint32_t m)
{
    assert(iCurrent < LineLength - 1);
    if (hmCurrent->player)
        MakeMoveBy<1>(m);
    else
        MakeMoveBy<0>(m);
}

void UnmakeMove()
{
    const uint32_t m = hmCurrent->move;
    const int to = m & 0x7f;
    const int from = (m >> 7) & 0x7f;
    const int flags = (m >> 14) & 0x3f;
    const int captured = (m >> 20) & 0x7f;
    // hmCurrent still holds the position after the move, so its player is the side that did not
    // move, the owner of any captured piece.
    const int victimSide = hmCurrent->player;

    MovePiece(to, from);
    if (captured) {
        Board(to) = captured;
        AppendToList(to, victimSide);
    }
    if (flags) {
        if (flags == MoveEnPassant) {
            // The mover is the side not to move in hmCurrent.
            const int sqVictim = victimSide ? to + 16 : to - 16;
            Board(sqVictim) = victimSide ? BP : WP;
            AppendToList(sqVictim, victimSide);
        } else if (flags == MoveKingSide) {
            if (victimSide)
                MovePiece(SqF1, SqH1);
            else
                MovePiece(SqF8, SqH8);
        } else if (flags == MoveQueenSide) {
            if (victimSide)
                MovePiece(SqD1, SqA1);
            else
                MovePiece(SqD8, SqA8);
        } else {
            // After a promotion, the piece now on from turns back into the mover's pawn.
            Board(from) = victimSide ? WP : BP;
        }
    }
    hmCurrent--;
    iCurrent--;
}

void MakeNullMove()
{
    assert(iCurrent < LineLength - 1);
    const CHistoryMove* prev = hmCurrent;
    CHistoryMove* cur = ++hmCurrent;
    iCurrent++;
    uint64_t h = prev->h ^ hWhiteToMove;
    if (prev->sqEnPassant)
        h ^= thEnPassant[prev->sqEnPassant];
    cur->h = h;
    cur->hPawns = prev->hPawns;
    cur->eval = -prev->eval;
    cur->sqEnPassant = 0;
    cur->move = NullMove;
    cur->Reversibles = prev->Reversibles + 1;
    cur->CastlingFlags = prev->CastlingFlags;
}

void UnmakeNullMove()
{
    hmCurrent--;
    iCurrent--;
}

int IsDraw()
{
    const CHistoryMove* cur = hmCurrent;
    // 100 plies without a capture or pawn move is the fifty-move rule.
    if (cur->Reversibles >= 100)
        return 1;
    const uint64_t h = cur->h;
    int left = cur->Reversibles;
    int repeats = 0;
    // Only every second entry back has the same side to move, and the scan stops when the
    // reversible plies run out. With Reversibles 4, the entries 2 and 4 plies back are checked.
    for (int i = iCurrent - 2; i >= 0; i -= 2) {
        left -= 2;
        if (left < 0)
            break;
        if (thmLine[i].h == h) {
            // Inside the searched line once is enough; in the game part
            // before the root it takes the third occurrence.
            if (i >= hmRoot || ++repeats >= 2)
                return 1;
        }
    }
    return 0;
}

void UnwindToRoot()
{
    while (iCurrent > hmRoot) {
        // Bit 3 is clear in every on-board 0x88 square, so only the null move sets it.
        if (IsNullMove(hmCurrent->move))
            UnmakeNullMove();
        else
            UnmakeMove();
    }
}

int MakeRootMove(uint32_t m, int trim)
{
    UnwindToRoot();
    if (LineFull())
        return 1;
    if (IsNullMove(m)) {
        // hmRoot rises with the null move, so hmRoot and iCurrent stay equal.
        hmRoot++;
        MakeNullMove();
    } else {
        // Game moves come from outside; one that is not a legal move here
        // would corrupt the board, so it is refused.
        uint32_t moves[MaxMoves];
        // The move must match a generated move in full, captured piece and flags included.
        const int n = GenerateMoves(hmCurrent->player, moves);
        int i = 0;
        while (i < n && moves[i] != m)
            i++;
        if (i == n)
            return 2;
        const int flags = MoveFlags(m);
        if ((flags == int(MoveKingSide) || flags == int(MoveQueenSide)) && IsCastlingBlocked(m))
            return 2;
        MakeMove(m);
        if (LastMoveIllegal()) {
            UnmakeMove();
            return 2;
        }
        hmRoot++;
    }
    cGamePlies++;
    if (trim) {
        // Positions before the last irreversible move can never come back.
        while (iCurrent > hmCurrent->Reversibles + 10) {
            std::memmove(&thmLine[0], &thmLine[1], (LineLength - 1) * sizeof(CHistoryMove));
            // The last entry was copied into its neighbour's place; flipping its player restores
            // the alternation.
            thmLine[LineLength - 1].player ^= 1;
            hmRoot--;
            if (iPVEnd > 0)
                iPVEnd--;
            iCurrent--;
            hmCurrent--;
        }
    }
    PrepareRoot();
    return 0;
}
