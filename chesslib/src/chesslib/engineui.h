// Console views of the engine framework: "Engine", which inspects and drives
// any engine (clocks, tree recording, multiple mode, position, moves,
// gears), and "EngineCursor", on the game the engine cursor keeps.
#pragma once

#include "cui/consoleui.h"

class CEngine;
class CEngineCursor;

class CEngineUI : public CConsoleUI {
public:
    CEngineUI(CConsoleUI* pParent, int kind, CEngine* pEngine);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    CEngine* pEngine;   // not owned
};

class CEngineCursorUI : public CConsoleUI {
public:
    CEngineCursorUI(CConsoleUI* pParent, int kind, CEngineCursor* pEngineCursor);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    CEngineCursor* pCursor;   // not owned
};
