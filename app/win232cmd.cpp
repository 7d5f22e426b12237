#include <iostream>

#include "app/windowsui.h"
#include "win232/winlstnr.h"

// The link's interface is a front end like the others: it takes the engine
// over, and p gives it back to the root with the link still open.
void CWindowsUI::Win232(std::istream&, std::ostream&)
{
    if (!pWin232) {
        pWin232 = std::make_shared<CWindowsAuto232>(pEngineCursor, this, Permanent);
        pWin232->SetInput(pIn);
        pWin232->SetOutput(pOut);
        AddFrontEnd(pWin232.get());
    }
    HandOver(*pWin232, ForPerson);
}
