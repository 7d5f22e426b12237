// The engine's static evaluation. Most knowledge is folded, at a preparation
// node, into one linear table per piece code (material plus positional value
// per square) that make and unmake keep summed in the line's `eval`. What
// cannot be said per piece and square is registered as per-node functions;
// the full evaluation adds their fresh values and removes the values frozen
// into `eval` at the preparation node. The mode decides which terms are on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lowlevel/board.h"

class CPosition;

constexpr int MaxModeTerms = 16;
constexpr int MaxNodeFunctions = 16;
constexpr int TermCount = 9;
// The registry's order.
enum {
    TermMaterial, TermBishopPosition, TermRookFile, TermOldQuarn, TermWoody,
    TermKnight, TermKingSafety, TermPawnRace, TermMobility
};

// A per-node function: a score from White's point of view.
using PFNNODEEVAL = int (*)();

// One piece of evaluation knowledge. Its operations run at mode changes and
// preparations only, never per node, so the virtual calls cost nothing.
class CEvalTerm {
public:
    virtual const char* GetName() const = 0;
    virtual void Permanent() {}   // fixed values into the permanent tables
    virtual void Prepare() {}     // position-dependent values into the working tables
    virtual void Register() {}    // per-node functions, constant sum, lazy margin
    virtual ~CEvalTerm() = default;
};

struct CEvalMode {
    int         Count;
    CEvalTerm*  tpTerm[MaxModeTerms];
    int         fPawnStructure;
    char        Letter;
};

// Per side: numbers of each kind, and `Pieces` in units of piece material
// (queen 9, rook 5, bishop 3, knight 3; pawns and king not counted).
struct CMaterialCounts {
    int Pieces[2];
    int Pawns[2];
    int Knights[2];
    int Bishops[2];
    int Rooks[2];
    int Queens[2];
};

class CEvaluation {
public:
    CEvaluation();
    CEvaluation(const CEvaluation&) = delete;
    CEvaluation& operator=(const CEvaluation&) = delete;

    // Modes: '0' none, 'm' material, 'f' full, 'w' Woody, 'k' king safety.
    // 0 done, 1 refused (unknown letter: nothing changes).
    int  SetMode(char cMode);
    char ModeLetter() const { return mode.Letter; }
    int  ModeTermCount() const { return mode.Count; }
    const char* ModeTermName(int i) const { return mode.tpTerm[i]->GetName(); }
    // The registry, in its fixed order (the last one, mobility, is in no mode).
    CEvalTerm* Term(int i) const { return tpTerm[i].get(); }

    // Rebuilds everything for the current mode at the current node.
    void Rebuild();
    // Refreshes the working tables, scalars and functions for hmCurrent.
    void Prepare();
    // What a new search root needs (the board's root hook calls it).
    void PrepareRoot();

    // For the terms while preparing.
    void RegisterFunction(PFNNODEEVAL pfn);   // adds its current value to the constant sum
    void RequestMargin(int margin) { if (margin > evalLazy) evalLazy = margin; }

    // Tables by piece code, indexed by 0x88 square (black tables sit 8 after white).
    int* Working(int piece) { return &tWorking[TypeIndex(piece)][(piece & BlackPieceBit) ? 8 : 0]; }
    int* Permanent(int piece) { return &tPermanent[TypeIndex(piece)][(piece & BlackPieceBit) ? 8 : 0]; }
    const int* Working(int piece) const { return &tWorking[TypeIndex(piece)][(piece & BlackPieceBit) ? 8 : 0]; }
    const int* Permanent(int piece) const { return &tPermanent[TypeIndex(piece)][(piece & BlackPieceBit) ? 8 : 0]; }

    // Scores, side to move's view.
    int  FullEval() const;                 // incremental value corrected by the functions
    int  Scale(int score) const;           // /10 for a side that cannot win
    int  CanWin(int side) const;
    // Sum of the working tables over the board, White's view.
    int  TableSum() const;
    // Per-node functions' change since the preparation node (White's view, clamped to the margin).
    int  FunctionDelta() const;
    // What `eval` must be at any node below the preparation node (side to
    // move's view): the table sum plus the constant sum and static adjustment.
    int  RecomputedEval() const;

    // Scalars, all set by the preparation.
    int evalOnMove;         // tempo, added to the side to move
    int evalLazy;           // lazy margin
    int ConstantSum;        // per-node functions at the preparation node (White's view)
    int StaticAdjustment;   // whole-position knowledge frozen at preparation (White's view)
    int PrepDepth;          // search depth from which the tree re-prepares
    int PrepPly;            // ply (above the root) of the last preparation
    int PrepIndex;          // line index of the last preparation
    int fWaiver;            // trapped-bishop waiver: the root side's own bishop is judged strictly
    CMaterialCounts mat;

    PFNNODEEVAL tpfnNode[MaxNodeFunctions];
    int         NodeFunctions;

private:
    static int TypeIndex(int piece)
    {
        switch (piece & 0x1f) {
        case 0x03: return 0;   // queen
        case 0x01: return 1;   // rook
        case 0x02: return 2;   // bishop
        case 0x04: return 3;   // knight
        case 0x08: return 4;   // pawn
        default:   return 5;   // king
        }
    }
    void CountMaterial();
    void SetModeList(const CEvalMode& m);
    const CEvalMode* FindMode(char cMode, CEvalMode& m) const;
    void SetPrepDepth();

    CEvalMode  mode;
    std::unique_ptr<CEvalTerm> tpTerm[TermCount];

public:
    // Six blocks of 128 per set: white table in columns 0-7, black in 8-15.
    alignas(64) int tWorking[6][128];
    alignas(64) int tPermanent[6][128];

    // For the diagnostics: evaluate with a single term (its own value, White's
    // view, functions included) on the position on the board. Restores the mode.
    int TermValue(int iTerm);
};

extern CEvaluation evs;

// Lazy evaluation, side to move's view: the incremental value plus the tempo
// when it lies outside the window by the lazy margin, the full evaluation
// otherwise; scaled down for a side that cannot win. The margin bounds the
// functions' change (FunctionDelta clamps it), so a lazy bound is never wrong.
inline int LazyEval(int alpha, int beta)
{
    const int s = hmCurrent->eval + evs.evalOnMove;
    const int m = evs.evalLazy;
    if (s + m <= alpha) {
        int r = evs.Scale(s + m);
        if (r <= alpha) return r;
    } else if (s - m >= beta) {
        int r = evs.Scale(s - m);
        if (r >= beta) return r;
    }
    return evs.Scale(evs.FullEval());
}

// Pieces of the diagnostics (Evaluation interface).
// Mode letters, in help order, and their descriptions.
const char* ModeDescription(char cMode);   // nullptr for an unknown letter
// Loads the position and its mirror and evaluates both over the widest window
// (side to move's view). Returns 1 when they differ, -1 (nothing loaded) for a
// position without exactly one king of each colour. Leaves the mirror loaded.
int  EvaluationSymmetry(const CPosition& pos, int& eval, int& evalSym);
// King-safety defects of one position: the king-safety term (White's view)
// is not the negative of the mirror's, or lies outside +-KingSafetyBound.
// Returns the number of defects (0..2), or -1 (nothing loaded) for a position
// without exactly one king of each colour. Leaves the mirror loaded.
constexpr int KingSafetyBound = 400;
int  KingSafetyDefects(const CPosition& pos, int& ks, int& ksSym);
// Full evaluations per second, each after a make (and before its unmake) of
// every legal move of a fixed set of positions, in mode 'f'. Restores the mode.
// szReport gets one line per position.
double BenchEvaluations(long lEvaluations, std::string* pszReport);
