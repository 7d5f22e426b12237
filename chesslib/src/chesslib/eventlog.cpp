/*
 * Implements the logger's callbacks. Each one calls Head to write the clock and the event's name,
 * adds its own data, and calls End to finish the line and flush. InfoPV also writes the engine's
 * node count, the value and the principal variation as movetext, while InfoGeneral writes its text
 * as it comes.
 */
#include "chesslib/eventlog.h"

#include <ostream>

#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"

namespace {

// Wide enough that a principal variation stays on its line.
constexpr int PVLineWidth = 500;

}  // namespace

CEventLogger::CEventLogger(CEngine* pEngineLogged, std::ostream* pStream)
    : CEngineListener(pEngineLogged), pOut(pStream)
{
}

std::ostream& CEventLogger::Head(const char* szEvent)
{
    // The clock index follows the side to move in the engine's current position, so both clocks
    // are never shown at once.
    int side = pEngine->GetPosition().Player ? 1 : 0;
    *pOut << pEngine->clocks.clock[side] << " " << szEvent << " : ";
    return *pOut;
}

void CEventLogger::End()
{
    *pOut << "\n";
    pOut->flush();
}

void CEventLogger::OnMoveMade(const CMove& mv)
{
    PrintMove(Head("OnMoveMade"), mv);
    End();
}

void CEventLogger::OnPositionSet()
{
    char szFEN[FENBufferSize];
    pEngine->GetPosition().GetFEN(szFEN, 0);
    Head("OnPositionSet") << szFEN;
    End();
}

void CEventLogger::OnProposeMove(const CMove& mv)
{
    PrintMove(Head("OnProposeMove"), mv);
    End();
}

void CEventLogger::OnGearShift(int gear)
{
    Head("OnGearShift") << GearName(gear);
    End();
}

void CEventLogger::OnBug(const char* szText)
{
    Head("OnBug") << szText;
    End();
}

void CEventLogger::OnProposeDraw(int fClaim)
{
    Head("OnProposeDraw") << fClaim;
    End();
}

void CEventLogger::OnResign()
{
    Head("OnResign");
    End();
}

void CEventLogger::InfoPV(const CGame& pv, int eval)
{
    Head("InfoPV") << "nodes = " << pEngine->GetNodes() << " eval = " << eval << " ";
    // The variation goes through the wrap writer so that movetext formatting applies, with the
    // width keeping it on one line.
    CWrapWriter writer(*pOut, PVLineWidth);
    WriteMovetext(writer, pv, 0, 0);
    writer.Flush();
    End();
}

void CEventLogger::InfoDepth(int depth)
{
    Head("InfoDepth") << depth;
    End();
}

void CEventLogger::InfoGeneral(const char* szText)
{
    *pOut << szText;
    pOut->flush();
}
