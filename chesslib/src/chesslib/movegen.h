// The chess library's move generator: pseudo-legal moves, the legal moves
// filtered from them, annotated for notation, sorted by their text, and the
// game result. The searching engine has its own generator; this one serves
// notation, games, PGN, books and the protocols.
#pragma once

#include <memory>
#include <vector>

#include "chesslib/position.h"

// One move of a list. Lists are singly linked; iterate with
//     for (CMoveNode* p = gen.First(); p; p = p->pNext) ... p->mv ...
struct CMoveNode {
    CMove      mv;
    CMoveNode* pNext;
};

// The nodes of one generator: the current list, the nodes the legal filter
// removed, and a free list refilled in blocks of 20. The first blocks live
// inside the object, so most positions generate without touching the heap.
class CMoveList {
public:
    static constexpr int BlockSize = 20;
    static constexpr int InlineBlocks = 4;

    CMoveList();
    CMoveList(const CMoveList&) = delete;
    CMoveList& operator=(const CMoveList&) = delete;

    void Add(const CMove& mv);       // at the head of the current list
    void Clear();                    // every node back to the free list
    long MemoryBlocks() const { return InlineBlocks + static_cast<long>(heapBlocks.size()); }

    CMoveNode* pFirst;               // current list
    CMoveNode* pRemoved;             // removed by the legal filter
    int        count;                // nodes in the current list

private:
    void Refill();

    CMoveNode* pFree;
    int        nInlineUsed;          // inline blocks already on the free list
    CMoveNode  tInline[InlineBlocks * BlockSize];
    std::vector<std::unique_ptr<CMoveNode[]>> heapBlocks;
};

class CMoveGenerator {
public:
    // Results of GetResult
    enum { Mate = 0, Stalemate = 1, NotTerminated = 4 };

    CMoveGenerator();                               // the starting position
    explicit CMoveGenerator(const CPosition& pos);
    CMoveGenerator(const CMoveGenerator&) = delete;
    CMoveGenerator& operator=(const CMoveGenerator&) = delete;

    // Empties the list and clears the flags (the nodes are kept for reuse).
    void Reset();
    // Same, on another position: a caller that walks many positions keeps
    // one generator and avoids rebuilding its node pool.
    void Reset(const CPosition& pos);

    // Each returns the first node of the current list (nullptr when empty).
    CMoveNode* GeneratePseudoLegal();   // once; later calls return the same list
    CMoveNode* GenerateLegal();         // pseudo-legal, then filtered once
    CMoveNode* GenerateAnnotated();     // legal, with the notation flags
    CMoveNode* GenerateSorted();        // annotated, sorted by SAN bytes

    // The legal move with the From, To and Special of mv: 0 and mv set to
    // the annotated move, or 1 when there is none.
    int FindMove(CMove& mv);
    // The annotated legal move whose SAN text equals szText: 0 or 1.
    int FindMoveByText(const char* szText, CMove& mv);
    // Mate, Stalemate or NotTerminated.
    int GetResult();

    // The current list as it stands (no generation).
    CMoveNode* First() const { return list.pFirst; }
    int        Count() const { return list.count; }
    const CPosition& GetPosition() const { return pos; }

private:
    void Pseudo();
    void Filter();
    void Annotate();
    void Sort();

    CPosition pos;
    int       fGenerated;
    int       fLegal;
    int       fAnnotated;
    int       fSorted;
    CMoveList list;
};

// Fills the notation flags of mv (origin file or rank where a rival could
// reach the same square, check, mate) against the legal list of pos; mv
// must be one of those legal moves.
void AnnotateMove(const CPosition& pos, const CMoveNode* pLegal, CMove& mv);
