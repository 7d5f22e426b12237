// "ChessLib": the permanent interface of the chess library's tools under the
// root. Its children (positions, rosters, games, time controls, books) stay
// in its list between visits until they are closed.
#pragma once

#include "cui/consoleui.h"

class CChessLibUI : public CConsoleUI {
public:
    explicit CChessLibUI(CConsoleUI* pParent, int kind = Permanent);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
};
