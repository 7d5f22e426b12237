// Transposition table of the search: 12-byte entries addressed by the key h
// of hmCurrent, probed five adjacent entries at a time.
#pragma once

#include <cstdint>

constexpr uint32_t LB = 0x8;        // score is a lower bound
constexpr uint32_t UB = 0x400;      // upper bound (both: exact)
constexpr uint32_t MT = 0x100000;   // mate threat against the side to move
constexpr uint32_t HashMoveMask = 0xffbf7;
constexpr uint32_t HashAgeMask = 0x600000;
constexpr uint32_t HashKeyMask = 0xff800000;
constexpr unsigned long DefaultHashBytes = 1000000;

struct CHashEntry {
    uint32_t hUpper;   // upper half of h
    uint32_t packed;   // move bits, LB, UB, MT, age, key bits 23-31 of the lower half
    int16_t  score;
    int16_t  depth;
};
static_assert(sizeof(CHashEntry) == 12, "hash entries are packed to 12 bytes");

// 0 done; 1 allocation failed or the size exceeds the machine's memory (then
// there is no table until the next success: probe and store do nothing).
// A size below one entry is raised to one entry.
int           HashSetSize(unsigned long bytes);
unsigned long HashSizeBytes();
unsigned long HashEntries();
void          HashClear();
void          HashNewSearch();   // advance the age
uint32_t      HashAge();

// Entry of hmCurrent's key whose move is plausible here, or nullptr.
const CHashEntry* HashProbe();
void              HashStore(int score, uint32_t flags, uint32_t move, int depth);
// Complete engine move of an entry (captured piece read from the board).
uint32_t          HashMove(const CHashEntry* pe);
// Score of an entry, mate scores corrected to the distance from the root.
int               HashScore(const CHashEntry* pe);
// Rewrites the move bits of an entry found by HashProbe.
void              HashSetMove(const CHashEntry* pe, uint32_t move);
// Drops the bounds of an entry (nullptr: nothing); its move stays usable.
void              HashClearBounds(const CHashEntry* pe);
