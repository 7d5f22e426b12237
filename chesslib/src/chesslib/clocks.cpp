#include "chesslib/clocks.h"

#include "util/clock.h"

CClocksPair::CClocksPair(CChrono* pChronometer) : pChrono(pChronometer) {}

void CClocksPair::Update()
{
    if (fStopped || !pChrono)
        return;
    uint32_t elapsed;
    pChrono->Lap(elapsed);
    clock[Side()] += elapsed;
}

void CClocksPair::SetStopped(int flag)
{
    if (!flag && fStopped && pChrono) {
        // Begin the next lap on a fresh millisecond and drop what the last
        // lap had carried, so the pause itself is never charged.
        uint32_t t = Now();
        while (Now() == t) {
        }
        pChrono->start = Now();
    }
    fStopped = flag ? 1 : 0;
}

void CClocksPair::Reset()
{
    fStopped = 1;
    clock[0] = 0;
    clock[1] = 0;
}

void CClocksPair::ResetAtControl()
{
    int side = Side();
    if (tc[side].ResetClock(GetMoveNumber()))
        clock[side] = 0;
}

uint32_t CClocksPair::TimeLeft()
{
    int side = Side();
    uint32_t limit = tc[side].TimeLimit(GetMoveNumber());
    return clock[side] >= limit ? 0 : limit - clock[side];
}

uint32_t CClocksPair::AvgTimeLimit()
{
    int side = Side();
    return tc[side].AvgTimeLimit(clock[side], operatorTime, GetMoveNumber());
}
