// Pawn-structure analysis and score, cached by the pawn key: pawns move
// rarely, so one analysis serves most of a search tree.
#pragma once

#include <cstdint>

#include "lowlevel/board.h"

constexpr int PawnTableSize = 8192;   // entries, addressed by the low 13 bits of hPawns
constexpr int NoPawn = -1;

struct CPawnEntry {
    uint32_t hKey;               // upper half of hPawns
    int16_t  eval;               // structure score, White's view
    uint8_t  fValid;
    uint8_t  OpenFiles;          // bit f: no pawn of either side on file f
    uint8_t  tCount[2];          // pawns per side
    uint8_t  tFiles[2];          // bit f: the side has a pawn on file f
    uint8_t  tPassed[2];         // bit f: the side's most advanced pawn on file f is passed
    uint8_t  tFirstPP[2];        // square of the side's most advanced passed pawn, 0x80 none
    uint8_t  tDist[2];           // moves that pawn needs to promote on its own, 8 none
    int8_t   tSingleFirstP[2][8];  // row of the most advanced pawn per side and file, NoPawn none
    int8_t   tLastP[2][8];         // row of the least advanced pawn, NoPawn none
};

extern CPawnEntry tPawnTable[PawnTableSize];

// Marks of the structure on the board at the last preparation, per 0x88 square.
enum : uint8_t {
    PsWhitePawn = 0x01, PsBlackPawn = 0x02,
    PsWhiteAttack = 0x04, PsBlackAttack = 0x08,   // attacked by a pawn of that colour
    PsWhiteRookMark = 0x10,   // weak black pawn a white rook can press from behind
    PsBlackRookMark = 0x20,
    PsWhiteBlock = 0x40,      // stops a white bishop: own pawn, or enemy pawn defended by a pawn
    PsBlackBlock = 0x80
};
extern uint8_t t88PawnStruct[128];

// Entry of the structure on the board (analysed when the slot holds another).
const CPawnEntry& PawnEntry(uint64_t hPawns);
inline const CPawnEntry& CurrentPawnEntry() { return PawnEntry(hmCurrent->hPawns); }
void  ClearPawnTable();
// Rebuilds t88PawnStruct from the board.
void  MarkPawnStructure();
// Smallest promotion distance of both sides' passed pawns (8 none).
int   DistToQueen(const CPawnEntry& pe);
// Only kings and pawns on the board.
int   IsPawnEnding();
// Pawns of a side in the structure on the board (the null-move rule reads it).
int   PawnStructureCount(int side);

// The per-node function of the structure: the cached score plus the bonus of
// passed pawns whose path to the last rank is free of pieces (White's view).
int   PawnStructureEval();

// Moves a lone pawn of `side` on sqPawn needs to promote when the defending
// king on sqKing cannot catch it, 0 when it can (rule of the square). The own
// king on sqOwnKing costs a move when it stands in the pawn's path.
int   UnstoppableMoves(int side, int sqPawn, int sqKing, int sqOwnKing, int fPawnToMove);
// The console's race: White pawn against the black king.
inline int PawnRace(int fWhiteToMove, int sqBlackKing, int sqWhitePawn, int sqWhiteKing)
{
    return UnstoppableMoves(0, sqWhitePawn, sqBlackKing, sqWhiteKing, fWhiteToMove);
}
// The per-node pawn-race function (White's view, within +-RaceBound).
constexpr int RaceBound = 300;
int   PawnRaceEval();
