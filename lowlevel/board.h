// The engine's own position: a padded 0x88 board of piece codes, piece lists
// and the search line of history entries. One global instance per process;
// everything in the searching engine reads and writes it in place.
#pragma once

#include <cstdint>

// Squares: 0x88 numbering, a8 = 0, h8 = 7, a1 = 0x70, h1 = 0x77.
constexpr int SqA8 = 0x00, SqD8 = 0x03, SqE8 = 0x04, SqF8 = 0x05, SqG8 = 0x06, SqH8 = 0x07;
constexpr int SqA1 = 0x70, SqD1 = 0x73, SqE1 = 0x74, SqF1 = 0x75, SqG1 = 0x76, SqH1 = 0x77;
inline int OnBoard(int sq) { return (sq & 0x88) == 0; }
inline int SquareOf(int file, int rank) { return 16 * (7 - rank) + file; }

// Piece code bits. The colour bits are not called BlackBit/WhiteBit because
// the chess library's position header already uses BlackBit for its own
// (different) code and both headers meet in the conversion code.
constexpr int RookMover = 0x01, BishopMover = 0x02, KnightBit = 0x04, PawnBit = 0x08,
              KingBit = 0x10, BlackPieceBit = 0x20, WhitePieceBit = 0x40, OFFBOARD = 0x80;
constexpr int WK = 0x50, WQ = 0x43, WR = 0x41, WB = 0x42, WN = 0x44, WP = 0x48;
constexpr int BK = 0x30, BQ = 0x23, BR = 0x21, BB = 0x22, BN = 0x24, BP = 0x28;
// 0 white, 1 black, 2 empty square
inline int ColourOf(int piece) { return 2 - ((piece >> 5) & 3); }

// Engine move: to 0-6, from 7-13, special 14-19, captured piece 20-26.
constexpr int MoveEnPassant = 8, MoveKingSide = 0x10, MoveQueenSide = 0x20;   // special flags
constexpr uint32_t NullMove = 0x8000408;   // to 8, from 8, captured 0x80
constexpr uint32_t NoMove = 0xfc000;       // all special bits: the root of a conversion
inline int MoveTo(uint32_t m) { return m & 0x7f; }
inline int MoveFrom(uint32_t m) { return (m >> 7) & 0x7f; }
inline int MoveFlags(uint32_t m) { return (m >> 14) & 0x3f; }
inline int MoveCaptured(uint32_t m) { return (m >> 20) & 0x7f; }
inline int IsNullMove(uint32_t m) { return (m & 8) != 0; }
inline uint32_t MakeEngineMove(int from, int to, int flags, int captured)
{
    return uint32_t(to) | (uint32_t(from) << 7) | (uint32_t(flags) << 14) | (uint32_t(captured) << 20);
}

// Board: square s lives at tBoard[s + 33]; the margins and 0x88 holes hold OFFBOARD.
extern int tBoard[186];
inline int& Board(int sq) { return tBoard[sq + 33]; }

// Piece lists: 0..15 white, 16..31 black; element 0 / 16 is the king.
extern int tsqPiece[32];
extern int Pieces[2];       // used length of each half, king included
extern int tIndex[128];     // list element of the piece on an occupied square

// One entry per ply of the line (game history below hmRoot, search above).
struct CHistoryMove {
    int      player;         // side to move here: 0 white, 1 black (alternates through the line)
    int      sqEnPassant;    // square of a pawn just pushed two squares, or 0
    int      Reversibles;
    int      CastlingFlags;  // 1 WK-side, 2 WQ-side, 4 BK-side, 8 BQ-side
    uint64_t h;              // lower half first in memory (little-endian)
    uint64_t hPawns;
    int      eval;           // incremental table sum, side to move's view
    uint32_t move;           // the move that led here
    int      evalNull;
    uint32_t mvBest;
    uint32_t mvKiller[2];
};

constexpr int LineLength = 200;
extern CHistoryMove  thmLine[LineLength];
extern CHistoryMove* hmCurrent;
extern int           iCurrent;   // index of hmCurrent
extern int           hmRoot;     // index of the search root
extern int           iPVEnd;     // how far the principal line of this iteration reaches
extern int           cGamePlies; // root moves made since the load (for move numbers)

// Zobrist keys, drawn once at start-up from CRandom(0) in a fixed order, so a
// position hashes the same in every run.
extern uint64_t thPiece[0x51][120];
extern uint64_t thEnPassant[120];
extern uint64_t thCastling[16];
extern uint64_t hWhiteToMove;
void InitKeys();   // idempotent; also run by a static initialiser

// Incremental evaluation tables, one per piece code, indexed by 0x88 square.
// The evaluation sets them; until then every entry points at zeros.
extern int* tpEvalTable[0x80];
void ResetEvalTables();   // back to the zero tables

// Called where a new root has been set up (load, make-root-move). Null: eval
// of the current entry is just recomputed from the tables.
extern void (*pfnPrepareRoot)();
void PrepareRoot();           // calls the hook, or the default below
int  ComputeEval();           // sum of tables, side to move's view (no hook)

// Move making. MakeMove and MakeNullMove trust their caller: the search
// keeps its depth inside the line (LineFull() before a move is the test),
// and MakeRootMove refuses a move when the line is full. An assert (live in
// builds without NDEBUG, as ours) stops the process rather than let a move
// be written past the end.
void MakeMove(uint32_t m);
void UnmakeMove();
void MakeNullMove();
void UnmakeNullMove();
inline int LineFull() { return iCurrent >= LineLength - 1; }

// Keys from scratch for the position on the board and hmCurrent's state.
void ComputeKeys(uint64_t& h, uint64_t& hPawns);

int  IsDraw();                          // 50-move rule or repetition
// 0 done; 1 refused, the line is full; 2 refused, not a legal move here.
// A null move is accepted (it passes the turn in the game).
int  MakeRootMove(uint32_t m, int trim);
void UnwindToRoot();

// Loads the empty board with entry 0 reset (both kings missing); used by the
// conversion before placing pieces.
void ClearBoard();
// Places a piece on an empty square while setting up (list and index).
void PutPiece(int sq, int piece);
// Makes the player fields alternate from entry 0 on.
void SetAlternatingPlayers(int player0);
