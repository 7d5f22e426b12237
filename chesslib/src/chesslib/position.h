// The chess library's position value and its 32-bit move.
// Squares 0..63 (a1 = 0, h1 = 7, a8 = 56); piece codes K 0, Q 1, R 2, B 4,
// N 6, P 8, plus 16 for Black; 255 is an empty square.
#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>

enum : uint8_t {
    King = 0, Queen = 1, Rook = 2, Bishop = 4, Knight = 6, Pawn = 8,
    BlackBit = 16, Empty = 255
};

// Special codes of CMove
enum : uint8_t {
    SpecialNone = 0, SpecialPromotion = 16, SpecialEnPassant = 32,
    SpecialQueenSide = 64, SpecialKingSide = 128
};

// Flags byte of CMove: bits 0-2 piece index in "?KQRBNP", then notation bits.
enum : uint8_t {
    FlagPieceMask = 7, FlagShowFile = 8, FlagShowRank = 16, FlagCapture = 32,
    FlagCheck = 64, FlagMate = 128   // 128 without 64: not yet annotated
};

struct CMove {
    uint8_t From;
    uint8_t To;
    uint8_t Special;
    uint8_t Flags;

    // The book code stores moves as 32-bit words.
    uint32_t AsLong() const { uint32_t l; std::memcpy(&l, this, 4); return l; }
    static CMove FromLong(uint32_t l) { CMove mv; std::memcpy(&mv, &l, 4); return mv; }
    bool IsNull() const { return From == To; }
    // Same move for the engine and the books: squares and special, not notation.
    bool SameMove(const CMove& other) const
    {
        return From == other.From && To == other.To && Special == other.Special;
    }
    bool operator==(const CMove& other) const { return AsLong() == other.AsLong(); }
};
static_assert(sizeof(CMove) == 4, "CMove must be exactly 32 bits");

class CPosition {
public:
    // Setting up
    void Reset();                                  // the starting position
    void Clear();                                  // the empty board
    int  SetFEN(const char* szText, int fEPD);     // 0 = read, 1 = refused
    void GetFEN(char* szBuffer, int fEPD) const;   // szBuffer: at least 100 bytes

    // Playing
    void Play(const CMove& mv);                    // no legality check

    // Questions
    int  IsLegal() const;
    int  IsInCheck() const;
    int  IsAttacked(int sq, int colour) const;     // colour 0 White, 1 Black
    void Symmetrical(CPosition& dest) const;
    int  IsEqual(const CPosition& other) const;
    void HashCode(uint32_t& ul1, uint32_t& ul2) const;
    void Display(std::ostream& out) const;

    uint8_t Board[64];
    uint8_t Player;        // 0 White, 1 Black
    uint8_t BlackOO;
    uint8_t WhiteOO;
    uint8_t BlackOOO;
    uint8_t WhiteOOO;
    uint8_t EnPassant;     // target square, 0 = none
    int32_t Reversibles;
    int32_t MoveNumber;
};

// Length of the text GetFEN may write, terminator included.
constexpr int FENBufferSize = 100;

// Builds the position hash keys (once; HashCode also builds them on first use).
void InitPositionHashKeys();

// Square helpers
// The squares a knight on sq reaches, ended by -1.
const int8_t* KnightTargets(int sq);
inline int SquareFile(int sq) { return sq & 7; }
inline int SquareRank(int sq) { return sq >> 3; }
inline bool IsPawn(uint8_t piece) { return (piece & 15) == Pawn; }
