/*
 * Manages a book entry's two parallel arrays, moves and their annotation bytes. It finds a move,
 * appends one with a hard cap, adds one according to MarkChange, removes one by shifting, and
 * counts the moves whose byte is 0.
 */
#include "chesslib/bkentry.h"

#include "util/fatal.h"

namespace {
constexpr char kszSourceName[] = "chesslib/bkentry";
}

int CBookEntry::FindMove(const CMove& mv) const
{
    for (int i = 0; i < Moves; i++)
        if (tmv[i].SameMove(mv))
            return i;
    return -1;
}

void CBookEntry::AppendMove(const CMove& mv, uint8_t nag)
{
    FATAL_IF(Moves == MaxMoves);
    tmv[Moves] = mv;
    tNAG[Moves] = nag;
    Moves++;
}

void CBookEntry::AddMove(const CMove& mv, uint8_t nag)
{
    int i = FindMove(mv);
    if (Marks & MarkChange) {
        if (i >= 0)
            tNAG[i] = nag;
        else
            AppendMove(mv, nag);
    } else if (i < 0) {
        AppendMove(mv, 2);
    }
}

void CBookEntry::RemoveMove(int i)
{
    if (i < 0 || i >= Moves)
        return;
    // Shifting both arrays together keeps each move beside its byte and preserves order; an index
    // outside 0..Moves-1 is ignored.
    for (int j = i + 1; j < Moves; j++) {
        tmv[j - 1] = tmv[j];
        tNAG[j - 1] = tNAG[j];
    }
    Moves--;
}

int CBookEntry::CountGoodMoves() const
{
    int n = 0;
    for (int i = 0; i < Moves; i++)
        if (tNAG[i] == 0)
            n++;
    return n;
}
