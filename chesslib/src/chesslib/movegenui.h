// The "MoveGenerator" console interface: lists, result and timing of the
// chess library's move generator on a copy of a position.
#pragma once

#include "chesslib/movegen.h"
#include "cui/consoleui.h"

class CMoveGeneratorUI : public CConsoleUI {
public:
    CMoveGeneratorUI(CConsoleUI* pParentUI, int iKind, const CPosition& pos);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    CMoveGenerator gen;
};
