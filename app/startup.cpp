#include "app/startup.h"

#include <iostream>

#include "cui/consoleui.h"

namespace {

class CRootUI : public CConsoleUI {
public:
    CRootUI() : CConsoleUI(nullptr, Modal) {}
    void PrintName(std::ostream& out) override { out << "EngineControl"; }
};

}  // namespace

int QuarnMain(int, char**)
{
    CRootUI root;
    root.Run(std::cin, std::cout);
    return 0;
}
