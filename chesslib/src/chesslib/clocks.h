// The two players' clocks with their time-control chains. The clock of the
// side to move runs; it is brought up to date whenever its owner calls
// Update, so the clocks need no timer of their own.
#pragma once

#include <cstdint>

#include "chesslib/tcontrol.h"

class CChrono;

class CClocksPair {
public:
    explicit CClocksPair(CChrono* pChronometer);
    virtual ~CClocksPair() = default;

    // The owner's position: full-move number and side to move (0 White, 1 Black).
    virtual int GetMoveNumber() = 0;
    virtual int GetSideToMove() = 0;

    // Charge the time since the previous update to the side to move.
    void     Update();
    // Starting after a pause charges nothing for the pause.
    void     SetStopped(int flag);
    // Stop and clear both clocks; time controls and operator time stay.
    void     Reset();
    // After a move: clear the clock of the side to move if its control begins
    // with a reset at this move.
    void     ResetAtControl();
    // For the side to move.
    uint32_t TimeLeft();
    uint32_t AvgTimeLimit();

    uint32_t     clock[2] = {0, 0};     // used, 0 White, 1 Black
    CTimeControl tc[2];
    uint32_t     operatorTime = 0;      // lost per move outside the program
    int          fStopped = 1;
    CChrono*     pChrono;               // not owned

private:
    int Side() { return GetSideToMove() ? 1 : 0; }
};
