// Conversion between the chess library's position and move and the engine's.
#pragma once

#include <cstdint>

class CPosition;
struct CMove;

// Resets the line to one entry holding the position (fatal without both kings).
void     LoadPosition(const CPosition& pos);
// The position on the board (hmCurrent) as a CPosition.
void     ToCPosition(CPosition& pos);
// Engine move for a library move in the position on the board (captured
// piece read from the board), and back.
uint32_t FromCMove(const CMove& mv);
CMove    ToCMove(uint32_t m);

// Move number and side to move of the last load, from which ToCPosition
// counts; saved and put back by diagnostics that load other positions.
struct CLoadOrigin {
    int moveNumber;
    int player;
};
CLoadOrigin GetLoadOrigin();
void        SetLoadOrigin(const CLoadOrigin& origin);
