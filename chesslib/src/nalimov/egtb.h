// The Nalimov tablebase module: one process-wide state, a probe that scores a
// CPosition, the best tablebase move of a root position and the cache. The
// probing code behind it is our own; until tables are registered every probe
// answers NoAnswer.
#pragma once

#include "chesslib/position.h"

namespace Nalimov {

constexpr int NoAnswer = 32767;

// Registers every table found in a "," or ";" separated list of folders and
// returns the largest number of men of any of them (0: none).
int  Initialise(const char* szPaths);
// Hands the probing code a decompression cache of lSize bytes (0: none).
void SetCache(long lSize);
// Score from the side to move's view: 0 draw, > 0 a win (larger is faster),
// < 0 a loss, NoAnswer when no registered table knows the position.
int  Probe(const CPosition& pos);
// 1 when a winning move was found or every move had an answer; mv and score
// then hold the first best move and its value for the side to move.
int  BestMove(const CPosition& pos, CMove& mv, int& score);
void Close();

int   MaxPieces();
long  MemoryUsed();
long  CacheSize();
int&  CrcFlag();
const char* CreditText();

// A probe answer v (not NoAnswer) as a search score for the side to move at
// a node d plies from the root: a mate in the search's own mate scores.
int ToSearchScore(int v, int d);

}  // namespace Nalimov
