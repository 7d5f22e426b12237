// "CPIP": a small line protocol by which a controlling program plays the
// engine. The program sets positions, sends every move of the game (the
// engine's own as well), starts the engine with a time control and reads
// back "move" lines. Errors are silent: the controller gets no reply it
// would not understand.
#pragma once

#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/listenerui.h"

class CCPIPListener : public CListenerUI {
public:
    CCPIPListener(CEngineCursor* pCursor, CListenerUI* pPreviousListener, int kind);

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
    void UnknownCommand(std::ostream& out, const char* szCmd) override;

    void OnProposeMove(const CMove& mv) override;

    int   fPonder = 0;
    int   fPredictedPending = 0;   // a move received while pondering, not yet played
    CMove mvPredicted{};

private:
    void Go(const char* szParams);
    void Move(const char* szParams);
    void Pos(const char* szParams);

    CEngineCursor* pCursor;   // not owned
};

// Coordinates with the promotion letter in upper case ("e7e8Q").
std::string CPIPMoveText(const CMove& mv);
