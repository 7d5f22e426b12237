// "xboard": the front end for graphical boards that speak the xboard text
// protocol (versions 1 and 2). It reads the board's command lines, plays the
// moves it receives, and turns the engine's events into protocol lines on
// the same output stream.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "chesslib/listenerui.h"
#include "util/userflag.h"

class CEngineCursor;
class CGame;
class CPosition;
struct CMove;

class CXboardListener : public CListenerUI {
public:
    // The engine cursor keeps the game record; the previous listener gets
    // the engine back when this interface is left with `p`.
    CXboardListener(CEngineCursor* pEngineCursor, CListenerUI* pPreviousListener, int kind);

    // Console interface
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
    void UnknownCommand(std::ostream& out, const char* szCmd) override;

    // Listener events
    void OnNormal() override;
    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;
    void OnProposeDraw(int fClaim) override;
    void OnResign() override;
    void InfoPV(const CGame& pv, int eval) override;
    void InfoDepth(int depth) override;

    int      computerColour = 1;   // 0 White, 1 Black
    int      fForce = 0;
    int      fPost = 0;
    int      lastDepth = 0;
    int      fPonderLoop = 0;      // lines are processed one after another while pondering
    int      fEasy = 1;            // 1: no pondering
    int      fAnalyze = 0;
    int      fAnalysisStarted = 0;
    uint32_t nodeLimit = 0;        // 0: none
    int      depthLimit = 0;       // 0: none
    int      fInterrupt = 0;       // 1: any line while thinking makes the engine move
    int      ownTime = 0;          // hundredths; 0: no `time` pending
    CEngineCursor* pEngineConsole; // not owned
    CUserFlag&     interruptFlag;  // shared by every xboard listener of the process

private:
    // One line with the interrupt signal ignored; ends the ponder loop when
    // the line closes the interface.
    void ProcessOneLine();
    void PlayMove(const CMove& mv, std::ostream& out);
    void ApplyOwnTime();
    void TakeBack(int count);
    void SetStart(const CPosition& pos);
    void Level(const char* szParams);
    void SearchTime(const char* szParams);
    void SetBoard(const char* szParams, std::ostream& out);
    void Edit(std::istream& in, std::ostream& out);
    // A move text that is a legal move in the engine's position: 1 and mv set.
    int  ParseLegalMove(const char* szText, CMove& mv);
};
