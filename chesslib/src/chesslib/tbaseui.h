// Console interfaces on the own tablebase files: "TableBase" on one file,
// "TBBoardData" on the board data of a position, "TBList" on a list of files.
#pragma once

#include "chesslib/tbase.h"
#include "cui/consoleui.h"

class CTableBaseUI : public CConsoleUI {
public:
    CTableBaseUI(CConsoleUI* pParentUI, int iKind, const CTBFile* pFile);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    const CTBFile* pFile;
};

class CTBBoardDataUI : public CConsoleUI {
public:
    CTBBoardDataUI(CConsoleUI* pParentUI, int iKind, const CPosition& pos);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    CTBBoardData data;
};

class CTBListUI : public CConsoleUI {
public:
    CTBListUI(CConsoleUI* pParentUI, int iKind, CTBList* pList);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    CTBList* pList;
};
