// "TimeControl": the console editor of one link of a time-control chain;
// `next` opens a temporary editor on the following link.
#pragma once

#include <memory>

#include "cui/consoleui.h"

class CTimeControl;

class CTimeControlUI : public CConsoleUI {
public:
    // Edits a control owned by someone else.
    CTimeControlUI(CConsoleUI* pParent, int kind, CTimeControl& tc);
    // Edits a control of its own (the chess library's `tcontrol` child).
    CTimeControlUI(CConsoleUI* pParent, int kind, std::unique_ptr<CTimeControl> pOwned);
    ~CTimeControlUI() override;

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    CTimeControl& Control() { return *ptc; }

private:
    void AvgTimeLimit(std::istream& in, std::ostream& out);

    std::unique_ptr<CTimeControl> pOwnedControl;
    CTimeControl* ptc;
};
