// "Window": the console interface on one sub-window (visibility and
// position), and the modal run that serves the console and the window
// together until either is done.
#pragma once

#include "cui/consoleui.h"

class CSubWindow;

class CWindowUI : public CConsoleUI {
public:
    CWindowUI(CConsoleUI* pParent, int kind, CSubWindow* pWindow);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    // Shows the window and runs this interface until it is closed, its
    // input ends or the window is closed. Returns the interface's action code.
    int RunModal(std::istream& in, std::ostream& out);

private:
    void Position(const char* szParams, std::ostream& out, int fX);

    CSubWindow* pWin;   // not owned
    // The prompt state while the modal run has printed the prompt itself
    int fPromptHeld = -1;
};
