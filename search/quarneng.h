// The searching engine: the one implementation of CEngine in this program.
// It keeps the game's position both as a chess-library value and on the
// engine's own board, and runs the program's main loop.
#pragma once

#include <string>

#include "chesslib/engine.h"
#include "chesslib/simpbook.h"
#include "chesslib/tbase.h"

class CSearchEngine : public CEngine {
public:
    // One per process: a second one while the first lives is fatal.
    explicit CSearchEngine(CChrono* pChrono);
    ~CSearchEngine() override;

    const char*      GetName() override { return name.c_str(); }
    const char*      GetAuthor() override;
    // An invalid position is ignored.
    void             SetPosition(const CPosition& pos) override;
    const CPosition& GetPosition() override { return position; }
    // An illegal move is ignored.
    void             PlayMove(const CMove& mv) override;
    void             ClearMemory() override;
    int              GetGear() override { return gear; }
    // Shifting to the current gear does nothing.
    void             SetGear(int newGear) override;
    void             ForceMove() override;
    void             Loop() override;

    std::string name;
    CSimpleBook book;            // the engine's own opening book
    CTBList     tbList;          // the engine's own tablebase files
    int         resigneval = 0;  // centipawns; 0: never resign
    int         resignplies = 3; // consecutive iterations at or below -resigneval
    int         tbdepth = 0;     // least remaining depth for tablebase probes
    int         fMustStop = 0;
    int         fInLoop = 0;
    int         fMovePending = 0;
    int         playerAtClear = 0;   // colour to move at the root when the hash was cleared

private:
    void Stop();

    CPosition position;
    int       gear = Neutral;
};
