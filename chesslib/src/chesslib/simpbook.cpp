/*
 * Packs the good moves of a CBook into a sorted array of 8-byte keys and answers queries by binary
 * search. Build walks the book depth-first from the starting position. It uses the book's visited
 * mark so each entry is expanded only once, and stores one record per move whose annotation byte
 * is 0. Lookup rebuilds the same key for each pseudo-legal move of the queried position and keeps
 * the moves it finds. Both sides must compute MoveWord and RecordLess identically, or no lookup
 * would match.
 */
#include "chesslib/simpbook.h"

#include <algorithm>
#include <vector>

#include "chesslib/book.h"
#include "chesslib/movegen.h"
#include "chesslib/position.h"
#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "chesslib/simpbook";

// The notation flags are not part of a move's identity.
uint32_t MoveWord(const CMove& mv)
{
    // AsLong copies the struct's memory, so on a little-endian machine the top byte is Flags.
    // Masking it off lets a move match whatever its check or capture notation.
    return mv.AsLong() & 0x00FFFFFFu;
}

bool RecordLess(const CSimpleBook::CRecord& a, const CSimpleBook::CRecord& b)
{
    // Unsigned ordering, first by ul1, then by ul2. std::sort and std::binary_search must use this
    // same order.
    return a.ul1 != b.ul1 ? a.ul1 < b.ul1 : a.ul2 < b.ul2;
}

}  // namespace

void CSimpleBook::Clear()
{
    tRecords.reset();
    lSize = 0;
    lIndex = 0;
}

void CSimpleBook::Build(CBook& book)
{
    Clear();
    // The array is sized by the book's count of good moves. With 0 moves nothing is allocated, and
    // Lookup returns early.
    lSize = static_cast<int32_t>(book.CountGoodMoves());
    if (lSize > 0)
        tRecords = std::make_unique<CRecord[]>(static_cast<std::size_t>(lSize));
    lIndex = 0;

    // Clears the marks left by any earlier walk, so every entry can be visited again. The mark
    // stops transpositions from adding the same records twice.
    book.ClearMarks(CBookEntry::MarkVisited);
    std::vector<CPosition> stack(1);
    stack[0].Reset();
    while (!stack.empty()) {
        CPosition pos = stack.back();
        stack.pop_back();
        CBookEntry* pEntry = book.Find(pos);
        if (!pEntry || (pEntry->Marks & CBookEntry::MarkVisited))
            continue;
        pEntry->Marks |= CBookEntry::MarkVisited;
        // Moves are pushed from last to first, so the book's first move is popped and explored
        // first.
        for (int i = pEntry->Moves - 1; i >= 0; i--) {
            CPosition next = pos;
            next.Play(pEntry->tmv[i]);
            // Only moves with annotation byte 0 are recorded, yet the positions after every move
            // are still explored.
            if (pEntry->tNAG[i] == 0) {
                // Finding more good moves than CountGoodMoves reported would overrun the array.
                FATAL_IF(lIndex >= lSize);
                tRecords[lIndex].ul1 = pEntry->HashLo;
                // Example: a position with keys (A, B) and a move word M gives the record (A, B ^
                // M). Lookup rebuilds exactly this from the position's HashCode.
                tRecords[lIndex].ul2 = pEntry->HashHi ^ MoveWord(pEntry->tmv[i]);
                lIndex++;
            }
            stack.push_back(next);
        }
    }
    std::sort(tRecords.get(), tRecords.get() + lIndex, RecordLess);
    FATAL_IF(lIndex != lSize);
}

void CSimpleBook::Lookup(const CPosition& pos, CBookEntry& result) const
{
    // Set before the early return, so an empty book yields an empty result.
    result.Moves = 0;
    if (lSize == 0)
        return;
    uint32_t ul1, ul2;
    pos.HashCode(ul1, ul2);
    CMoveGenerator gen(pos);
    const CRecord* pBegin = tRecords.get();
    const CRecord* pEnd = pBegin + lSize;
    for (CMoveNode* p = gen.GeneratePseudoLegal(); p; p = p->pNext) {
        // The same key as in Build, built from the position's HashCode and the candidate move.
        CRecord key{ul1, ul2 ^ MoveWord(p->mv)};
        if (std::binary_search(pBegin, pEnd, key, RecordLess)) {
            // One entry's worth at most; more could only come from two
            // positions sharing a key, and such a book is no worse for it.
            if (result.Moves == CBookEntry::MaxMoves)
                break;
            // Lookup gives back moves only, so every annotation byte is 0.
            result.AppendMove(p->mv, 0);
        }
    }
}
