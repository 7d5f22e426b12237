// Sizes, replacement rules, mate-score correction and the move check of the
// transposition table, and its invariants under random store/probe runs.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "lowtestutil.h"

using namespace lowtest;

namespace {

const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const uint32_t mvE4 = MakeEngineMove(SquareOf(4, 1), SquareOf(4, 3), 0, 0);

class HashTest : public testing::Test {
protected:
    void SetUp() override
    {
        Load(kszStart);
        h0 = hmCurrent->h;
    }
    void TearDown() override
    {
        hmCurrent->h = h0;
        HashSetSize(DefaultHashBytes);
    }
    // A key of the same bucket (index lo mod N) with another upper half.
    static uint64_t KeyInBucket(uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; }
    uint64_t h0 = 0;
};

}  // namespace

TEST_F(HashTest, Sizes)
{
    struct { unsigned long bytes; unsigned long entries; } tCases[] = {
        { 1000, 83 }, { 1000000, 83333 }, { 12, 1 }, { 11, 1 }, { 0, 1 },
    };
    for (const auto& c : tCases) {
        EXPECT_EQ(HashSetSize(c.bytes), 0);
        EXPECT_EQ(HashEntries(), c.entries) << c.bytes;
        EXPECT_EQ(HashSizeBytes(), c.entries * 12) << c.bytes;
        HashStore(10, LB | UB, mvE4, 3);   // the smallest table still works
        ASSERT_NE(HashProbe(), nullptr) << c.bytes;
    }
    // A size that cannot be had leaves no table; nothing may touch it then.
    for (unsigned long bytes : { ~0ul, ~0ul / 12 * 12 - 100, 1ul << 60 }) {
        EXPECT_EQ(HashSetSize(bytes), 1);
        EXPECT_EQ(HashSizeBytes(), 0u);
        HashClear();
        HashNewSearch();
        HashStore(10, LB, mvE4, 3);
        EXPECT_EQ(HashProbe(), nullptr);
    }
}

TEST_F(HashTest, UpdateKeepsDeeperScoreAndMateThreat)
{
    HashSetSize(1000);
    HashStore(50, LB | MT, mvE4, 6);
    HashNewSearch();
    HashStore(-20, UB, mvE4, 4);   // shallower: only the age is refreshed
    const CHashEntry* pe = HashProbe();
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->score, 50);
    EXPECT_EQ(pe->depth, 6);
    EXPECT_EQ(pe->packed & (LB | UB | MT), LB | MT);
    EXPECT_EQ(pe->packed & HashAgeMask, HashAge());
    HashStore(30, LB | UB, mvE4, 8);  // deeper: replaced, MT stays
    pe = HashProbe();
    EXPECT_EQ(pe->score, 30);
    EXPECT_EQ(pe->packed & (LB | UB | MT), LB | UB | MT);
    EXPECT_EQ(HashMove(pe), mvE4);
}

TEST_F(HashTest, MateScoresAreCorrectedByDistance)
{
    HashSetSize(1000);
    // Mated 5 plies from the root, seen from a node 3 plies deep ...
    hmRoot = iCurrent - 3;
    HashStore(-(32759 - 5), UB, mvE4, 2);
    HashStore(0, LB, mvE4, 1);   // (shallower: does not disturb the score)
    // ... and found again at 1 ply from the root: mated 3 plies from it.
    hmRoot = iCurrent - 1;
    const CHashEntry* pe = HashProbe();
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(HashScore(pe), -(32759 - 3));
    hmRoot = iCurrent;
    HashStore(32759 - 7, LB, mvE4, 5);
    hmRoot = iCurrent - 2;
    EXPECT_EQ(HashScore(HashProbe()), 32759 - 9);
    hmRoot = 0;
}

TEST_F(HashTest, ReplacementInAFullBucket)
{
    HashSetSize(100 * 12);
    const uint32_t lo = 7;   // bucket 7..11
    for (uint32_t hi = 1; hi <= 5; hi++) {
        hmCurrent->h = KeyInBucket(lo, hi);   // fills entries 11 down to 7
        HashStore(int(hi), LB, mvE4, 10);
    }
    // A sixth key starting at entry 7 sees five deeper entries of this search.
    hmCurrent->h = KeyInBucket(lo, 99);
    HashStore(99, LB, mvE4, 5);
    EXPECT_EQ(HashProbe(), nullptr);
    // Next search: refresh four; the one left over from before is the victim.
    HashNewSearch();
    for (uint32_t hi = 1; hi <= 4; hi++) {
        hmCurrent->h = KeyInBucket(lo, hi);
        ASSERT_NE(HashProbe(), nullptr);
    }
    hmCurrent->h = KeyInBucket(lo, 99);
    HashStore(99, LB, mvE4, 5);
    ASSERT_NE(HashProbe(), nullptr);
    hmCurrent->h = KeyInBucket(lo, 5);
    EXPECT_EQ(HashProbe(), nullptr);
    // The shallowest entry at most as deep as the new one goes first.
    hmCurrent->h = KeyInBucket(lo, 100);
    HashStore(100, LB, mvE4, 5);
    ASSERT_NE(HashProbe(), nullptr);
    hmCurrent->h = KeyInBucket(lo, 99);
    EXPECT_EQ(HashProbe(), nullptr);
}

TEST_F(HashTest, MoveCheck)
{
    HashSetSize(1000);
    struct { uint32_t move; bool fFound; } tCases[] = {
        { mvE4, true },
        { MakeEngineMove(SquareOf(4, 2), SquareOf(4, 3), 0, 0), false },   // from an empty square
        { MakeEngineMove(SquareOf(4, 6), SquareOf(4, 4), 0, 0), false },   // a black pawn
        { MakeEngineMove(SquareOf(3, 0), SquareOf(4, 1), 0, 0), false },   // onto an own piece
        { MakeEngineMove(SqE1, SqG1, MoveKingSide, 0), false },             // f1 and g1 occupied
        { MakeEngineMove(SquareOf(6, 0), SquareOf(5, 2), 0, 0), true },    // Nf3
        { MakeEngineMove(SquareOf(6, 0), SquareOf(6, 7), 3, 0), false },   // a knight "promoting"
    };
    for (const auto& c : tCases) {
        HashClear();
        HashStore(0, LB | UB, c.move, 1);
        const CHashEntry* pe = HashProbe();
        EXPECT_EQ(pe != nullptr, c.fFound) << std::hex << c.move;
        if (pe) {
            EXPECT_EQ(HashMove(pe), c.move);
        }
    }
}

// Random stores and probes on a tiny table: what was just stored is found
// with a depth at least as large, exact when the depth is the same; MT bits
// never disappear while an entry lives; mate scores come back corrected.
TEST_F(HashTest, RandomStoreProbeInvariants)
{
    HashSetSize(7 * 12);
    std::mt19937 rng(4242);
    std::map<uint64_t, bool> tHadMT;
    const int root = hmRoot;
    for (int step = 0; step < 200000; step++) {
        const uint32_t key = rng() % 40;
        hmCurrent->h = KeyInBucket(key * 2654435761u, key + 1);
        if (rng() % 50 == 0)
            HashNewSearch();
        hmRoot = iCurrent - int(rng() % 20) ;
        if (rng() % 3) {
            int score = int(rng() % 2001) - 1000;
            if (rng() % 4 == 0)
                score = (rng() & 1) ? 32759 - int(rng() % 60) - (iCurrent - hmRoot) : -32759 + int(rng() % 60) + (iCurrent - hmRoot);
            const uint32_t flags = (rng() & 1 ? LB : 0) | (rng() & 1 ? UB : 0) | (rng() % 5 == 0 ? MT : 0);
            const int depth = int(rng() % 12);
            const CHashEntry* before = HashProbe();
            HashStore(score, flags, mvE4, depth);
            const CHashEntry* pe = HashProbe();
            if (before) {
                ASSERT_NE(pe, nullptr) << "an entry of the key is never lost by its own store";
            }
            if (!pe) {
                tHadMT.erase(hmCurrent->h);
                continue;
            }
            ASSERT_GE(pe->depth, depth);
            if (pe->depth == depth) {
                ASSERT_EQ(HashScore(pe), score);
            }
            if (flags & MT) {
                ASSERT_TRUE(pe->packed & MT);
            }
            if (!before)
                tHadMT[hmCurrent->h] = (flags & MT) != 0;
            else if (flags & MT)
                tHadMT[hmCurrent->h] = true;
        }
        const CHashEntry* pe = HashProbe();
        if (!pe) {
            tHadMT.erase(hmCurrent->h);
            continue;
        }
        auto it = tHadMT.find(hmCurrent->h);
        if (it != tHadMT.end() && it->second) {
            ASSERT_TRUE(pe->packed & MT) << "step " << step;
        }
        ASSERT_EQ(pe->packed & HashAgeMask, HashAge());
    }
    hmRoot = root;
}
