// The system's own tablebase files (TBW: White to move, TBB: Black to move)
// and the list of them that a probe consults.
#pragma once

#include "chesslib/position.h"

class CTBList {
public:
    static constexpr int NoAnswer = 32767;

    int IsEmpty() const { return 1; }
    // Score from the side to move's view in the own files' convention, or
    // NoAnswer when no file of the list knows the position.
    int Probe(const CPosition&) const { return NoAnswer; }
    // 1 when a best move was found; mv and score then hold it.
    int BestMove(const CPosition&, CMove&, int&) const { return 0; }
    // A probe answer v (not NoAnswer) as a search score at d plies from the root.
    static int ToSearchScore(int v, int d)
    {
        if (v > 0)
            return 2 * v + 32506 - d;
        if (v < 0)
            return 2 * v - 32507 + d;
        return 0;
    }
};
