// "Windows": the root of the windowed build. Everything "EngineControl" does,
// plus the board, warning and engine windows and the Auto232 link between two
// programs. Built only where the window toolkit is available.
#pragma once

#include <memory>

#include "app/enginecontrol.h"

struct CWindowSet;
class CWindowsAuto232;

class CWindowsUI : public CEngineControl {
public:
    CWindowsUI(CEngine* pEngine, CEngineCursor* pEngineCursor);
    ~CWindowsUI() override;

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    // Window commands (windowsui.cpp)
    void Board(std::istream& in, std::ostream& out);
    void Warning(std::istream& in, std::ostream& out);
    void EngineWin(std::istream& in, std::ostream& out);
    // The link (win232cmd.cpp)
    void Win232(std::istream& in, std::ostream& out);
    std::shared_ptr<CWindowsAuto232> pWin232;   // made by the first win232

    // The windows, created on first use: a program without a display runs all the same.
    std::unique_ptr<CWindowSet> pWindows;
};
