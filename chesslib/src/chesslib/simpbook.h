// The simplified book: a compact, read-only form of a CBook holding one
// 8-byte record per good move reachable from the starting position. A
// position's moves are found by generating its moves and looking each one up
// by binary search, so the book never stores positions or move lists.
#pragma once

#include <cstdint>
#include <memory>

#include "chesslib/bkentry.h"

class CBook;
class CPosition;

class CSimpleBook {
public:
    // Record: the position's key word 1, and key word 2 XOR the move with
    // its Flags byte cleared. Sorted by word 0, then word 1, unsigned.
    struct CRecord {
        uint32_t ul1;
        uint32_t ul2;
    };

    CSimpleBook() = default;
    CSimpleBook(const CSimpleBook&) = delete;
    CSimpleBook& operator=(const CSimpleBook&) = delete;

    // Replaces the contents with the good moves of the book reachable from
    // the starting position. Every good move of the book must be reachable
    // (prune with CBook::Reachable first); otherwise it is fatal.
    void Build(CBook& book);
    // The book moves of the position, in the order of the pseudo-legal move
    // list, all with annotation byte 0 (result.Moves is 0 when there are none).
    void Lookup(const CPosition& pos, CBookEntry& result) const;
    void Clear();
    long Bytes() const { return lSize * static_cast<long>(sizeof(CRecord)); }

    int32_t                    lSize = 0;    // records
    std::unique_ptr<CRecord[]> tRecords;
    int32_t                    lIndex = 0;   // records filled
};
