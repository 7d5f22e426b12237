// Console interfaces on a position owned by someone else: "ConstPosition"
// (questions only) and "Position" (which may change it), and the
// process-wide position clipboard their copy and paste commands use.
#pragma once

#include "chesslib/position.h"
#include "cui/consoleui.h"

// The position clipboard; starts as the starting position.
CPosition& PositionClipboard();

class CConstPositionUI : public CConsoleUI {
public:
    CConstPositionUI(CConsoleUI* pParentUI, int iKind, const CPosition* pPosition);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

protected:
    const CPosition* pConstPos;
};

class CPositionUI : public CConstPositionUI {
public:
    CPositionUI(CConsoleUI* pParentUI, int iKind, CPosition* pPosition);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

protected:
    CPosition* pPos;
};

// A "Position" interface that owns its position (the `pos` command of the
// chess library's root creates one of these, on the starting position).
class COwnPositionUI : public CPositionUI {
public:
    COwnPositionUI(CConsoleUI* pParentUI, int iKind);
    CPosition position;
};
