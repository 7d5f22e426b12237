// The EPD test runner: each record of a suite is set up in the engine, the
// engine thinks in gear Active under the current time controls, and its
// proposed move is scored against the record's best moves. The runner takes
// the engine over while the suite runs and hands it back when it ends.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "chesslib/engine.h"
#include "chesslib/game.h"
#include "util/userflag.h"

class CGameFile;

class CEPDTest : public CEngineListener {
public:
    // pReturn gets the engine back at the end; without one the engine stops.
    CEPDTest(CEngine* pEngine, CEngineListener* pReturn);
    ~CEPDTest() override;

    // The caller has already attached the runner to the engine.
    void Run(const char* szName);
    // 1 when the move is one of the record's best moves (squares and
    // promotion piece; notation flags do not count).
    int  IsSolution(const CMove& mv) const;

    void OnNormal() override;
    void OnProposeMove(const CMove& mv) override;
    void InfoPV(const CGame& pv, int value) override;
    void InfoDepth(int depth) override;

    // Results go to standard output and standard error unless redirected.
    void SetOutput(std::ostream* pStream) { pOut = pStream; }
    void SetError(std::ostream* pStream) { pErr = pStream; }

    int      tested = 0;
    int      solved = 0;
    CGame    game;
    uint32_t solveTime = 0;    // clock when the line first began with a solution
    uint32_t solveNodes = 0;   // nodes at that moment; 0: not (or no longer) solved
    CEngineListener* pReturn;
    int      streak = 0;

private:
    void StartNext();
    void Finish();
    // Why the record just loaded cannot be run, or nullptr.
    std::string Unplayable(int fLoadFailed) const;
    void WriteCounts(const char* szTail);

    std::unique_ptr<CGameFile> pFile;
    CUserFlag&     interrupt;   // shared by every runner: a process has few flags
    std::ostream*  pOut;
    std::ostream*  pErr;
    int fRunning = 0;
    // The current record has no move yet; the engine may drop back to
    // Neutral right after a proposal, before it has looked at the record.
    int fAwaiting = 0;
    int fSearched = 0;    // the engine has reported thinking on the record
    int nRestarts = 0;
    int fForced = 0;      // the move was asked for past the time limit
};
