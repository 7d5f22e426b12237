// Console interface "GameFile": lists, loads, merges, converts and scores
// the games of a PGN or EPD file.
#pragma once

#include "cui/consoleui.h"

class CGameFile;

class CGameFileUI : public CConsoleUI {
public:
    CGameFileUI(CConsoleUI* pParent, int kind, CGameFile* pFile);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    void Score(const char* szPlayer, std::ostream& out);

    CGameFile* pFile;
};
