#include "app/windowsui.h"

#include <iostream>

namespace {

const char* const tszCommands[] = {"?", "board", "warning", "enginewin", "win232", nullptr};

}  // namespace

CWindowsUI::CWindowsUI(CEngine* pEngineControlled, CEngineCursor* pCursor)
    : CEngineControl(pEngineControlled, pCursor)
{
}

CWindowsUI::~CWindowsUI() = default;

void CWindowsUI::PrintName(std::ostream& out)
{
    out << "Windows";
}

int CWindowsUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        CEngineControl::Command(szCmd, szParams, in, out);
        out << "Windows Commands\n"
               "~~~~~~~~~~~~~~~~\n"
               "board ........... Board window\n"
               "warning ......... Warning window\n"
               "enginewin ....... Engine window\n"
               "win232 .......... Windows autoplayer\n"
               "\n";
        return Continue;
    case 1:
        Board(in, out);
        return Continue;
    case 2:
        Warning(in, out);
        return Continue;
    case 3:
        EngineWin(in, out);
        return Continue;
    case 4:
        Win232(in, out);
        return Continue;
    default:
        return CEngineControl::Command(szCmd, szParams, in, out);
    }
}

void CWindowsUI::Board(std::istream&, std::ostream& out)
{
    out << "Error: windows are not available in this build\n";
}

void CWindowsUI::Warning(std::istream&, std::ostream& out)
{
    out << "Error: windows are not available in this build\n";
}

void CWindowsUI::EngineWin(std::istream&, std::ostream& out)
{
    out << "Error: windows are not available in this build\n";
}
