// The "Nalimov" console interface: initialise, cache, probe and test the
// tablebases on the position clipboard.
#pragma once

#include "cui/consoleui.h"

class CNalimovUI : public CConsoleUI {
public:
    CNalimovUI(CConsoleUI* pParentUI, int iKind);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
};
