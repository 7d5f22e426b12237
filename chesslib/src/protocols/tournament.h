// "Tournament": the front end for a person playing the engine at the text
// console. It shows the board after every move, reports the engine's
// thinking at a chosen verbosity, lets the user move, take back and set the
// clocks, and says what the engine does after each side has moved. It can
// also publish the game as a PGN file after every move.
#pragma once

#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/listenerui.h"

class CTournamentUI : public CListenerUI, public CCursorObserver {
public:
    CTournamentUI(CEngineCursor* pCursor, CListenerUI* pPreviousListener, int kind);
    ~CTournamentUI() override;

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    // Listener events
    void OnNormal() override;
    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;
    void OnProposeDraw(int fClaim) override;
    void InfoPV(const CGame& pv, int eval) override;
    void InfoDepth(int depth) override;
    void InfoCurrMove(const CMove& mv, int number, int count) override;
    // Following the engine also means following its game record.
    void Attach() override;
    void Detach() override;

    // Notices of the engine cursor
    void MoveAdded(const CMove& mv) override;
    void CursorChanged() override;

    // The board in the chosen style, then the side to move.
    void DisplayBoard(std::ostream& out);

    int         fAutoBd = 0;
    int         fBeep = 0;
    int         fPocm = 0;
    int         style = 0;       // 1 White at the bottom, 2 Black at the bottom, else the plain board
    int         verbose = 2;     // 0..4
    int         gaum = Neutral;  // gear after the user has moved
    int         gacm = Neutral;  // gear after the computer has moved
    int         fPublish = 0;
    std::string szPFile;

private:
    // 1 when the text is no legal move of the engine's position.
    int  PlayUserMove(const char* szText);
    void ShowClock(std::ostream& out, int colour, const char* szTimeLeft);
    void TakeBack();
    void Publish();
    uint32_t Used();   // the clock of the side to move

    CEngineCursor* pCursor;          // not owned
    int            fComputerMoving = 0;
};
