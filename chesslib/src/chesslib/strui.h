// Console interface "STR": the Seven Tag Roster of a game or of its own.
#pragma once

#include "chesslib/pgn.h"
#include "cui/consoleui.h"

class CSTRUI : public CConsoleUI {
public:
    CSTRUI(CConsoleUI* pParent, int kind, CSevenTagRoster* pRoster);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

protected:
    CSevenTagRoster* pSTR;
};

// An "STR" interface that owns its roster (the chess library's `str`).
class COwnSTRUI : public CSTRUI {
public:
    COwnSTRUI(CConsoleUI* pParent, int kind);
    CSevenTagRoster roster;
};
