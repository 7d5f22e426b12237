/*
 * Keeps one transposition table of 12-byte entries, addressed through the 64-bit key h of
 * hmCurrent. The low half picks a bucket of five consecutive entries and supplies nine key bits
 * kept in packed; the high half is stored whole in hUpper. HashProbe and HashStore both scan that
 * bucket for a matching key. Otherwise HashStore replaces the shallowest entry no deeper than the
 * new one, or failing that the shallowest entry from another search age. Mate scores are shifted
 * by the ply distance on store and back in HashScore, so stored scores must be read through
 * HashScore.
 */
#include "lowlevel/hashtable.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "lowlevel/board.h"

namespace {

// Entries per bucket; the table holds Bucket - 1 extra entries past nEntries, so a bucket starting
// at the last index stays inside the allocation.
constexpr int Bucket = 5;
constexpr int MateScore = 32000;

CHashEntry*   tTable = nullptr;
unsigned long nEntries = 0;
// HashAgeMask keeps bits 21 and 22, so HashNewSearch cycles the age through four values: 0x200000,
// 0x400000, 0x600000, then 0 (0x800000 & 0x600000).
uint32_t      age = 0x200000;

// Static object that gives the table its default size during static initialization and frees it at
// exit, leaving the globals empty.
struct CTableOwner {
    CTableOwner() { HashSetSize(DefaultHashBytes); }
    ~CTableOwner()
    {
        std::free(tTable);
        tTable = nullptr;
        nEntries = 0;
    }
} owner;

unsigned long PhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    // When the system does not report its memory, the largest value is returned, so no size is
    // refused on that ground.
    if (pages <= 0 || size <= 0)
        return std::numeric_limits<unsigned long>::max();
    return static_cast<unsigned long>(pages) * static_cast<unsigned long>(size);
}

inline CHashEntry* BucketOf(uint32_t lo) { return tTable + lo % nEntries; }

inline int Clamp16(int v)
{
    return v > 32767 ? 32767 : v < -32768 ? -32768 : v;
}

// The stored move must make sense on the board before anyone makes it: an
// entry of another position with a colliding key must not corrupt the lists.
int MovePlausible(uint32_t packed)
{
    // Fields follow the engine move layout: to in bits 0-6, from in 7-13, flags in 14-19. Masking
    // with 0x77 drops bit 3 of each square, where LB (bit 3) and UB (bit 10) are stored.
    const int to = packed & 0x77;
    const int from = (packed >> 7) & 0x77;
    const int flags = (packed >> 14) & 0x3f;
    const int side = hmCurrent->player;
    const int own = side ? BlackPieceBit : WhitePieceBit;
    const int piece = Board(from);
    if (!(piece & own) || to == from)
        return 0;
    const int target = Board(to);
    // A move onto an own piece or onto any king never fits a legal position, so such an entry is
    // rejected.
    if (target & (own | KingBit))
        return 0;
    switch (flags) {
    case 0:
        return 1;
    case MoveEnPassant: {
        // The captured pawn stands beside the destination on the mover's rank: the rank of from
        // and the file of to.
        const int victim = Board((from & 0x70) | (to & 7));
        return (piece & PawnBit) && target == 0 && (victim & PawnBit) && !(victim & own);
    }
    case MoveKingSide:
    case MoveQueenSide: {
        const int e = side ? SqE8 : SqE1;
        const int rook = side ? BR : WR;
        if (!(piece & KingBit) || from != e || target != 0)
            return 0;
        if (flags == MoveKingSide)
            return to == e + 2 && Board(to + 1) == rook && Board(to - 1) == 0;
        return to == e - 2 && Board(to - 2) == rook && Board(to + 1) == 0 && Board(to - 1) == 0;
    }
    case RookMover:
    case BishopMover:
    case RookMover | BishopMover:
    case KnightBit:
        // A promotion: a pawn from the seventh rank to the last.
        return (piece & PawnBit) && (from >> 4) == (side ? 6 : 1) && (to >> 4) == (side ? 7 : 0);
    default:
        return 0;
    }
}

}  // namespace

int HashSetSize(unsigned long bytes)
{
    std::free(tTable);
    tTable = nullptr;
    nEntries = 0;
    // Example: the default 1000000 bytes gives 83333 entries of 12 bytes.
    unsigned long n = bytes / sizeof(CHashEntry);
    if (n == 0)
        n = 1;
    // More than the machine's memory is taken for a failed allocation
    // before asking: some allocators abort instead of failing on such sizes.
    if (n > std::numeric_limits<size_t>::max() / sizeof(CHashEntry) - Bucket || bytes > PhysicalBytes())
        return 1;
    // calloc zeroes every entry, including the Bucket - 1 extra ones behind the last bucket start.
    tTable = static_cast<CHashEntry*>(std::calloc(n + Bucket - 1, sizeof(CHashEntry)));
    if (!tTable)
        return 1;
    nEntries = n;
    return 0;
}

unsigned long HashSizeBytes() { return nEntries * sizeof(CHashEntry); }
unsigned long HashEntries() { return nEntries; }

void HashClear()
{
    if (tTable)
        std::memset(tTable, 0, (nEntries + Bucket - 1) * sizeof(CHashEntry));
}

void HashNewSearch() { age = (age + 0x200000) & HashAgeMask; }
uint32_t HashAge() { return age; }

const CHashEntry* HashProbe()
{
    if (!tTable)
        return nullptr;
    const uint64_t h = hmCurrent->h;
    const uint32_t lo = uint32_t(h);
    const uint32_t hi = uint32_t(h >> 32);
    CHashEntry* pe = BucketOf(lo);
    for (int k = 0; k < Bucket; k++, pe++) {
        // A hit needs the high half, the nine key bits of the low half and a move that fits the
        // board. It then takes the current age, so the second replacement pass in HashStore passes
        // it over.
        if (pe->hUpper == hi && ((pe->packed ^ lo) & HashKeyMask) == 0 && MovePlausible(pe->packed)) {
            pe->packed = (pe->packed & ~HashAgeMask) | age;
            return pe;
        }
    }
    return nullptr;
}

void HashStore(int score, uint32_t flags, uint32_t move, int depth)
{
    if (!tTable)
        return;
    // Mate scores are kept relative to the node, so they stay true when the
    // entry is found at another distance from the root.
    const int dist = iCurrent - hmRoot;
    // Example: a mate score of 32010 found 3 plies from the root is stored as 32013; HashScore
    // reading it 5 plies from the root returns 32008.
    if (score <= -MateScore)
        score -= dist;
    else if (score >= MateScore)
        score += dist;
    score = Clamp16(score);
    depth = Clamp16(depth);
    // Only the bound and mate-threat bits of flags are kept.
    flags &= LB | UB | MT;

    const uint64_t h = hmCurrent->h;
    const uint32_t lo = uint32_t(h);
    const uint32_t hi = uint32_t(h >> 32);
    CHashEntry* base = BucketOf(lo);

    for (int k = Bucket - 1; k >= 0; k--) {
        CHashEntry* pe = base + k;
        if (pe->hUpper == hi && ((pe->packed ^ lo) & HashKeyMask) == 0) {
            // A mate threat recorded earlier stays set when the same position is stored again.
            const uint32_t mt = (pe->packed | flags) & MT;
            // A shallower result never overwrites a deeper one. The entry then only takes the
            // current age and the mate bit, and keeps its move, bounds and score.
            if (depth >= pe->depth) {
                pe->score = int16_t(score);
                pe->depth = int16_t(depth);
                pe->packed = (lo & HashKeyMask) | (move & HashMoveMask) | mt | age | flags;
            } else {
                pe->packed = (pe->packed & ~HashAgeMask) | age | mt;
            }
            return;
        }
    }

    CHashEntry* victim = nullptr;
    // First pass: the shallowest entry no deeper than the new result. Ties go to the highest
    // index, because the scan runs downwards and needs a strictly smaller depth. Example: new
    // depth 4 against depths 6, 7, 3, 5, 9 takes the 3.
    int limit = depth + 1;
    for (int k = Bucket - 1; k >= 0; k--)
        if (base[k].depth < limit) {
            victim = base + k;
            limit = base[k].depth;
        }
    if (!victim) {
        // Second pass: the shallowest entry of another age with depth below 10000. If every entry
        // is deeper and current, the result is dropped.
        limit = 10000;
        for (int k = Bucket - 1; k >= 0; k--)
            if ((base[k].packed & HashAgeMask) != age && base[k].depth < limit) {
                victim = base + k;
                limit = base[k].depth;
            }
    }
    if (!victim)
        return;
    victim->hUpper = hi;
    victim->packed = (lo & HashKeyMask) | (move & HashMoveMask) | age | flags;
    victim->score = int16_t(score);
    victim->depth = int16_t(depth);
}

uint32_t HashMove(const CHashEntry* pe)
{
    const uint32_t m = pe->packed & HashMoveMask;
    // The to-square is in bits 0-6. The piece now standing on it fills the captured field from bit
    // 20, as Mv in the move generator packs it.
    return m | (uint32_t(Board(m & 0x7f)) << 20);
}

int HashScore(const CHashEntry* pe)
{
    int score = pe->score;
    const int dist = iCurrent - hmRoot;
    if (score <= -MateScore)
        score += dist;
    else if (score >= MateScore)
        score -= dist;
    return score;
}

void HashSetMove(const CHashEntry* pe, uint32_t move)
{
    CHashEntry* p = const_cast<CHashEntry*>(pe);
    // Only the move bits change; key bits, bounds, mate bit and age stay as they were.
    p->packed = (p->packed & ~HashMoveMask) | (move & HashMoveMask);
}

void HashClearBounds(const CHashEntry* pe)
{
    if (!pe)
        return;
    CHashEntry* p = const_cast<CHashEntry*>(pe);
    p->packed &= ~(LB | UB);
}
