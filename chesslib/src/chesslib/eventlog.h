// Writes every engine event as one line of text, flushed at once: the clock
// of the side to move in hundredths, the event's name, " : " and its data.
#pragma once

#include <iosfwd>

#include "chesslib/engine.h"

class CEventLogger : public CEngineListener {
public:
    CEventLogger(CEngine* pEngine, std::ostream* pStream);
    void SetStream(std::ostream* pStream) { pOut = pStream; }

    void OnMoveMade(const CMove& mv) override;
    void OnPositionSet() override;
    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;
    void OnBug(const char* szText) override;
    void OnProposeDraw(int fClaim) override;
    void OnResign() override;
    void InfoPV(const CGame& pv, int eval) override;
    void InfoDepth(int depth) override;
    void InfoGeneral(const char* szText) override;

private:
    // The clock and the name; the caller writes the data and ends the line.
    std::ostream& Head(const char* szEvent);
    void          End();

    std::ostream* pOut;   // not owned
};
