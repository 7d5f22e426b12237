// The chess library's game: the Seven Tag Roster, a starting position and a
// tree of moves with variations, NAGs and comments (or, for trees recorded
// from a search, search flags). CGameCursor walks and edits the tree.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "chesslib/pgn.h"
#include "chesslib/position.h"

// Bits of a node's Annotation word
enum : uint32_t {
    AnnNAGMask     = 0xFFFFF,        // bits 0-19: the NAG
    AnnBetaCutoff  = 1u << 9,        // search flags of recorded trees
    AnnWasted      = 1u << 10,
    AnnReSearch    = 1u << 11,
    AnnWastedRe    = 1u << 12,
    AnnFutile      = 1u << 13,
    AnnHash        = 1u << 14,
    AnnBadBad      = 1u << 15,
    AnnPathMark    = 1u << 20,       // the cursor's way back
    AnnPathScratch = 1u << 21
};

struct CGameNode {
    CMove      Move;
    uint32_t   Annotation;
    char*      Comment;              // heap copy, or nullptr
    CGameNode* Next;                 // next variation at this level
    CGameNode* Prev;
    CGameNode* Child;                // first node of the next level
    CGameNode* Parent;               // nullptr at the first level
    uint32_t   Count;                // filled by CountNodes

    uint32_t NAG() const { return Annotation & AnnNAGMask; }
};

class CGame {
public:
    static constexpr int BlockNodes = 200;
    // The figures "memory" reports, whatever the sizes on this platform.
    static constexpr long GameBytes = 396;
    static constexpr long BlockBytes = 6404;

    CGame();
    CGame(const CGame& other);
    CGame& operator=(const CGame& other);
    ~CGame();

    void Clear();                            // free every block, no root
    void Reset();                            // clear, default roster, standard start
    void SetStart(const CPosition& pos);     // clear the tree, new start
    void Copy(const CGame& other);           // roster, start, deep copy of the tree
    long MemoryUsed() const;

    // Nodes
    CGameNode* NewNode();                    // zeroed
    // Frees the node, its following siblings and everything below them. The
    // caller unlinks the chain first.
    void       FreeSubtree(CGameNode* pNode);
    // Deep copy of a node with everything below it (and its following
    // siblings when fSiblings) into this game's pool; the copy's first level
    // has no parent yet.
    CGameNode* CopyTree(const CGameNode* pSource, int fSiblings);
    static void SetComment(CGameNode* pNode, const char* sz);   // nullptr or "" removes
    void        SetComment(CGameNode* pNode, const char* sz, long length);
    static void AppendComment(CGameNode* pNode, const char* sz, long length);

    // Counting over a node, everything below it and its following siblings
    static uint32_t CountNodes(CGameNode* pFirst);            // also fills Count
    static uint32_t CountFlag(const CGameNode* pFirst, uint32_t bit);

    CSevenTagRoster Roster;
    CPosition       Start;
    CGameNode*      Root;

private:
    struct CBlock {
        CBlock*   pNext;
        CGameNode tNode[BlockNodes];
    };

    CBlock*    pBlocks;
    CGameNode* pFree;                        // linked through Child
    long       nBlocks;
};

class CGameCursor {
public:
    explicit CGameCursor(CGame* pGame);

    void ToRoot();
    void Forward();
    void Back();                             // replays from the start
    void NextVariation();
    void PreviousVariation();
    void FirstVariation();
    void LastVariation();

    // Inserts a prepared chain after the selected node (or first at the
    // level when nothing is selected) and selects it.
    void       AddNode(CGameNode* pChain);
    CGameNode* AddMove(const CMove& mv);
    void       AddTree(const CGame& source);
    void       Merge(const CGame& source);
    void       Cut();
    void       SwapUp();
    void       SwapDown();

    // The first node of the cursor's level (nullptr when the level is empty).
    CGameNode* FirstOfLevel() const;

    CPosition  pos;
    CGame*     pGame;
    CGameNode* pLast;                        // played last, nullptr at the root
    CGameNode* pSelected;                    // nullptr when the line ends
};

// Tree operations of the console tools
// Adds every legal move to depth d (1-9) below the cursor. Stops with 1 when
// the game would grow beyond MaxGeneratedNodes.
constexpr uint32_t MaxGeneratedNodes = 6000000;
int  GenerateTree(CGameCursor& cursor, int depth, uint32_t maxNodes = MaxGeneratedNodes);
// The whole Annotation word becomes nag & 255 on the plies chosen by parity
// (0 even, 1 odd, other values all) from the selected node on.
void NAGTree(CGameCursor& cursor, uint32_t nag, int parity);
void MarkBadBad(CGameCursor& cursor);
// Tree view of the cursor's level; fStat adds counts on cut branches.
// depth <= 0 means 100000.
void TreeView(std::ostream& out, const CGameCursor& cursor, int depth, int fStat);
// "stats" of the console: nodes and search-flag counts of the whole game.
void PrintStats(std::ostream& out, const CGame& game);

// Same roster, start and tree (moves, variation order, NAGs, comments): 1 or 0.
int SameGames(const CGame& a, const CGame& b);
