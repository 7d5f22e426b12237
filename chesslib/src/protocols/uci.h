// "UCI": the front end for graphical interfaces and testing tools that speak
// the UCI protocol. It reads their commands as a console interface and turns
// the engine's events into "info" and "bestmove" lines.
//
// A client never tells the engine that a search has ended for good: it waits
// for "bestmove". So every go is answered by exactly one bestmove, whatever
// else arrives, and a timed go searches under the engine's own time
// allocation with the clock the client gave.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "chesslib/listenerui.h"

class CEngineCursor;

class CUCIListener : public CListenerUI {
public:
    CUCIListener(CEngine* pEngine, CEngineCursor* pEngineCursor, CListenerUI* pPrevious,
                 int kind = Permanent);

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
    void UnknownCommand(std::ostream& out, const char* szCmd) override;
    // Reads whole physical lines: a long game's move list does not fit the
    // console's line buffer.
    int  ProcessPendingLine() override;

    void OnNormal() override;
    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;
    void OnBug(const char* szText) override;
    void InfoPV(const CGame& pv, int eval) override;
    void InfoDepth(int depth) override;
    void InfoCurrMove(const CMove& mv, int number, int count) override;
    void InfoGeneral(const char* szText) override;

    // "id name", "id author" and "uciok": the answer to the uci command,
    // also given by the root when a client's first line opens this interface.
    void Identify(std::ostream& out);

    // A go waits for its bestmove.
    int IsSearching() const { return fGoPending; }

    CEngineCursor* pEngineCursor;   // not owned
    int            debug = 0;

    // Longest physical line kept; the rest of a longer one is dropped.
    static constexpr std::size_t MaxLineLength = 1 << 20;

private:
    // What a go asked for, in the engine's units.
    struct CGoLimits {
        int      fPonder = 0;
        int      fInfinite = 0;
        int      fTime[2] = {0, 0};       // wtime / btime given
        uint32_t time[2] = {0, 0};        // hundredths
        uint32_t inc[2] = {0, 0};
        int      movesToGo = 0;           // 0: sudden death
        int      fMoveTime = 0;
        uint32_t moveTime = 0;
        int      depth = 0;               // plies; 0: none
        int      fNodes = 0;
        uint32_t nodes = 0;
    };

    void Position(const char* szParams, std::ostream& out);
    void Go(const char* szParams);
    void Stop();
    void PonderHit();
    // Sets both players' time controls and clocks for the search to come.
    void SetClocks();
    // Asks the engine to move once the depth or node limit is reached.
    void CheckLimits();
    // Answers the pending go at once with the best move known, and stops
    // any search still running for it.
    void FinishGo();
    void WriteBestMove(const char* szMove);
    void WriteInfoString(const char* szPrefix, const char* szText);

    CGoLimits limits;
    int      fGoPending = 0;
    int      fHold = 0;          // infinite or ponder: no bestmove before stop or ponderhit
    int      fForced = 0;        // the engine was told to move for a limit
    int      fRetried = 0;       // searched again without the game's history
    int      lastDepth = 0;
    uint32_t nodeBase = 0;
    int      fNodeBase = 0;
    uint32_t timeCeiling = 0;    // clock reading by which the engine must move
    int      fHaveBest = 0;
    CMove    mvBest{};           // first move of the latest principal variation
};
