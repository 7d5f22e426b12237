// A small engine for the framework's tests: a position, a gear, listeners,
// and a loop that only polls.
#pragma once

#include "chesslib/engine.h"

// The smallest engine: a position, a gear, and no thinking.
class CTestEngine : public CEngine {
public:
    explicit CTestEngine(CChrono* pChrono) : CEngine(pChrono) { position.Reset(); }
    void SetPosition(const CPosition& pos) override
    {
        position = pos;
        NotifyPositionSet();
    }
    const CPosition& GetPosition() override { return position; }
    void PlayMove(const CMove& mv) override
    {
        position.Play(mv);
        NotifyMoveMade(mv);
    }
    int  GetGear() override { return gear; }
    void SetGear(int g) override
    {
        if (g == gear) return;
        gear = g;
        NotifyGearShift(g);
    }
    void ForceMove() override {}
    void Loop() override
    {
        while (gear != Stopped) Poll();
    }

    CPosition position;
    int gear = Neutral;
};
