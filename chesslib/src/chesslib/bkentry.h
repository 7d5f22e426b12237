// One opening-book entry: the moves known for a position (by its hash key),
// each with an annotation byte. Byte 0 marks a good move; any NAG marks a
// move the book knows but will not play.
#pragma once

#include <cstdint>

#include "chesslib/position.h"

class CBookEntry {
public:
    static constexpr int MaxMoves = 20;
    // Marks
    enum : uint32_t {
        MarkVisited = 1,     // seen by the current walk
        MarkWhite = 2,       // reachable while White plays only good moves
        MarkBlack = 4,       // reachable while Black plays only good moves
        MarkChange = 8       // created or opened for NAG changes by the current add
    };

    // Index of the move with the same From, To and Special, or -1.
    int  FindMove(const CMove& mv) const;
    // Appends at the end; a 21st move is fatal.
    void AppendMove(const CMove& mv, uint8_t nag);
    // With MarkChange set, a known move takes the new byte and an unknown one
    // is appended with it; otherwise a known move is left alone and an
    // unknown one is appended as "?" (2).
    void AddMove(const CMove& mv, uint8_t nag);
    void RemoveMove(int i);
    int  CountGoodMoves() const;

    int32_t     Moves = 0;
    int32_t     MoveNumber = 30000;     // smallest move number a tree walk expanded it at
    CMove       tmv[MaxMoves] = {};
    uint8_t     tNAG[MaxMoves] = {};
    uint32_t    HashLo = 0;
    uint32_t    HashHi = 0;
    uint32_t    Marks = 0;
    CBookEntry* pNext = nullptr;        // same bucket
};
