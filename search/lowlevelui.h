// "LowLevel": the engine's own board, line, generators, attack tests and
// hash table, inspected and driven by hand. Every command works on the
// single global low-level position.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "cui/consoleui.h"
#include "eval/eval.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"

class CSearchEngine;

class CLowLevelUI : public CConsoleUI {
public:
    // pEngine may be null; when given, commands that change the board or the
    // hash table are refused while it is thinking.
    CLowLevelUI(CConsoleUI* pParentUI, int kindUI, CSearchEngine* pEngine);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    // Deepest perft the command accepts (the line must hold it as well).
    static constexpr int MaxPerftDepth = 10;
    // Most iterations of a performance loop.
    static constexpr unsigned long MaxPerfLoops = 10000000;
    static constexpr unsigned long MaxPerfAttackLoops = 1000000;

private:
    int  Busy(std::ostream& out) const;
    void Reset(const char* szParams, std::ostream& out);
    void Sym(std::ostream& out);
    void MakeMoveCommand(const char* szParams, std::ostream& out);
    void MakeRootCommand(const char* szParams, std::ostream& out);
    void UnmakeMoveCommand(std::ostream& out);
    void Perft(const char* szParams, std::ostream& out);
    void Store(const char* szParams, std::ostream& out);
    void Probe(std::ostream& out);
    void Sd(const char* szParams, std::ostream& out);
    void Perf(int which, const char* szParams, std::ostream& out);

    CSearchEngine* pEngine;
};

// ------------------------------------------------------------------------
// Pieces shared with the other engine interfaces.

// Outcome of reading a move for the engine's position.
enum { MoveOK = 0, MoveUnparsable = 1, MoveIllegal = 2, MoveNoRoom = 3 };
// Reads a move (basic notation "e2e4", "e7e8=Q", "e1g1c", or SAN) and finds
// it among the legal engine moves of the position on the board. Trying a
// move needs a free entry in the line: MoveNoRoom when there is none.
int ReadEngineMove(const char* szText, uint32_t& m);
// A pseudo-legal move of the side to move that is legal: castling not out of
// or through check, no king capture, own king not left attacked. Needs a free
// entry in the line.
int IsLegalEngineMove(uint32_t m);
// The first blank-separated word of a parameter text.
std::string FirstWord(const char* szParams);
// The text without leading and trailing blanks (file names may hold blanks).
std::string TrimmedText(const char* szParams);
// Square name ("e4") of a 0x88 square, or its number in hex when off the board.
std::string SquareName(int sq);
// -1 when the text is not a square name.
int ParseSquareName(const char* sz);
// "e2e4", "e7e8=Q", "e1g1c", "e5d6e", "null" or "none".
std::string EngineMoveText(uint32_t m);
// Lower half, ":", upper half, eight hex digits each.
std::string KeyText(uint64_t h);

// The whole low-level position and line, saved so that a diagnostic that
// loads other positions can give the user's board back afterwards.
class CBoardSnapshot {
public:
    CBoardSnapshot();   // takes the snapshot
    void Restore();     // puts it back, evaluation state included

private:
    int          tBoardSaved[186];
    int          tsqPieceSaved[32];
    int          PiecesSaved[2];
    int          tIndexSaved[128];
    CHistoryMove thmSaved[LineLength];
    int          iCurrentSaved, hmRootSaved, iPVEndSaved, cGamePliesSaved;
    CLoadOrigin  originSaved;
    // The evaluation as prepared for the saved line.
    int          tWorkingSaved[6][128];
    int          tPermanentSaved[6][128];
    CMaterialCounts matSaved;
    int          evalOnMoveSaved, evalLazySaved, ConstantSumSaved, StaticAdjustmentSaved;
    int          PrepDepthSaved, PrepPlySaved, PrepIndexSaved, fWaiverSaved, NodeFunctionsSaved;
    PFNNODEEVAL  tpfnSaved[MaxNodeFunctions];
    uint8_t      t88Saved[128];
};
