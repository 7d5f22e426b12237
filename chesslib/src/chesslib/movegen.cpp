/*
 * Builds the moves of the side to move in four cached stages, each running at most once per
 * position: pseudo-legal generation, a legality filter, notation flags, and a sort by SAN text.
 * Every stage works on the generator's own linked list, whose nodes come from a free list filled
 * in fixed blocks, first from storage inside the object and then from the heap. Reset clears the
 * stage flags and returns all nodes for reuse, so one generator can serve many positions.
 * FindMove, FindMoveByText and GetResult sit on top of these stages.
 */
#include "chesslib/movegen.h"

#include <cstring>

#include "chesslib/notation.h"
#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "chesslib/movegen";

// Flags of a generated move: piece index plus bits 3, 4 and 7 (not yet
// annotated), plus bit 5 for a capture.
constexpr uint8_t FlagsQuiet = 152;
// A capture is the quiet value plus bit 5, and castling is the quiet value plus the king's index
// 1; a knight capture, for example, gets 184 + 5 = 189.
constexpr uint8_t FlagsCapture = 184;
constexpr uint8_t FlagsCastling = 153;

// Piece index in "?KQRBNP" by piece type 0..8.
constexpr uint8_t tPieceIndex[9] = {1, 2, 3, 3, 4, 4, 5, 5, 6};

// Edge bits of a square: 1 file a, 2 rank 8, 4 file h, 8 rank 1. Directions
// are named by the edges that stop them; a step in direction d from s is
// possible when (edges of s) & d is 0.
struct CEdgeTable {
    uint8_t t[64];
    // Worked values: square 0 (a1) gets 1 | 8 = 9, and square 63 (h8) gets 4 | 2 = 6.
    constexpr CEdgeTable() : t()
    {
        for (int sq = 0; sq < 64; sq++)
            t[sq] = static_cast<uint8_t>(((sq & 7) == 0 ? 1 : 0) | ((sq >> 3) == 7 ? 2 : 0) |
                                         ((sq & 7) == 7 ? 4 : 0) | ((sq >> 3) == 0 ? 8 : 0));
    }
};
constexpr CEdgeTable tEdge;

struct CDirection {
    uint8_t edges;
    int     delta;
};
// Each direction carries the edges that block it: NE is 6, rank 8 or file h. From h1 (square 7,
// edges 12), N is allowed because 12 & 2 is 0, and the step leads to 7 + 8 = 15.
constexpr CDirection N{2, 8}, NE{6, 9}, E{4, 1}, SE{12, -7}, S{8, -8}, SW{9, -9}, W{1, -1}, NW{3, 7};
constexpr CDirection tAll[8] = {N, NE, E, SE, S, SW, W, NW};
constexpr CDirection tOrtho[4] = {N, E, S, W};
constexpr CDirection tDiag[4] = {NE, SE, SW, NW};


inline CMove MakeMove(int from, int to, uint8_t special, uint8_t flags)
{
    CMove mv;
    mv.From = static_cast<uint8_t>(from);
    mv.To = static_cast<uint8_t>(to);
    mv.Special = special;
    mv.Flags = flags;
    return mv;
}

}  // namespace

// ---------------------------------------------------------------- CMoveList

CMoveList::CMoveList()
    : pFirst(nullptr), pRemoved(nullptr), count(0), pFree(nullptr), nInlineUsed(0)
{
}

// Takes the next unused inline block, or else a new heap block, and threads all its nodes onto the
// free list. Blocks stay owned by the list and are never handed back one node at a time.
void CMoveList::Refill()
{
    CMoveNode* pBlock;
    if (nInlineUsed < InlineBlocks)
        pBlock = tInline + BlockSize * nInlineUsed++;
    else {
        heapBlocks.push_back(std::make_unique<CMoveNode[]>(BlockSize));
        pBlock = heapBlocks.back().get();
    }
    for (int i = 0; i < BlockSize; i++) {
        pBlock[i].pNext = pFree;
        pFree = pBlock + i;
    }
}

// Pushing at the head leaves the current list in reverse order of generation.
void CMoveList::Add(const CMove& mv)
{
    if (!pFree)
        Refill();
    CMoveNode* p = pFree;
    pFree = p->pNext;
    p->mv = mv;
    p->pNext = pFirst;
    pFirst = p;
    count++;
}

void CMoveList::Clear()
{
    // The nodes removed by the legal filter go back to the free list as well; otherwise they would
    // leak out of the pool until destruction.
    for (CMoveNode** ppList : {&pFirst, &pRemoved}) {
        while (CMoveNode* p = *ppList) {
            *ppList = p->pNext;
            p->pNext = pFree;
            pFree = p;
        }
    }
    count = 0;
}

// ----------------------------------------------------------- CMoveGenerator

CMoveGenerator::CMoveGenerator() : fGenerated(0), fLegal(0), fAnnotated(0), fSorted(0)
{
    pos.Reset();
}

CMoveGenerator::CMoveGenerator(const CPosition& position)
    : pos(position), fGenerated(0), fLegal(0), fAnnotated(0), fSorted(0)
{
}

void CMoveGenerator::Reset()
{
    list.Clear();
    fGenerated = fLegal = fAnnotated = fSorted = 0;
}

void CMoveGenerator::Reset(const CPosition& position)
{
    Reset();
    pos = position;
}

CMoveNode* CMoveGenerator::GeneratePseudoLegal()
{
    // Each stage is guarded by its flag, so repeated calls return the same head without
    // regenerating; each later stage first makes sure the earlier ones have run.
    if (!fGenerated) {
        Pseudo();
        fGenerated = 1;
    }
    return list.pFirst;
}

CMoveNode* CMoveGenerator::GenerateLegal()
{
    GeneratePseudoLegal();
    if (!fLegal) {
        Filter();
        fLegal = 1;
    }
    return list.pFirst;
}

CMoveNode* CMoveGenerator::GenerateAnnotated()
{
    GenerateLegal();
    if (!fAnnotated) {
        Annotate();
        fAnnotated = 1;
    }
    return list.pFirst;
}

CMoveNode* CMoveGenerator::GenerateSorted()
{
    GenerateAnnotated();
    if (!fSorted) {
        Sort();
        fSorted = 1;
    }
    return list.pFirst;
}

void CMoveGenerator::Pseudo()
{
    const uint8_t* const board = pos.Board;
    // Player nonzero means Black; colour is then compared against the BlackBit of each piece.
    const uint8_t colour = pos.Player ? BlackBit : 0;
    auto isEnemy = [&](int sq) { return board[sq] != Empty && (board[sq] & BlackBit) != colour; };
    auto add = [&](int from, int to, uint8_t special, uint8_t flags) {
        list.Add(MakeMove(from, to, special, flags));
    };
    // A quiet move or capture onto a square; false when the square stops a slide.
    auto target = [&](int from, int to, uint8_t index) {
        if (board[to] == Empty) {
            add(from, to, SpecialNone, FlagsQuiet + index);
            return true;
        }
        if ((board[to] & BlackBit) != colour)
            add(from, to, SpecialNone, FlagsCapture + index);
        return false;
    };
    auto slide = [&](int from, const CDirection* tDir, int nDir, uint8_t index) {
        for (int d = 0; d < nDir; d++) {
            int sq = from;
            // A step is taken only while the current square does not touch the direction's
            // blocking edges; a rook on a1 (edges 9) sliding W stops at once because 9 & 1 is
            // nonzero.
            while (!(tEdge.t[sq] & tDir[d].edges)) {
                sq += tDir[d].delta;
                if (!target(from, sq, index)) break;
            }
        }
    };
    // A pawn move, four of them when it reaches the last rank.
    auto pawnMove = [&](int from, int to, uint8_t flags) {
        // Squares below 8 or from 56 up are the last ranks for either colour; reaching one gives
        // four moves that differ only in Special.
        if (to < 8 || to >= 56) {
            for (uint8_t special : {uint8_t(17), uint8_t(18), uint8_t(20), uint8_t(22)})
                add(from, to, special, flags);
        } else
            add(from, to, SpecialNone, flags);
    };

    for (int sq = 0; sq < 64; sq++) {
        const uint8_t piece = board[sq];
        // Empty squares and the opponent's pieces are skipped, so only the mover's pieces generate
        // moves.
        if (piece == Empty || (piece & BlackBit) != colour)
            continue;
        const int type = piece & 15;
        switch (type) {
        case King:
            for (const CDirection& d : tAll)
                if (!(tEdge.t[sq] & d.edges)) target(sq, sq + d.delta, 1);
            break;
        case Queen:
            slide(sq, tAll, 8, 2);
            break;
        case Rook:
            slide(sq, tOrtho, 4, 3);
            break;
        case Bishop:
            slide(sq, tDiag, 4, 4);
            break;
        case Knight:
            // The knight's target list ends with a negative value.
            for (const int8_t* pt = KnightTargets(sq); *pt >= 0; pt++)
                target(sq, *pt, 5);
            break;
        case Pawn: {
            // A pawn on its last rank (only a FEN can put it there) has no move.
            const int rank = sq >> 3, file = sq & 7;
            const int step = colour ? -8 : 8;
            if (rank == (colour ? 0 : 7))
                break;
            const int ahead = sq + step;
            if (board[ahead] == Empty) {
                pawnMove(sq, ahead, FlagsQuiet + 6);
                // The double step needs both squares empty and starts only from the home rank; a
                // white pawn on e2 (square 12) goes to 20 and then 28. It can never reach the last
                // rank, so it bypasses pawnMove.
                if (rank == (colour ? 6 : 1) && board[ahead + step] == Empty)
                    add(sq, ahead + step, SpecialNone, FlagsQuiet + 6);
            }
            for (int side = 0; side < 2; side++) {
                // A pawn on file a has no capture to the left, and a pawn on file h none to the
                // right.
                if (file == (side ? 7 : 0))
                    continue;
                const int to = ahead + (side ? 1 : -1);
                // En passant is taken only onto an empty square equal to the stored square; a zero
                // EnPassant never matches.
                if (isEnemy(to))
                    pawnMove(sq, to, FlagsCapture + 6);
                else if (board[to] == Empty && pos.EnPassant && to == pos.EnPassant)
                    add(sq, to, SpecialEnPassant, FlagsCapture + 6);
            }
            break;
        }
        default:
            FATAL_UNEXPECTED();
        }
    }

    // Castling: the flags are trusted only together with the king and the
    // rook at home, so that a careless setup cannot move a missing piece.
    const int sqKing = colour ? 60 : 4;
    const int opponent = pos.Player ^ 1;
    const uint8_t king = King | colour, rook = Rook | colour;
    // Castling is considered only with the king on its home square, 4 or 60.
    if (board[sqKing] != king)
        return;
    // The king side needs the rook three squares right, the two squares between empty, and the
    // king's square and the square it crosses not attacked. The landing square is left to Filter,
    // which tests the king's destination.
    if ((colour ? pos.BlackOO : pos.WhiteOO) && board[sqKing + 3] == rook &&
        board[sqKing + 1] == Empty && board[sqKing + 2] == Empty &&
        !pos.IsAttacked(sqKing, opponent) && !pos.IsAttacked(sqKing + 1, opponent))
        add(sqKing, sqKing + 2, SpecialKingSide, FlagsCastling);
    // The queen side needs the rook four squares left and three empty squares between. Only the
    // king's square and the one next to it are tested here; the landing square is left to Filter.
    if ((colour ? pos.BlackOOO : pos.WhiteOOO) && board[sqKing - 4] == rook &&
        board[sqKing - 1] == Empty && board[sqKing - 2] == Empty && board[sqKing - 3] == Empty &&
        !pos.IsAttacked(sqKing, opponent) && !pos.IsAttacked(sqKing - 1, opponent))
        add(sqKing, sqKing - 2, SpecialQueenSide, FlagsCastling);
}

// Plays each move on a copy of the position and checks whether the mover's king is attacked
// afterwards. When no king is found, nothing is removed.
void CMoveGenerator::Filter()
{
    const uint8_t king = pos.Player ? (King | BlackBit) : King;
    int sqKing = -1;
    for (int sq = 0; sq < 64; sq++)
        if (pos.Board[sq] == king) {
            sqKing = sq;
            break;
        }
    if (sqKing < 0)
        return;
    const int opponent = pos.Player ^ 1;
    CMoveNode** pp = &list.pFirst;
    while (CMoveNode* p = *pp) {
        CPosition next = pos;
        next.Play(p->mv);
        // When the king itself moves, its destination is the square that must not be attacked;
        // this also covers the castling landing square.
        const int sq = p->mv.From == sqKing ? p->mv.To : sqKing;
        if (next.IsAttacked(sq, opponent)) {
            *pp = p->pNext;
            p->pNext = list.pRemoved;
            list.pRemoved = p;
            list.count--;
        } else
            pp = &p->pNext;
    }
}

// Rivals are other legal moves of the same piece code from another square to the same destination.
// Rooks on a1 and h1 both reaching d1 differ by file, so the file is shown; rooks on a1 and a5
// both reaching a3 share a file, so the rank is shown instead.
void AnnotateMove(const CPosition& pos, const CMoveNode* pLegal, CMove& mv)
{
    mv.Flags &= static_cast<uint8_t>(~(FlagShowFile | FlagShowRank | FlagMate));

    // Which part of the origin tells this move from its rivals.
    int nRivals = 0, nSameFile = 0, nSameRank = 0;
    for (const CMoveNode* q = pLegal; q; q = q->pNext) {
        const CMove& other = q->mv;
        // Promotion moves share their origin, so the four variants of one pawn move never count as
        // rivals of each other.
        if (other.To != mv.To || other.From == mv.From ||
            pos.Board[other.From] != pos.Board[mv.From])
            continue;
        nRivals++;
        if ((other.From & 7) == (mv.From & 7)) nSameFile++;
        if ((other.From >> 3) == (mv.From >> 3)) nSameRank++;
    }
    if (nRivals) {
        if (!nSameFile)
            mv.Flags |= FlagShowFile;
        else if (!nSameRank)
            mv.Flags |= FlagShowRank;
        else
            mv.Flags |= FlagShowFile | FlagShowRank;
    }

    CPosition next = pos;
    next.Play(mv);
    // A checking move is mate when a separate generator on the new position finds no legal reply.
    if (next.IsInCheck()) {
        mv.Flags |= FlagCheck;
        CMoveGenerator reply(next);
        if (!reply.GenerateLegal())
            mv.Flags |= FlagMate;
    }
}

void CMoveGenerator::Annotate()
{
    // The whole legal list is passed as the rival set, and the moving move itself is excluded by
    // its origin.
    for (CMoveNode* p = list.pFirst; p; p = p->pNext)
        AnnotateMove(pos, list.pFirst, p->mv);
}

namespace {

// Byte order of the SAN texts, as unsigned characters.
int CompareText(const CMove& a, const CMove& b)
{
    char sza[MoveTextSize], szb[MoveTextSize];
    MoveToText(a, StyleSAN, sza);
    MoveToText(b, StyleSAN, szb);
    for (int i = 0;; i++) {
        const unsigned char ca = static_cast<unsigned char>(sza[i]);
        const unsigned char cb = static_cast<unsigned char>(szb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

// Stable merge sort of a linked list.
CMoveNode* MergeSort(CMoveNode* pList, int n)
{
    // On one node, clearing pNext cuts the list there; this is what separates the first half from
    // the second.
    if (n < 2) {
        if (pList) pList->pNext = nullptr;
        return pList;
    }
    // With n = 5, half is 2, so the second half starts at the third node.
    const int half = n / 2;
    CMoveNode* pSecond = pList;
    for (int i = 0; i < half; i++)
        pSecond = pSecond->pNext;
    CMoveNode* a = MergeSort(pList, half);        // cuts the first half at its end
    CMoveNode* b = MergeSort(pSecond, n - half);
    CMoveNode* pHead = nullptr;
    CMoveNode** ppTail = &pHead;
    while (a && b) {
        // b is taken only when it is strictly smaller, so equal texts keep their earlier order and
        // the sort stays stable.
        if (CompareText(b->mv, a->mv) < 0) {
            *ppTail = b;
            b = b->pNext;
        } else {
            *ppTail = a;
            a = a->pNext;
        }
        ppTail = &(*ppTail)->pNext;
    }
    *ppTail = a ? a : b;
    return pHead;
}

}  // namespace

void CMoveGenerator::Sort()
{
    // Relies on count matching the length of the current list, which Filter keeps true.
    list.pFirst = MergeSort(list.pFirst, list.count);
}

int CMoveGenerator::FindMove(CMove& mv)
{
    // Matching is by SameMove; on success the caller's move is replaced by the annotated one, with
    // its notation flags.
    for (CMoveNode* p = GenerateAnnotated(); p; p = p->pNext)
        if (p->mv.SameMove(mv)) {
            mv = p->mv;
            return 0;
        }
    return 1;
}

int CMoveGenerator::FindMoveByText(const char* szText, CMove& mv)
{
    // A null text finds nothing and returns 1.
    if (!szText)
        return 1;
    char sz[MoveTextSize];
    for (CMoveNode* p = GenerateAnnotated(); p; p = p->pNext) {
        MoveToText(p->mv, StyleSAN, sz);
        if (std::strcmp(sz, szText) == 0) {
            mv = p->mv;
            return 0;
        }
    }
    return 1;
}

int CMoveGenerator::GetResult()
{
    // Any legal move means the game goes on; with none, check decides between mate and stalemate.
    if (GenerateLegal())
        return NotTerminated;
    return pos.IsInCheck() ? Mate : Stalemate;
}
