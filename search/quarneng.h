// The searching engine: the one implementation of CEngine in this program.
// It keeps the game's position both as a chess-library value and on the
// engine's own board, runs the program's main loop, and thinks: iterative
// deepening at the root, a principal-variation alpha-beta search below it.
#pragma once

#include <cstdint>
#include <string>

#include "chesslib/engine.h"
#include "chesslib/simpbook.h"
#include "chesslib/tbase.h"

struct CHashEntry;

class CSearchEngine : public CEngine {
public:
    // One per process: a second one while the first lives is fatal.
    explicit CSearchEngine(CChrono* pChrono);
    ~CSearchEngine() override;

    const char*      GetName() override { return name.c_str(); }
    const char*      GetAuthor() override;
    // An invalid position is ignored.
    void             SetPosition(const CPosition& pos) override;
    const CPosition& GetPosition() override { return position; }
    // An illegal move is ignored.
    void             PlayMove(const CMove& mv) override;
    // While pondering: the pondered move, played as the opponent's.
    void             PlayOwnMove() override;
    void             ClearMemory() override;
    int              GetGear() override { return gear; }
    // Shifting to the current gear does nothing.
    void             SetGear(int newGear) override;
    void             ForceMove() override;
    void             Loop() override;

    // The node search, on the global line; scores from the side to move's view.
    int Search(int pv, int allowExtension, int depth, int alpha, int beta);
    int Quiescence(int alpha, int beta);

    // One root search in the current gear (Infinite, Active or Ponder), and
    // the multiple-move mode; both run from the loop.
    void RootSearch();
    void RunMultiple();

    // Time limits of the move about to be searched, from the clocks and the
    // time controls of the side to move; reported with InfoGeneral.
    void ComputeTimeLimits();

    std::string name;
    CSimpleBook book;            // the engine's own opening book
    CTBList     tbList;          // the engine's own tablebase files
    int         resigneval = 0;  // centipawns; 0: never resign
    int         resignplies = 3; // consecutive iterations at or below -resigneval
    int         tbdepth = 0;     // least remaining depth for tablebase probes
    int         fMustStop = 0;
    int         fInLoop = 0;
    int         fMovePending = 0;
    int         playerAtClear = 0;   // colour to move at the root when the hash was cleared

    // Limits a front end (or a test) may set for the searches that follow:
    // the root search ends after depth maxDepth, and any search stops once
    // the node counter reaches maxNodes (0: no limit). Both are exact, so a
    // search under them is repeatable.
    int      maxDepth = 0;
    uint32_t maxNodes = 0;

    // Search state
    int      cRootMoves = 0;          // legal root moves of this search
    int      cRootMoveCounter = 0;    // root moves searched in this iteration
    int      lastRootScore = -32760;
    int      fRootScoreDropped = 0;
    int      fTimeCheck = 0;          // no time stop before the first iteration ends
    int      cResign = 0;
    int      fSearching = 0;
    int      fLimitReached = 0;       // maxNodes stopped the search          // a root search or the multiple mode is running
    uint32_t timeShort = 0, timeAverage = 0, timeLong = 0, timeLimit = 0;

    // Pondering
    int      fPondering = 0;
    uint32_t ponderStart = 0;         // both clocks together when pondering began
    CMove    mvPondered{};

private:
    void Stop();
    void CheckTime();
    int  ProposeMove();
    void FinishRootSearch();
    int  MultipleIterations();   // 1 when stopped
    void ReportPV(int score);
    int  MoveWithoutSearch(const uint32_t* moves, uint32_t& m, int& score);
    int  SetupPonder(const uint32_t* moves);
    void UnmakePondered();
    void CleanHashForRepetitions();
    int  EndgameKnowledge(int depth, int alpha, int beta, int& score, uint32_t& flags);
    void RefreshEvaluation(int depth);
    uint32_t EngineClock();
    uint32_t BothClocks();
    void CountNode(uint32_t m)
    {
        if (fRecordOn)
            EnterNode(MoveForRecorder(m));
        else
            ++nodes;
    }
    void LeaveRecordedNode()
    {
        if (fRecordOn)
            LeaveNode();
    }
    static CMove MoveForRecorder(uint32_t m);

    CPosition position;
    int       gear = Neutral;
    int       fRecordOn = 0;
    int       cTimeChecks = 0;
};

// Legal moves of the side to move in the position on the board, in the
// generator's order; returns their number.
int LegalRootMoves(uint32_t* moves);
// The engine move as the chess library's move (the move not yet made).
CMove LibraryMove(uint32_t m);
