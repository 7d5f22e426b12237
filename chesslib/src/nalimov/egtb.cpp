#include "nalimov/egtb.h"

namespace Nalimov {

namespace {
long lCacheSize = 0;
int  fCrc = 0;
}  // namespace

int  Initialise(const char*) { return 0; }
void SetCache(long) { lCacheSize = 0; }
int  Probe(const CPosition&) { return NoAnswer; }
int  BestMove(const CPosition&, CMove&, int&) { return 0; }
void Close() {}

int   MaxPieces() { return 0; }
long  MemoryUsed() { return 0; }
long  CacheSize() { return lCacheSize; }
int&  CrcFlag() { return fCrc; }
const char* CreditText() { return ""; }

int ToSearchScore(int v, int d)
{
    if (v > 0)
        return 2 * v - 32774 - d;
    if (v < 0)
        return 2 * v + 32773 + d;
    return 0;
}

}  // namespace Nalimov
