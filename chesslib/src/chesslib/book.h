// The opening book: a hash table from position keys to book entries. Books
// are built from game trees, turned back into game trees, pruned to what is
// reachable from the starting position and compressed into a CSimpleBook.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chesslib/bkentry.h"

class CGame;
class CGameCursor;
class CPosition;

class CBook {
public:
    explicit CBook(int bits = 10);     // 2^bits buckets
    CBook(const CBook&) = delete;
    CBook& operator=(const CBook&) = delete;
    ~CBook();

    // Looking up
    CBookEntry* Find(const CPosition& pos) const;
    CBookEntry* Find(uint32_t ul1, uint32_t ul2) const;
    // A new empty entry for the key (the caller knows there is none yet).
    CBookEntry* Create(const CPosition& pos);
    long        GetEntries() const { return lEntries; }
    long        CountGoodMoves() const;
    // Fixed figure: 16 bytes per bucket, 132 per entry and 12.
    long        MemoryUsed() const;

    // Game trees
    // Adds the cursor's level and everything below it. fChange 1: every
    // entry may take new NAGs; 0: existing entries only receive moves they
    // do not know yet, marked "?". A move that would overflow a full entry is
    // left out with the line that follows it; returns how many were.
    long AddTree(const CGameCursor& cursor, int fChange);
    // Resets the game and writes the book into it from the starting
    // position. Without transpositions a position is expanded once; with
    // them again wherever it is met at a move number not above the last.
    // Returns 1 when the tree was cut at MaxTreeNodes (a book full of
    // transpositions can unfold into far more lines than memory holds).
    static constexpr uint32_t MaxTreeNodes = 6000000;
    int  CreateTree(CGame& game, int fTranspositions);

    // Reachability: mark what the starting position reaches while one side
    // plays only good moves, then remove the moves leading elsewhere.
    void MarkReachable();
    void PruneUnreachable();
    void Reachable() { MarkReachable(); PruneUnreachable(); }

    template <class F>
    void ForEachEntry(F f);
    void SetMarks(uint32_t marks);     // on every entry
    void ClearMarks(uint32_t marks);
    // Frees every entry; the table keeps its size.
    void Reset();

    int  Bits;
    long lEntries = 0;

private:
    void Grow();
    CBookEntry* NewEntry();

    // 1 while every entry is known to carry MarkChange (new entries are
    // created with it): adding game after game then costs no pass over the
    // whole table each time.
    int fAllChange = 1;
    std::vector<CBookEntry*> tpBucket;
    // Entries come from blocks released only by Reset.
    std::vector<std::unique_ptr<CBookEntry[]>> tpBlocks;
    int nBlockUsed = 0;
};

template <class F>
void CBook::ForEachEntry(F f)
{
    for (CBookEntry* pChain : tpBucket)
        for (CBookEntry* p = pChain; p; p = p->pNext)
            f(*p);
}
