// Console interfaces on games: "ConstGame" (views), "Game" (editing the game
// as a whole) and "GameCursor" (walking and editing the tree), and the
// process-wide game clipboard their copy and paste commands use.
#pragma once

#include <memory>

#include "chesslib/game.h"
#include "cui/consoleui.h"

// The treemap window exists only in the windowed build, which registers how
// to open one on a game; without it `treemap` says windows are not available.
using TreemapOpener = void (*)(const CGame& game, std::ostream& out);
void SetTreemapOpener(TreemapOpener pfnOpen);

// The game clipboard: an empty game from the starting position at first.
CGame& GameClipboard();

class CConstGameUI : public CConsoleUI {
public:
    CConstGameUI(CConsoleUI* pParent, int kind, const CGame* pGame);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

protected:
    const CGame* pConstGame;
};

class CGameUI : public CConstGameUI {
public:
    CGameUI(CConsoleUI* pParent, int kind, CGame* pGame);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

protected:
    CGame* pGame;
};

// A "Game" interface that owns its game (the chess library's `game`).
class COwnGameUI : public CGameUI {
public:
    COwnGameUI(CConsoleUI* pParent, int kind);
    CGame game;
};

class CGameCursorUI : public CConsoleUI {
public:
    CGameCursorUI(CConsoleUI* pParent, int kind, CGame* pGame);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    CGameCursor cursor;
};
