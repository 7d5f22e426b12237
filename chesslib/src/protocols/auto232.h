// "Auto232": the command words of the Auto232 autoplayer convention at the
// text console. Two-letter commands start a game, start the engine, take
// back, save the game and switch a memo mode; moves are typed as plain
// coordinates. With DR the moves are also written, one per line, to a
// second output that an external autoplayer reads.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/listenerui.h"

class CAuto232Listener : public CListenerUI {
public:
    CAuto232Listener(CEngineCursor* pCursor, CListenerUI* pPreviousListener, int kind);

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;

    int IsAuto232Mode() const { return pMoveOutput != nullptr; }

    int fMemo = 0;            // the engine is not started after the user's move
    int fStopRequested = 0;   // the next engine move was forced: Neutral after it

private:
    // 1 when the word is no move of the engine's position.
    int  UserMove(const char* szWord, std::ostream& out);
    void SwitchMoveOutput(const char* szParams, std::ostream& out);
    void SaveGame(std::istream& in, std::ostream& out);
    void ShowMove(std::ostream& out, const CMove& mv, int player);

    CEngineCursor*                 pCursor;   // not owned
    std::unique_ptr<std::ofstream> pMoveOutput;
};

// " e2-e4" for White, "\t e7-e5" for Black, " a7-a8/Q" for a promotion.
std::string Auto232MoveText(const CMove& mv, int player);
