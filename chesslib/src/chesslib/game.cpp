/*
 * Keeps a game as a move tree and edits it. Child points to the first reply, Next and Prev to
 * alternatives at the same level, and Parent to the move before. Nodes come from blocks that CGame
 * owns, and unused ones wait on a free list threaded through Child. CGameCursor holds a position,
 * the last node played and a selection among that node's replies, and keeps the three in step
 * while it walks, inserts, merges, cuts and reorders.
 */
#include "chesslib/game.h"

#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"

// Trees read from files can be thousands of plies deep and nest variations
// thousands of levels deep, so every walk here is iterative: nodes know their
// parent, and the walks climb back through it instead of using the stack.

namespace {

// Preorder over a node, its following siblings and everything below them.
// f(node, depth) with depth 0 for the starting level.
template <class Node, class F>
void WalkLevel(Node* pFirst, F f)
{
    // Example: A with child B and next sibling C gives A at 0 and B at 1. B has no child or
    // sibling, so the walk climbs to A, steps to C at 0, then climbs to pStop and ends.
    if (!pFirst)
        return;
    Node* pStop = pFirst->Parent;
    Node* p = pFirst;
    int depth = 0;
    for (;;) {
        f(p, depth);
        if (p->Child) {
            p = p->Child;
            depth++;
            continue;
        }
        for (;;) {
            if (p->Next) {
                p = p->Next;
                break;
            }
            p = p->Parent;
            depth--;
            if (p == pStop || depth < 0)
                return;
        }
    }
}

// First node of the postorder of the binary tree (Child left, Next right).
CGameNode* Descend(CGameNode* p)
{
    for (;;) {
        if (p->Child)
            p = p->Child;
        else if (p->Next)
            p = p->Next;
        else
            return p;
    }
}

// Postorder over a node, its following siblings and all below: every node
// comes after its Child and Next chains. f may free the node it is given.
template <class F>
void PostOrder(CGameNode* pFirst, F f)
{
    if (!pFirst)
        return;
    CGameNode* p = Descend(pFirst);
    for (;;) {
        // The step after p is found before f runs, since f may free p. A node with a Prev is that
        // Prev's Next, so the Prev follows it. A first child is followed by its parent's Next
        // subtree, or by the parent itself. pFirst comes last.
        CGameNode* pNextStep = nullptr;
        if (p != pFirst) {
            if (p->Prev) {
                pNextStep = p->Prev;
            } else {
                CGameNode* pUp = p->Parent;
                pNextStep = pUp->Next ? Descend(pUp->Next) : pUp;
            }
        }
        f(p);
        if (!pNextStep)
            return;
        p = pNextStep;
    }
}

char* CopyText(const char* sz, long length)
{
    // sz needs no terminator of its own; the copy gets one and is released with delete[] by Clear,
    // FreeSubtree or SetComment.
    char* p = new char[length + 1];
    std::memcpy(p, sz, length);
    p[length] = 0;
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// CGame

CGame::CGame() : Root(nullptr), pBlocks(nullptr), pFree(nullptr), nBlocks(0)
{
    Start.Reset();
}

CGame::CGame(const CGame& other) : CGame()
{
    Copy(other);
}

CGame& CGame::operator=(const CGame& other)
{
    Copy(other);
    return *this;
}

CGame::~CGame()
{
    Clear();
}

void CGame::Clear()
{
    // Comments are the only heap memory inside the blocks.
    for (CBlock* pBlock = pBlocks; pBlock; pBlock = pBlock->pNext)
        for (CGameNode& node : pBlock->tNode) {
            // Free nodes hold nullptr here, so sweeping whole blocks frees each comment once.
            delete[] node.Comment;
            node.Comment = nullptr;
        }
    while (pBlocks) {
        CBlock* pNext = pBlocks->pNext;
        delete pBlocks;
        pBlocks = pNext;
    }
    // Every node went with its block, so the free list and Root must not keep pointing into them;
    // Roster and Start stay.
    nBlocks = 0;
    pFree = nullptr;
    Root = nullptr;
}

void CGame::Reset()
{
    Clear();
    Roster.Reset();
    Start.Reset();
}

void CGame::SetStart(const CPosition& pos)
{
    Clear();
    Start = pos;
}

void CGame::Copy(const CGame& other)
{
    if (&other == this)
        return;
    Clear();
    Roster = other.Roster;
    Start = other.Start;
    Root = CopyTree(other.Root, 1);
}

long CGame::MemoryUsed() const
{
    // Counts whole blocks, used or free, but not comment text.
    return GameBytes + BlockBytes * nBlocks;
}

CGameNode* CGame::NewNode()
{
    // A fresh block is pushed onto the block list, and threading its nodes from the last index
    // down leaves tNode[0] at the head of the free list.
    if (!pFree) {
        CBlock* pBlock = new CBlock;
        pBlock->pNext = pBlocks;
        pBlocks = pBlock;
        nBlocks++;
        for (int k = BlockNodes - 1; k >= 0; k--) {
            pBlock->tNode[k].Comment = nullptr;
            pBlock->tNode[k].Child = pFree;
            pFree = &pBlock->tNode[k];
        }
    }
    // A node freed by FreeSubtree still holds its move, annotation and count, so every field is
    // reset.
    CGameNode* p = pFree;
    pFree = p->Child;
    p->Move = CMove{0, 0, 0, 0};
    p->Annotation = 0;
    p->Comment = nullptr;
    p->Next = p->Prev = p->Child = p->Parent = nullptr;
    p->Count = 0;
    return p;
}

void CGame::FreeSubtree(CGameNode* pNode)
{
    // Frees pNode, its following siblings and everything below them, so the caller unlinks them
    // first. PostOrder has already read each node's Child and Next before Child is reused for the
    // free list.
    PostOrder(pNode, [this](CGameNode* p) {
        delete[] p->Comment;
        p->Comment = nullptr;
        p->Next = p->Prev = p->Parent = nullptr;
        p->Child = pFree;
        pFree = p;
    });
}

CGameNode* CGame::CopyTree(const CGameNode* pSource, int fSiblings)
{
    if (!pSource)
        return nullptr;
    auto Clone = [this](const CGameNode* s) {
        CGameNode* d = NewNode();
        d->Move = s->Move;
        d->Annotation = s->Annotation;
        d->Count = s->Count;
        if (s->Comment)
            d->Comment = CopyText(s->Comment, static_cast<long>(std::strlen(s->Comment)));
        return d;
    };
    // d always mirrors s. With fSiblings 0, the Next of a node on the starting level (Parent ==
    // pTopParent) is not followed, so only pSource and its subtree are copied. The top-level
    // copies keep a nullptr Parent for the caller to set.
    const CGameNode* pTopParent = pSource->Parent;
    CGameNode* pResult = Clone(pSource);
    const CGameNode* s = pSource;
    CGameNode* d = pResult;
    for (;;) {
        if (s->Child) {
            CGameNode* c = Clone(s->Child);
            d->Child = c;
            c->Parent = d;
            s = s->Child;
            d = c;
            continue;
        }
        for (;;) {
            int fTop = s->Parent == pTopParent;
            if (s->Next && (!fTop || fSiblings)) {
                CGameNode* n = Clone(s->Next);
                d->Next = n;
                n->Prev = d;
                n->Parent = d->Parent;
                s = s->Next;
                d = n;
                break;
            }
            if (fTop)
                return pResult;
            s = s->Parent;
            d = d->Parent;
        }
    }
}

void CGame::SetComment(CGameNode* pNode, const char* sz)
{
    delete[] pNode->Comment;
    pNode->Comment = nullptr;
    if (sz && *sz)
        pNode->Comment = CopyText(sz, static_cast<long>(std::strlen(sz)));
}

void CGame::SetComment(CGameNode* pNode, const char* sz, long length)
{
    delete[] pNode->Comment;
    // Takes exactly length bytes, and zero or less removes the comment.
    pNode->Comment = length > 0 ? CopyText(sz, length) : nullptr;
}

void CGame::AppendComment(CGameNode* pNode, const char* sz, long length)
{
    if (!pNode->Comment) {
        pNode->Comment = CopyText(sz, length);
        return;
    }
    // A second comment on the same move joins the first: the tree has one
    // comment per node, and neither text may be lost.
    long old = static_cast<long>(std::strlen(pNode->Comment));
    // Example: "good" and "move" need 4 + 1 + 4 + 1 = 10 bytes and give "good move".
    char* p = new char[old + 1 + length + 1];
    std::memcpy(p, pNode->Comment, old);
    p[old] = ' ';
    std::memcpy(p + old + 1, sz, length);
    p[old + 1 + length] = 0;
    delete[] pNode->Comment;
    pNode->Comment = p;
}

uint32_t CGame::CountNodes(CGameNode* pFirst)
{
    if (!pFirst)
        return 0;
    // Postorder fills Child and Next counts before the node itself, so Count covers the node plus
    // everything below and after it. Example: A with child B and next C gives B 1, C 1, A 3.
    PostOrder(pFirst, [](CGameNode* p) {
        p->Count = 1 + (p->Child ? p->Child->Count : 0) + (p->Next ? p->Next->Count : 0);
    });
    return pFirst->Count;
}

uint32_t CGame::CountFlag(const CGameNode* pFirst, uint32_t bit)
{
    uint32_t n = 0;
    WalkLevel(pFirst, [&](const CGameNode* p, int) {
        if (p->Annotation & bit) n++;
    });
    return n;
}

// ---------------------------------------------------------------------------
// CGameCursor

CGameCursor::CGameCursor(CGame* pGameIn) : pGame(pGameIn), pLast(nullptr), pSelected(nullptr)
{
    ToRoot();
}

void CGameCursor::ToRoot()
{
    // The cursor's rule: pos is Start with the moves from the root to pLast played, and pSelected
    // is one of pLast's replies (the root level when pLast is nullptr) or nullptr.
    pos = pGame->Start;
    pLast = nullptr;
    pSelected = pGame->Root;
}

void CGameCursor::Forward()
{
    if (!pSelected)
        return;
    pos.Play(pSelected->Move);
    pLast = pSelected;
    pSelected = pSelected->Child;
}

void CGameCursor::Back()
{
    if (!pLast)
        return;
    // Mark the way from the last node up to the first level: the marked
    // sibling is the only one so marked among those before it.
    for (CGameNode* p = pLast; p; p = p->Parent) {
        p->Annotation |= AnnPathMark;
        for (CGameNode* q = p->Prev; q; q = q->Prev)
            q->Annotation &= ~(AnnPathMark | AnnPathScratch);
    }
    // Replay from Start along the marks. On each level the first marked node from the head is on
    // the path, and stopping at pTarget leaves pLast at its parent. Example: after e4 c5, e4 is
    // replayed and c5 is selected.
    CGameNode* pTarget = pLast;
    pos = pGame->Start;
    pLast = nullptr;
    CGameNode* p = pGame->Root;
    for (;;) {
        while (p && !(p->Annotation & AnnPathMark))
            p = p->Next;
        if (!p || p == pTarget)
            break;
        pos.Play(p->Move);
        pLast = p;
        p = p->Child;
    }
    pSelected = pTarget;
}

void CGameCursor::NextVariation()
{
    if (pSelected && pSelected->Next)
        pSelected = pSelected->Next;
}

void CGameCursor::PreviousVariation()
{
    if (pSelected && pSelected->Prev)
        pSelected = pSelected->Prev;
}

void CGameCursor::FirstVariation()
{
    if (!pSelected)
        return;
    while (pSelected->Prev)
        pSelected = pSelected->Prev;
}

void CGameCursor::LastVariation()
{
    if (!pSelected)
        return;
    while (pSelected->Next)
        pSelected = pSelected->Next;
}

CGameNode* CGameCursor::FirstOfLevel() const
{
    if (pSelected) {
        CGameNode* p = pSelected;
        while (p->Prev)
            p = p->Prev;
        return p;
    }
    return pLast ? pLast->Child : pGame->Root;
}

void CGameCursor::AddNode(CGameNode* pChain)
{
    if (!pChain)
        return;
    // pChain may be several nodes linked by Next; each gets pLast as its parent.
    CGameNode* pTail = pChain;
    for (CGameNode* p = pChain; p; p = p->Next) {
        p->Parent = pLast;
        pTail = p;
    }
    // Example: on a, b with b selected, inserting x, y gives a, b, x, y and selects x. With no
    // selection it gives x, y, a, b.
    if (pSelected) {
        pTail->Next = pSelected->Next;
        if (pSelected->Next)
            pSelected->Next->Prev = pTail;
        pSelected->Next = pChain;
        pChain->Prev = pSelected;
    } else {
        // A reference, so the assignment below updates pLast->Child or Root.
        CGameNode*& pHead = pLast ? pLast->Child : pGame->Root;
        pTail->Next = pHead;
        if (pHead)
            pHead->Prev = pTail;
        pChain->Prev = nullptr;
        pHead = pChain;
    }
    pSelected = pChain;
}

CGameNode* CGameCursor::AddMove(const CMove& mv)
{
    // The new node is selected but not played.
    CGameNode* p = pGame->NewNode();
    p->Move = mv;
    AddNode(p);
    return p;
}

void CGameCursor::AddTree(const CGame& source)
{
    AddNode(pGame->CopyTree(source.Root, 1));
}

void CGameCursor::Merge(const CGame& source)
{
    if (&source == pGame) {
        // Merging a tree into itself while walking it could feed on its own
        // copies; merge a snapshot instead.
        CGame snapshot(source);
        Merge(snapshot);
        return;
    }
    // Positions play no part in matching, so the walk moves the cursor's
    // nodes only and leaves the position as it found it.
    struct CFrame {
        const CGameNode* pSource;
        CGameNode*       pLast;
        CGameNode*       pMatch;
    };
    // A frame keeps the matched source node, the pLast before descending and the match, so the
    // walk resumes after the match on its level.
    std::vector<CFrame> stack;
    const CGameNode* s = source.Root;
    for (;;) {
        if (s) {
            // Matching searches the whole level from its first node, comparing moves with SameMove
            // only.
            CGameNode* d = FirstOfLevel();
            while (d && !d->Move.SameMove(s->Move))
                d = d->Next;
            if (d) {
                stack.push_back({s, pLast, d});
                pLast = d;
                pSelected = d->Child;
                s = s->Child;
                continue;
            }
            // No match: copy this node and its subtree without its siblings. AddNode selects the
            // copy, so later copies follow it in source order.
            AddNode(pGame->CopyTree(s, 0));
            s = s->Next;
            continue;
        }
        if (stack.empty())
            return;
        CFrame frame = stack.back();
        stack.pop_back();
        pLast = frame.pLast;
        pSelected = frame.pMatch;
        s = frame.pSource->Next;
    }
}

// Removes the selected node together with the siblings after it and everything below them.
void CGameCursor::Cut()
{
    if (!pSelected)
        return;
    CGameNode* p = pSelected;
    if (!p->Prev) {
        // First node of the root level: the whole tree goes, but Roster and Start stay.
        if (!pLast) {
            pGame->Clear();
            ToRoot();
            return;
        }
        pLast->Child = nullptr;
        pGame->FreeSubtree(p);
        pSelected = nullptr;
        return;
    }
    // Example: on a, b, c with b selected, only a is left and it is selected.
    pSelected = p->Prev;
    p->Prev->Next = nullptr;
    p->Prev = nullptr;
    pGame->FreeSubtree(p);
}

namespace {

// Exchanges a node with its next sibling b.
void SwapWithNext(CGame* pGame, CGameNode* a)
{
    // a and b share a Parent, so only sibling links change, but the level's head must follow b
    // when b becomes first.
    CGameNode* b = a->Next;
    if (!b)
        return;
    b->Prev = a->Prev;
    a->Next = b->Next;
    if (b->Next)
        b->Next->Prev = a;
    b->Next = a;
    a->Prev = b;
    if (b->Prev)
        b->Prev->Next = b;
    else if (b->Parent)
        b->Parent->Child = b;
    else
        pGame->Root = b;
}

}  // namespace

void CGameCursor::SwapUp()
{
    // The selected node moves one place earlier and stays selected.
    if (pSelected && pSelected->Prev)
        SwapWithNext(pGame, pSelected->Prev);
}

void CGameCursor::SwapDown()
{
    if (pSelected && pSelected->Next)
        SwapWithNext(pGame, pSelected);
}

// ---------------------------------------------------------------------------
// Tree tools

namespace {

int GenerateLevel(CGameCursor& cursor, int depth, uint32_t& nodes, uint32_t maxNodes)
{
    // Each annotated legal move is added after the previous one, played, expanded to depth - 1 and
    // taken back. nodes counts over the whole call, and 1 means maxNodes was reached, leaving the
    // cursor where that happened.
    CMoveGenerator gen(cursor.pos);
    for (CMoveNode* p = gen.GenerateAnnotated(); p; p = p->pNext) {
        if (nodes >= maxNodes)
            return 1;
        cursor.AddMove(p->mv);
        nodes++;
        // Going back by replay would give this same state.
        CGameCursor saved = cursor;
        cursor.Forward();
        if (depth > 1 && GenerateLevel(cursor, depth - 1, nodes, maxNodes))
            return 1;
        cursor = saved;
    }
    return 0;
}

}  // namespace

int GenerateTree(CGameCursor& cursor, int depth, uint32_t maxNodes)
{
    uint32_t nodes = 0;
    // The copy keeps the caller's pos and pLast untouched; on success only the selection, the last
    // move added at this level, is taken.
    CGameCursor work = cursor;
    int result = GenerateLevel(work, depth, nodes, maxNodes);
    if (result == 0) {
        cursor.pSelected = work.pSelected;
        return 0;
    }
    // Generation stopped deep in the tree: select, at the cursor's own level,
    // the move whose line was being expanded, so that the selection, the
    // position and the last move played stay one consistent state.
    CGameNode* p = work.pSelected ? work.pSelected : work.pLast;
    while (p && p->Parent != cursor.pLast)
        p = p->Parent;
    // No ancestor at the cursor's level, as when nothing was selected and the limit came before
    // the first move: select the level's first node.
    if (!p) {
        cursor.pSelected = nullptr;
        p = cursor.FirstOfLevel();
    }
    cursor.pSelected = p;
    return result;
}

void NAGTree(CGameCursor& cursor, uint32_t nag, int parity)
{
    WalkLevel(cursor.pSelected, [&](CGameNode* p, int depth) {
        // parity 0 or 1 keeps only even or odd depths below the selection, and any other value
        // marks every node. The whole annotation is replaced, so flag bits are cleared too.
        if ((parity != 0 && parity != 1) || (depth & 1) == parity)
            p->Annotation = nag & 255;
    });
}

void MarkBadBad(CGameCursor& cursor)
{
    // d of each level's parent, indexed by depth; b alternates 1, 2 by depth.
    std::vector<uint8_t> tdParent(1, 0);
    // d records which parities have had a NAG along the path. With 3 both have, and a leaf is also
    // marked when its own parity has one. Example: a NAG only at depth 0 keeps d at 1, marking a
    // leaf at depth 2 but not one at 1.
    WalkLevel(cursor.pSelected, [&](CGameNode* p, int depth) {
        uint32_t a = tdParent[depth];
        uint32_t b = (depth & 1) ? 2 : 1;
        uint32_t d = (p->Annotation & AnnNAGMask) ? (a | b) : a;
        if (d == 3)
            p->Annotation |= AnnBadBad;
        if (!p->Child) {
            if (b & d)
                p->Annotation |= AnnBadBad;
        } else {
            // Preorder writes a node's d before its children read it; a later sibling overwrites
            // the slot for its own children.
            if (tdParent.size() < static_cast<size_t>(depth) + 2)
                tdParent.resize(depth + 2);
            tdParent[depth + 1] = static_cast<uint8_t>(d);
        }
    });
}

namespace {

constexpr int ViewMaxDepth = 1000;
const char tcFlagLetter[] = {'!', '?', '+', '-', '~', 'H', '#'};

struct CTreeView {
    std::ostream&  out;
    int            fStat;
    CMoveGenerator gen;
    char           tcPrefix[ViewMaxDepth];

    CTreeView(std::ostream& o, int f) : out(o), fStat(f), tcPrefix{} {}

    void Cell(const CPosition& pos, const CGameNode* p, int fFirst)
    {
        std::string cell;
        for (int k = 0; k < 7; k++)
            if (p->Annotation & (1u << (9 + k)))
                cell += tcFlagLetter[k];
        char sz[MoveTextSize];
        MoveTextInPosition(gen, pos, p->Move, sz);
        cell += sz;
        uint32_t nag = p->Annotation & AnnNAGMask;
        if (nag >= 1 && nag <= 6)
            cell += NAGSymbol(nag);
        // Cells are eight columns wide and right-aligned, and the first of a level is padded with
        // '_', so "e4" prints as "______e4".
        out << std::setfill(fFirst ? '_' : ' ') << std::setw(8) << cell << std::setfill(' ');
    }

    void Level(const CPosition& pos, CGameNode* pFirst, int depth, int budget)
    {
        if (!pFirst)
            return;
        // Out of budget: stop, or with fStat print the node count and each flag's count for what
        // remains.
        if (budget == 0) {
            if (fStat) {
                out << " (" << CGame::CountNodes(pFirst);
                for (int k = 0; k < 7; k++)
                    out << "," << tcFlagLetter[k] << "=" << CGame::CountFlag(pFirst, 1u << (9 + k));
                out << ")";
            }
            return;
        }
        if (depth >= ViewMaxDepth)
            return;
        for (CGameNode* p = pFirst; p; p = p->Next) {
            Cell(pos, p, p == pFirst);
            // This is the first comment down the main line from p. It prints only at a leaf, or at
            // every node in stat mode.
            const CGameNode* pComment = p;
            while (pComment && !pComment->Comment)
                pComment = pComment->Child;
            if (pComment && (!p->Child || fStat))
                out << " {" << pComment->Comment << "}";
            // '|' marks columns where more alternatives follow, so the continuation lines draw a
            // bar there.
            tcPrefix[depth] = p->Next ? '|' : ' ';
            CPosition next = pos;
            next.Play(p->Move);
            Level(next, p->Child, depth + 1, budget - 1);
            if (p->Next) {
                out << "\n";
                for (int k = 0; k < depth; k++)
                    out << std::setw(8) << tcPrefix[k];
            }
        }
    }
};

}  // namespace

void TreeView(std::ostream& out, const CGameCursor& cursor, int depth, int fStat)
{
    if (depth <= 0)
        depth = 100000;
    CTreeView view(out, fStat);
    view.Level(cursor.pos, cursor.FirstOfLevel(), 0, depth);
    out << "\n";
}

void PrintStats(std::ostream& out, const CGame& game)
{
    CGameNode* pRoot = game.Root;
    out << "\n"
        << "Nodes: " << CGame::CountNodes(pRoot) << "\n"
        << "Futiles: " << CGame::CountFlag(pRoot, AnnFutile) << "\n"
        << "\n"
        << "Beta cutoff: " << CGame::CountFlag(pRoot, AnnBetaCutoff) << "\n"
        << "Wasted: " << CGame::CountFlag(pRoot, AnnWasted) << "\n"
        << "\n"
        << "Re-search: " << CGame::CountFlag(pRoot, AnnReSearch) << "\n"
        << "Wasted re-search: " << CGame::CountFlag(pRoot, AnnWastedRe) << "\n"
        << "\n";
}

int SameGames(const CGame& a, const CGame& b)
{
    const CSevenTagRoster& s = a.Roster;
    const CSevenTagRoster& t = b.Roster;
    if (std::strcmp(s.Event, t.Event) || std::strcmp(s.Site, t.Site) ||
        std::strcmp(s.Round, t.Round) || std::strcmp(s.White, t.White) ||
        std::strcmp(s.Black, t.Black) || s.Day != t.Day || s.Month != t.Month ||
        s.Year != t.Year || s.Result != t.Result || !a.Start.IsEqual(b.Start))
        return 0;
    // Both trees in step, in preorder, climbing through the parents.
    const CGameNode* p = a.Root;
    const CGameNode* q = b.Root;
    while (p || q) {
        // Annotation flags other than the NAG, and Count, take no part in the comparison.
        if (!p || !q || !p->Move.SameMove(q->Move) || p->NAG() != q->NAG())
            return 0;
        if ((p->Comment == nullptr) != (q->Comment == nullptr) ||
            (p->Comment && std::strcmp(p->Comment, q->Comment)))
            return 0;
        // Both descend when either has a reply, and a missing one fails on the next pass.
        if (p->Child || q->Child) {
            p = p->Child;
            q = q->Child;
            continue;
        }
        // Climb in step while neither has an alternative. Reaching nullptr together means both
        // trees have ended, and an alternative on only one side fails on the next pass.
        while (p && q && !p->Next && !q->Next) {
            p = p->Parent;
            q = q->Parent;
        }
        if (!p && !q)
            return 1;
        if (!p || !q)
            return 0;
        p = p->Next;
        q = q->Next;
    }
    return 1;
}
