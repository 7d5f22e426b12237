// The engine cursor keeps the game the engine is playing: it follows the
// engine's moves and positions, and can put the engine back on any point of
// the game.
#pragma once

#include <vector>

#include "chesslib/engine.h"
#include "chesslib/game.h"

// Views of the engine cursor (the board window in a windowed build).
class CCursorObserver {
public:
    virtual void MoveAdded(const CMove& mv) = 0;
    virtual void CursorChanged() = 0;
    virtual ~CCursorObserver() = default;
};

class CEngineCursor : public CEngineListener {
public:
    // Starts an empty game from the engine's position and synchronises.
    explicit CEngineCursor(CEngine* pEngine);

    void AddObserver(CCursorObserver* pObserver);
    void RemoveObserver(CCursorObserver* pObserver);

    // Both ignored while the engine is being synchronised.
    void OnMoveMade(const CMove& mv) override;
    void OnPositionSet() override;

    // Puts the engine on the cursor's position with the game's moves as its
    // history.
    void Synchronise();
    void Forward();
    void Back();
    void NewGame();

    CGame       game;
    CGameCursor cursor{&game};
    int         fSync = 1;

private:
    void CursorChanged();

    std::vector<CCursorObserver*> observers;   // not owned
};
