#include "chesslib/book.h"

#include "chesslib/game.h"
#include "chesslib/position.h"

namespace {

constexpr int BlockSize = 256;
// Chains are kept short by doubling the table when it holds more than this
// many entries per bucket: a book built from a large collection has a
// million entries, far too many for 1024 chains.
constexpr long MaxLoad = 2;
constexpr int MaxBits = 24;

CPosition StartPosition()
{
    CPosition pos;
    pos.Reset();
    return pos;
}

// Walks are iterative: a path through the book is as long as the longest
// game it was built from, and games of thousands of moves exist.
struct CAddFrame {
    const CGameNode* pNode;     // next node of this level to add
    CPosition pos;              // the position of this level
};

struct CCreateFrame {
    CBookEntry* pEntry;
    CPosition pos;
    int i;                      // next move of the entry
    CGameNode* pParent;         // the node whose level is being written
    CGameNode* pPrev;           // last node written at this level
};

struct CPruneFrame {
    CBookEntry* pEntry;
    CPosition pos;
    int i;
};

}  // namespace

CBook::CBook(int bits) : Bits(bits < 0 ? 0 : bits > MaxBits ? MaxBits : bits)
{
    tpBucket.assign(std::size_t{1} << Bits, nullptr);
}

CBook::~CBook() = default;

CBookEntry* CBook::Find(uint32_t ul1, uint32_t ul2) const
{
    for (CBookEntry* p = tpBucket[ul1 & ((1u << Bits) - 1)]; p; p = p->pNext)
        if (p->HashLo == ul1 && p->HashHi == ul2)
            return p;
    return nullptr;
}

CBookEntry* CBook::Find(const CPosition& pos) const
{
    uint32_t ul1, ul2;
    pos.HashCode(ul1, ul2);
    return Find(ul1, ul2);
}

CBookEntry* CBook::NewEntry()
{
    if (tpBlocks.empty() || nBlockUsed == BlockSize) {
        tpBlocks.push_back(std::make_unique<CBookEntry[]>(BlockSize));
        nBlockUsed = 0;
    }
    return &tpBlocks.back()[nBlockUsed++];
}

CBookEntry* CBook::Create(const CPosition& pos)
{
    if (lEntries >= (MaxLoad << Bits) && Bits < MaxBits)
        Grow();
    CBookEntry* p = NewEntry();
    pos.HashCode(p->HashLo, p->HashHi);
    p->Marks = CBookEntry::MarkChange;
    CBookEntry*& pHead = tpBucket[p->HashLo & ((1u << Bits) - 1)];
    p->pNext = pHead;
    pHead = p;
    lEntries++;
    return p;
}

void CBook::Grow()
{
    std::vector<CBookEntry*> tpOld = std::move(tpBucket);
    Bits++;
    tpBucket.assign(std::size_t{1} << Bits, nullptr);
    uint32_t mask = (1u << Bits) - 1;
    for (CBookEntry* pChain : tpOld)
        while (pChain) {
            CBookEntry* p = pChain;
            pChain = p->pNext;
            p->pNext = tpBucket[p->HashLo & mask];
            tpBucket[p->HashLo & mask] = p;
        }
}

long CBook::CountGoodMoves() const
{
    long n = 0;
    for (CBookEntry* pChain : tpBucket)
        for (CBookEntry* p = pChain; p; p = p->pNext)
            n += p->CountGoodMoves();
    return n;
}

long CBook::MemoryUsed() const
{
    return 16L * (1L << Bits) + 132L * lEntries + 12;
}

void CBook::SetMarks(uint32_t marks)
{
    if (marks & CBookEntry::MarkChange)
        fAllChange = 1;
    for (CBookEntry* pChain : tpBucket)
        for (CBookEntry* p = pChain; p; p = p->pNext)
            p->Marks |= marks;
}

void CBook::ClearMarks(uint32_t marks)
{
    if (marks & CBookEntry::MarkChange)
        fAllChange = 0;
    for (CBookEntry* pChain : tpBucket)
        for (CBookEntry* p = pChain; p; p = p->pNext)
            p->Marks &= ~marks;
}

void CBook::Reset()
{
    tpBucket.assign(tpBucket.size(), nullptr);
    tpBlocks.clear();
    nBlockUsed = 0;
    lEntries = 0;
    fAllChange = 1;
}

long CBook::AddTree(const CGameCursor& cursor, int fChange)
{
    long lRefused = 0;
    if (!fChange)
        ClearMarks(CBookEntry::MarkChange);
    else if (!fAllChange)
        SetMarks(CBookEntry::MarkChange);
    // Depth first, each node before the level below it and that level before
    // the node's next sibling: the order a recursive walk would add them in.
    std::vector<CAddFrame> stack;
    stack.push_back({cursor.FirstOfLevel(), cursor.pos});
    while (!stack.empty()) {
        CAddFrame& frame = stack.back();
        const CGameNode* pNode = frame.pNode;
        if (!pNode) {
            stack.pop_back();
            continue;
        }
        frame.pNode = pNode->Next;
        CPosition next = frame.pos;
        // Lines where both sides went wrong teach nothing, but what follows
        // them may still be worth knowing.
        if (!(pNode->Annotation & AnnBadBad)) {
            CBookEntry* pEntry = Find(frame.pos);
            if (!pEntry)
                pEntry = Create(frame.pos);
            // A full entry takes no new move; the line that follows it would
            // be out of the book's reach, so it is left out too.
            if (pEntry->Moves >= CBookEntry::MaxMoves && pEntry->FindMove(pNode->Move) < 0) {
                lRefused++;
                continue;
            }
            pEntry->AddMove(pNode->Move, static_cast<uint8_t>(pNode->Annotation & 255));
        }
        next.Play(pNode->Move);
        stack.push_back({pNode->Child, next});     // frame is invalid from here
    }
    return lRefused;
}

int CBook::CreateTree(CGame& game, int fTranspositions)
{
    game.Reset();
    ClearMarks(CBookEntry::MarkVisited);
    // Expands an entry met at this position, or says no.
    auto fExpand = [fTranspositions](CBookEntry* pEntry, const CPosition& pos) {
        if (!pEntry)
            return false;
        if (pEntry->Marks & CBookEntry::MarkVisited) {
            if (!fTranspositions || pEntry->MoveNumber < pos.MoveNumber)
                return false;
        }
        pEntry->Marks |= CBookEntry::MarkVisited;
        pEntry->MoveNumber = pos.MoveNumber;
        return true;
    };
    std::vector<CCreateFrame> stack;
    CBookEntry* pStart = Find(game.Start);
    if (fExpand(pStart, game.Start))
        stack.push_back({pStart, game.Start, 0, nullptr, nullptr});
    uint32_t nNodes = 0;
    while (!stack.empty()) {
        CCreateFrame& frame = stack.back();
        if (frame.i >= frame.pEntry->Moves) {
            stack.pop_back();
            continue;
        }
        if (nNodes >= MaxTreeNodes)
            return 1;
        int i = frame.i++;
        CGameNode* pNode = game.NewNode();
        nNodes++;
        pNode->Move = frame.pEntry->tmv[i];
        pNode->Annotation = frame.pEntry->tNAG[i];
        pNode->Parent = frame.pParent;
        pNode->Prev = frame.pPrev;
        if (frame.pPrev)
            frame.pPrev->Next = pNode;
        else if (frame.pParent)
            frame.pParent->Child = pNode;
        else
            game.Root = pNode;
        frame.pPrev = pNode;
        CPosition next = frame.pos;
        next.Play(pNode->Move);
        CBookEntry* pEntry = Find(next);
        if (fExpand(pEntry, next))
            stack.push_back({pEntry, next, 0, pNode, nullptr});   // frame is invalid from here
    }
    return 0;
}

void CBook::MarkReachable()
{
    const uint32_t both = CBookEntry::MarkWhite | CBookEntry::MarkBlack;
    ClearMarks(both);
    // An entry passes on whatever marks reach it; a bad move drops the
    // mover's mark from what follows it. The result does not depend on the
    // order of the walk, so a plain stack will do.
    struct CItem {
        CPosition pos;
        uint32_t marks;
    };
    std::vector<CItem> stack;
    stack.push_back({StartPosition(), both});
    while (!stack.empty()) {
        CItem item = stack.back();
        stack.pop_back();
        CBookEntry* pEntry = Find(item.pos);
        if (!pEntry || (pEntry->Marks & item.marks) == item.marks)
            continue;
        pEntry->Marks |= item.marks;
        uint32_t markMover = item.pos.Player == 0 ? CBookEntry::MarkWhite : CBookEntry::MarkBlack;
        for (int i = pEntry->Moves - 1; i >= 0; i--) {
            CItem child{item.pos, item.marks};
            child.pos.Play(pEntry->tmv[i]);
            if (pEntry->tNAG[i] != 0)
                child.marks &= ~markMover;
            stack.push_back(child);
        }
    }
}

void CBook::PruneUnreachable()
{
    ClearMarks(CBookEntry::MarkVisited);
    CPosition start = StartPosition();
    CBookEntry* pStart = Find(start);
    if (!pStart)
        return;
    // The decisions depend on entries already pruned, so the walk keeps the
    // depth-first order of the moves exactly.
    std::vector<CPruneFrame> stack;
    pStart->Marks |= CBookEntry::MarkVisited;
    stack.push_back({pStart, start, 0});
    while (!stack.empty()) {
        CPruneFrame& frame = stack.back();
        CBookEntry* pEntry = frame.pEntry;
        if (frame.i >= pEntry->Moves) {
            stack.pop_back();
            continue;
        }
        int i = frame.i;
        CPosition next = frame.pos;
        next.Play(pEntry->tmv[i]);
        CBookEntry* pChild = Find(next);
        if (pChild && pChild->Moves > 0) {
            if (pChild->Marks & (CBookEntry::MarkWhite | CBookEntry::MarkBlack)) {
                frame.i++;
                if (!(pChild->Marks & CBookEntry::MarkVisited)) {
                    pChild->Marks |= CBookEntry::MarkVisited;
                    stack.push_back({pChild, next, 0});   // frame is invalid from here
                }
            } else {
                pEntry->RemoveMove(i);
            }
        } else if (pEntry->tNAG[i] != 0) {
            pEntry->RemoveMove(i);
        } else {
            frame.i++;
        }
    }
}
