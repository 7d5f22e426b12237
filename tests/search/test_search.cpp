// The engine thinking: node search rules on small positions, the root
// search's decisions, time limits, pondering and the multiple-move mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "eval/eval.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "search/quarneng.h"
#include "util/clock.h"

namespace {

std::string Coord(const CMove& mv)
{
    return MoveToText(mv, StyleCoordinates);
}

// A chronometer the test winds by hand: each lap returns what was set.
class CManualChrono : public CChrono {
public:
    void Lap(uint32_t& elapsed) override
    {
        elapsed = pending;
        pending = 0;
    }
    uint32_t pending = 0;
};

// Records what the engine says; ends the loop once the engine is back in
// Neutral; runs a test's action at polls during the search.
class CEvents : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnNormal() override
    {
        if (pEngine->GetGear() == Neutral)
            pEngine->SetGear(Stopped);
        else if (onPoll)
            onPoll();
    }
    void OnProposeMove(const CMove& mv) override
    {
        proposed.push_back(mv);
        events.push_back("propose " + Coord(mv));
    }
    void OnProposeDraw(int f) override { events.push_back("draw " + std::to_string(f)); }
    void OnResign() override { events.push_back("resign"); }
    void OnMoveMade(const CMove& mv) override { events.push_back("played " + Coord(mv)); }
    void OnGearShift(int g) override { events.push_back(std::string("gear ") + GearName(g)); }
    void InfoGeneral(const char* sz) override { events.push_back(sz); }
    void InfoDepth(int d) override
    {
        depths.push_back(d);
        events.push_back("depth " + std::to_string(d));
    }
    void InfoPV(const CGame& pv, int eval) override
    {
        scores.push_back(eval);
        std::string sz;
        CPosition pos = pv.Start;
        for (const CGameNode* p = pv.Root; p; p = p->Child) {
            sz += (sz.empty() ? "" : " ") + Coord(p->Move);
            pos.Play(p->Move);
        }
        pvs.push_back(sz);
    }
    int Count(const std::string& sz) const { return int(std::count(events.begin(), events.end(), sz)); }
    int IndexOf(const std::string& sz) const
    {
        auto it = std::find(events.begin(), events.end(), sz);
        return it == events.end() ? -1 : int(it - events.begin());
    }

    std::vector<std::string> events;
    std::vector<CMove>       proposed;
    std::vector<int>         depths;
    std::vector<int>         scores;
    std::vector<std::string> pvs;
    std::function<void()>    onPoll;
};

CPosition Fen(const char* sz)
{
    CPosition pos;
    EXPECT_EQ(pos.SetFEN(sz, 0), 0) << sz;
    return pos;
}

int IsLegalIn(const CPosition& pos, CMove mv)
{
    CMoveGenerator gen(pos);
    return gen.FindMove(mv) == 0;
}

// Whether the side to move mates within n moves, by brute force over the
// chess library's generator: a check on the search that shares none of its code.
bool MatesWithin(const CPosition& pos, int n)
{
    if (n <= 0)
        return false;
    CMoveGenerator gen(pos);
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
        CPosition next = pos;
        next.Play(p->mv);
        CMoveGenerator reply(next);
        CMoveNode* q = reply.GenerateLegal();
        if (!q) {
            if (next.IsInCheck())
                return true;
            continue;
        }
        bool fAll = true;
        for (; q && fAll; q = q->pNext) {
            CPosition after = next;
            after.Play(q->mv);
            fAll = MatesWithin(after, n - 1);
        }
        if (fAll)
            return true;
    }
    return false;
}

class SearchTest : public testing::Test {
protected:
    void SetUp() override { events.Attach(); }

    // Thinks in the gear until the engine is back in Neutral.
    void Think(const char* szFen, int gear, int depth)
    {
        if (szFen)
            engine.SetPosition(Fen(szFen));
        engine.maxDepth = depth;
        engine.SetGear(gear);
        engine.Loop();
    }

    // For calling the node search directly: a thinking gear without the loop.
    void Direct()
    {
        engine.SetGear(Infinite);
        engine.fMustStop = 0;
    }

    CManualChrono chrono;
    CSearchEngine engine{&chrono};
    CEvents       events{&engine};
};

// The line and the board as the search must leave them.
struct CLineState {
    int      board[186];
    int      pieces[32];
    int      counts[2];
    int      iCur, iRoot;
    uint64_t h, hPawns;
    int      eval;
    int      lazy;

    static CLineState Take()
    {
        CLineState s;
        std::memcpy(s.board, tBoard, sizeof s.board);
        // Captures and their unmaking reorder the piece lists by design:
        // the lists are compared as sets, kings first, with their indexes.
        std::memcpy(s.pieces, tsqPiece, sizeof s.pieces);
        for (int side = 0; side < 2; side++) {
            int* list = s.pieces + 16 * side;
            for (int i = 0; i < Pieces[side]; i++)
                if (tIndex[list[i]] != 16 * side + i)
                    s.pieces[0] = -99;
            std::sort(list + 1, list + Pieces[side]);
        }
        s.counts[0] = Pieces[0];
        s.counts[1] = Pieces[1];
        s.iCur = iCurrent;
        s.iRoot = hmRoot;
        s.h = hmCurrent->h;
        s.hPawns = hmCurrent->hPawns;
        s.eval = hmCurrent->eval;
        s.lazy = LazyEval(-30000, 30000);
        return s;
    }
    bool operator==(const CLineState& o) const
    {
        if (std::getenv("QUARN_DEBUG_STATE"))
            std::printf("board %d pieces %d counts %d/%d cur %d/%d root %d/%d h %d pawns %d eval %d/%d lazy %d/%d\n",
                        std::memcmp(board, o.board, sizeof board), std::memcmp(pieces, o.pieces, sizeof pieces),
                        counts[0], o.counts[0], iCur, o.iCur, iRoot, o.iRoot, h == o.h, hPawns == o.hPawns, eval,
                        o.eval, lazy, o.lazy);
        return std::memcmp(board, o.board, sizeof board) == 0 && std::memcmp(pieces, o.pieces, sizeof pieces) == 0
               && counts[0] == o.counts[0] && counts[1] == o.counts[1] && iCur == o.iCur && iRoot == o.iRoot
               && h == o.h && hPawns == o.hPawns && eval == o.eval && lazy == o.lazy;
    }
};

// ---------------------------------------------------------------------------
// Mates

struct MateCase {
    const char* fen;
    int         plies;   // to the mate, from the root; negative: the side to move is mated
};

TEST_F(SearchTest, MatesAreFoundWithTheExactScore)
{
    const MateCase cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 1},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
        {"6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1", 1},
        {"k7/8/3K4/8/8/8/8/7R w - - 0 1", 3},
        {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 5},
        // Mate in six (no mate in five exists).
        {"k7/8/8/8/3K4/8/8/7R w - - 0 1", 11},
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", -2},
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.fen);
        events.events.clear();
        events.depths.clear();
        events.scores.clear();
        engine.ClearMemory();
        Think(c.fen, Infinite, 12);
        ASSERT_FALSE(events.scores.empty());
        const int expected = c.plies > 0 ? 32759 - c.plies : -32759 - c.plies;
        EXPECT_EQ(events.scores.back(), expected);
        // The score left the +-32000 window: the same depth once more with
        // the window opened, then the search ends.
        ASSERT_GE(events.depths.size(), 2u);
        EXPECT_EQ(events.depths[events.depths.size() - 1], events.depths[events.depths.size() - 2]);
        EXPECT_EQ(events.Count("Stop after mate-score re-search\n"), 1);
        EXPECT_EQ(events.events[events.events.size() - 2], "gear Neutral");
        // A mate in n, and none shorter, by brute force (short ones only).
        if (c.plies > 0 && c.plies <= 5) {
            const CPosition pos = Fen(c.fen);
            EXPECT_TRUE(MatesWithin(pos, (c.plies + 1) / 2));
            EXPECT_FALSE(MatesWithin(pos, (c.plies + 1) / 2 - 1));
        }
    }
}

TEST_F(SearchTest, NodesWithAHashMoveSearchTheOtherMovesToo)
{
    // White threatens Qg7 mate; ...e5 and ...f6 both block the diagonal. A
    // picker that stops after the hash move sees only the first root move
    // from depth 2 on and calls the position lost.
    Think("r2rb1k1/pp1q1p1p/2n1p1pQ/3p4/5P2/PP1BPR2/1BPN2PP/R5K1 b - - 1 1", Infinite, 4);
    ASSERT_FALSE(events.scores.empty());
    EXPECT_GT(events.scores.back(), -32000);
    EXPECT_EQ(events.Count("Stop after mate-score re-search\n"), 0);
}

TEST_F(SearchTest, ARootMoveThatOnlyTiesKeepsTheOldBest)
{
    // At depth 2 Bd3 fails high on the null window over Be6 (-40) by one
    // point, and the narrow re-search confirms no more: it did not really
    // improve, so Be6 is restored as the best move and the score stays -40.
    engine.ClearMemory();
    Think("4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19", Infinite, 2);
    ASSERT_GE(events.pvs.size(), 3u);
    const size_t n = events.pvs.size();
    EXPECT_EQ(events.pvs[n - 2], "f5d3");
    EXPECT_EQ(events.scores[n - 2], -39);
    EXPECT_EQ(events.pvs[n - 1].substr(0, 4), "f5e6");
    EXPECT_EQ(events.scores[n - 1], -40);
}

TEST_F(SearchTest, ActiveGearProposesTheMatingMove)
{
    Think("6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1", Active, 6);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_EQ(Coord(events.proposed[0]), "b1b8");
    EXPECT_EQ(engine.GetGear(), Stopped);
}

// ---------------------------------------------------------------------------
// Node rules, on the line directly

TEST_F(SearchTest, TerminalNodesScoreDrawAndMateByDistance)
{
    struct Case {
        const char* fen;
        const char* move;   // made first, so that the node lies a ply from the root
        int         expected;
    } const cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", nullptr, 0},              // stalemate
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", nullptr, -32759},   // mated at the root
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8", -32758},    // mated one ply from it
    };
    Direct();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        LoadPosition(Fen(c.fen));
        if (c.move) {
            CMove mv;
            ASSERT_EQ(ParseBasic(c.move, mv), 0);
            MakeMove(FromCMove(mv));
        }
        EXPECT_EQ(engine.Search(1, 1, 3, -32000, 32000), c.expected);
        UnwindToRoot();
    }
}

TEST_F(SearchTest, RepetitionInsideTheLineScoresZero)
{
    Direct();
    const char* szFen = "4k3/8/8/8/8/8/4P3/RN2K3 w - - 0 1";
    LoadPosition(Fen(szFen));
    // White is far ahead, yet after the knight's round trip the root
    // position comes back inside the searched line.
    CPosition pos = Fen(szFen);
    for (const char* sz : {"b1c3", "e8d8", "c3b1", "d8e8"}) {
        CMove mv;
        ASSERT_EQ(ParseBasic(sz, mv), 0);
        ASSERT_TRUE(IsLegalIn(pos, mv));
        MakeMove(FromCMove(mv));
        pos.Play(mv);
    }
    EXPECT_EQ(engine.Search(0, 1, 3, -100, 100), 0);
    UnwindToRoot();
    EXPECT_GE(engine.Search(0, 1, 3, -100, 100), 100);
}

TEST_F(SearchTest, NullMoveIsNotTriedWithOnlyKingAndPawns)
{
    struct Case {
        const char* fen;
        bool        fNullTried;
    } const cases[] = {
        {"4k3/pp6/8/8/8/8/PPPP4/4K3 w - - 0 1", false},
        {"4k3/pp6/8/8/8/8/PPPP4/1R2K3 w - - 0 1", true},   // a rook: 5 units, pawns enough
    };
    Direct();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        LoadPosition(Fen(c.fen));
        // Far above beta, off the principal variation: only the rule can
        // keep the null move out, and then evalNull is beta - 1.
        const int beta = -1000;
        engine.Search(0, 1, 4, beta - 1, beta);
        EXPECT_EQ(hmCurrent->evalNull != beta - 1, c.fNullTried);
    }
}

TEST_F(SearchTest, InCheckAtDepthZeroIsSearchedOnePlyDeeper)
{
    Direct();
    LoadPosition(Fen("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"));
    // Static score above alpha: the node is searched at depth 1 and the mate seen.
    EXPECT_EQ(engine.Search(0, 1, 0, -2000, 2000), -32759);
    // At or below alpha: quiescence, which knows nothing of the mate.
    EXPECT_GT(engine.Search(0, 1, 0, 5000, 5001), -32000);
}

// Counts polls: one per node searched with depth > 0 (interval 0).
class CPollCounter : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnNormal() override { polls++; }
    int polls = 0;
};

TEST_F(SearchTest, EqualRecaptureIsExtendedButNotTheReplyToIt)
{
    struct Case {
        const char* fen;
        int         polls;   // of a depth-1 search for Black after c3xd5
    } const cases[] = {
        // Nb6xd5 takes back a knight for a knight: its node gets depth 1 (a
        // poll); White's Nf4xd5 would be equal too, but is not extended again.
        {"4k3/8/1n6/3n4/5N2/2N5/8/4K3 w - - 0 1", 2},
        // White took a pawn: taking the knight back is no equal recapture.
        {"4k3/8/1n6/3p4/5N2/2N5/8/4K3 w - - 0 1", 1},
    };
    engine.interval = 0;
    CPollCounter counter(&engine);
    counter.Attach();
    Direct();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        LoadPosition(Fen(c.fen));
        CMove mv;
        ASSERT_EQ(ParseBasic("c3d5", mv), 0);
        ASSERT_EQ(MakeRootMove(FromCMove(mv), 0), 0);
        HashClear();
        CEngine::ResetPollCountdown();
        counter.polls = 0;
        engine.Search(1, 1, 1, -32000, 32000);
        EXPECT_EQ(counter.polls, c.polls);
    }
}

TEST_F(SearchTest, NullMoveThatFindsAMateMarksTheNode)
{
    struct Case {
        const char* fen;
        bool        fThreat;
    } const cases[] = {
        // White is a queen up, but Black threatens Re1 mate.
        {"4r1k1/5ppp/8/8/8/8/Q4PPP/6K1 w - - 0 1", true},
        {"4r1k1/5ppp/8/8/8/7P/Q4PP1/6K1 w - - 0 1", false},   // luft: no mate
    };
    Direct();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        LoadPosition(Fen(c.fen));
        HashClear();
        engine.Search(0, 1, 5, -1, 0);
        // Without the threat the null move cuts off and nothing is stored.
        const CHashEntry* pe = HashProbe();
        EXPECT_EQ(pe && (pe->packed & MT), c.fThreat);
    }
}

TEST_F(SearchTest, NodeAtTheEndOfTheLineIsEvaluatedNotExtended)
{
    Direct();
    LoadPosition(Fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10"));
    // Game history fills the line up to a few entries from its end.
    for (int i = 0; i < LineLength - 4; i++)
        ASSERT_EQ(MakeRootMove(NullMove, 0), 0);
    hmCurrent->Reversibles = 0;
    const CLineState before = CLineState::Take();
    const int s = engine.Search(1, 1, 6, -32000, 32000);
    EXPECT_GT(s, -32000);
    EXPECT_LT(s, 32000);
    EXPECT_TRUE(CLineState::Take() == before);
}

// ---------------------------------------------------------------------------
// Root decisions

TEST_F(SearchTest, SingleLegalMoveIsProposedBeforeAnyIteration)
{
    Think("k7/8/8/8/8/8/1r6/K7 w - - 0 1", Active, 0);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_EQ(Coord(events.proposed[0]), "a1b2");
    EXPECT_TRUE(events.depths.empty());
}

TEST_F(SearchTest, DrawnRootProposesADrawWithoutSearching)
{
    Think("4k3/8/8/8/8/8/8/R3K3 w - - 100 80", Active, 0);
    EXPECT_EQ(events.Count("draw 1"), 1);
    EXPECT_TRUE(events.proposed.empty());
    EXPECT_TRUE(events.depths.empty());
    EXPECT_EQ(events.events[events.events.size() - 2], "gear Neutral");
}

TEST_F(SearchTest, ResignsAfterEnoughIterationsAtOrBelowTheThreshold)
{
    struct Case {
        int  resigneval;
        int  depth;
        bool fResign;
    } const cases[] = {
        {500, 4, true},    // four iterations at about -900: count 4 >= 3
        {500, 2, false},   // only two
        {0, 4, false},     // 0: never
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resigneval * 100 + c.depth);
        events.events.clear();
        engine.resigneval = c.resigneval;
        engine.resignplies = 3;
        Think("3qk3/8/8/8/8/8/8/4K3 w - - 0 1", Active, c.depth);
        EXPECT_EQ(events.Count("resign"), c.fResign ? 1 : 0);
        ASSERT_FALSE(events.proposed.empty());
        if (c.fResign) {
            EXPECT_GT(events.IndexOf("resign"), events.IndexOf("propose " + Coord(events.proposed.back())));
        }
    }
}

TEST_F(SearchTest, ForcedBeforeTheFirstRootMoveStillProposesALegalMove)
{
    const char* szFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10";
    engine.SetPosition(Fen(szFen));
    const CLineState before = CLineState::Take();
    engine.interval = 0;
    CEngine::ResetPollCountdown();
    events.onPoll = [&] { engine.ForceMove(); };
    Think(nullptr, Active, 0);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_TRUE(IsLegalIn(Fen(szFen), events.proposed[0]));
    EXPECT_TRUE(CLineState::Take() == before);
}

TEST_F(SearchTest, CommandsDuringTheSearchTakeEffect)
{
    const char* szFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10";
    engine.interval = 0;
    // A gear change stops the search without a proposal.
    CEngine::ResetPollCountdown();
    int polls = 0;
    events.onPoll = [&] {
        if (++polls == 50)
            engine.SetGear(Neutral);
    };
    Think(szFen, Active, 0);
    EXPECT_TRUE(events.proposed.empty());
    // A new position in the middle of the search: the line is the new one's.
    polls = 0;
    const char* szOther = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    events.onPoll = [&] {
        if (++polls == 50)
            engine.SetPosition(Fen(szOther));
    };
    Think(szFen, Infinite, 0);
    EXPECT_TRUE(engine.GetPosition().IsEqual(Fen(szOther)));
    EXPECT_EQ(iCurrent, hmRoot);
    CPosition pos;
    ToCPosition(pos);
    char a[100], b[100];
    pos.GetFEN(a, 1);
    Fen(szOther).GetFEN(b, 1);
    EXPECT_STREQ(a, b);
}

TEST_F(SearchTest, InfiniteToActiveKeepsTheSearchAndProposes)
{
    const char* szFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
    engine.interval = 0;
    CEngine::ResetPollCountdown();
    bool fShifted = false;
    events.onPoll = [&] {
        if (!fShifted && events.depths.size() >= 3) {
            fShifted = true;
            engine.SetGear(Active);
        }
    };
    Think(szFen, Infinite, 5);
    ASSERT_TRUE(fShifted);
    // One search: depths 1 to 5 once each, then the move.
    EXPECT_EQ(events.depths, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(events.Count("Stop because fMustStop\n"), 0);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_TRUE(IsLegalIn(Fen(szFen), events.proposed[0]));
}

// ---------------------------------------------------------------------------
// Properties

TEST_F(SearchTest, SearchLeavesTheLineAtTheRootAndRepeatsItself)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
        "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
        "8/P7/8/8/8/8/6k1/K7 w - - 0 1",
    };
    struct Limit {
        int      depth;
        uint32_t nodes;
    } const limits[] = {{4, 0}, {0, 20000}};
    for (const char* fen : fens)
        for (const Limit& l : limits) {
            SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(l.depth));
            std::vector<std::string> runs[2];
            uint32_t nodes[2];
            for (int run = 0; run < 2; run++) {
                engine.SetPosition(Fen(fen));
                engine.ClearMemory();
                const CLineState before = CLineState::Take();
                events.events.clear();
                events.pvs.clear();
                events.scores.clear();
                engine.maxNodes = l.nodes;
                Think(nullptr, Infinite, l.depth);
                nodes[run] = engine.GetNodes();
                EXPECT_TRUE(CLineState::Take() == before);
                for (size_t i = 0; i < events.pvs.size(); i++)
                    runs[run].push_back(events.pvs[i] + " " + std::to_string(events.scores[i]));
                runs[run].insert(runs[run].end(), events.events.begin(), events.events.end());
            }
            engine.maxNodes = 0;
            EXPECT_EQ(nodes[0], nodes[1]);
            EXPECT_EQ(runs[0], runs[1]);
            EXPECT_FALSE(events.pvs.empty());
        }
}

// ---------------------------------------------------------------------------
// Time

struct TimeCase {
    const char* fen;
    int         moves;
    uint32_t    total, perMove;
    int         fResetNext;   // a following control of the same kind restarts the clock
    uint32_t    used;
    const char* expected;
};

TEST_F(SearchTest, TimeLimitsFollowTheControls)
{
    const TimeCase cases[] = {
        // Sudden death, five minutes.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, 30000, 0, 0, 0,
         "Time limits = 1.p0 : Short = 676; Average = 1353; Long = 5412; Limit = 30000; \n"},
        // 40 moves in two hours: only three quarters of the period's time may go.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 40, 720000, 0, 0, 0,
         "Time limits = 1.p0 : Short = 12600; Average = 25200; Long = 100800; Limit = 540000; \n"},
        // Two minutes and 12 seconds a move, Black at move 10 with 90 seconds used.
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 10", 0, 12000, 1200, 0, 9000,
         "Time limits = 10.p1 : Short = 10124; Average = 11248; Long = 17992; Limit = 22800; \n"},
        // Past the limit already: everything is the limit.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, 100, 0, 0, 5000,
         "Time limits = 1.p0 : Short = 100; Average = 100; Long = 100; Limit = 100; \n"},
        // One second a move, the clock restarting at every move.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1, 100, 0, 1, 0,
         "Time limits = 1.p0 : Short = 100; Average = 100; Long = 100; Limit = 100; \n"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.expected);
        engine.SetPosition(Fen(c.fen));
        const int s = engine.GetPosition().Player;
        CTimeControl& tc = engine.clocks.tc[s];
        tc.Reset();
        tc.moves = c.moves;
        tc.total = c.total;
        tc.perMove = c.perMove;
        tc.fResetClock = c.fResetNext;
        engine.clocks.clock[s] = c.used;
        events.events.clear();
        engine.ComputeTimeLimits();
        ASSERT_FALSE(events.events.empty());
        EXPECT_EQ(events.events.back(), c.expected);
    }
}

TEST_F(SearchTest, NoTimeStopBeforeTheFirstIterationEnds)
{
    // The clock is far past the limit from the start.
    const char* szFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10";
    engine.SetPosition(Fen(szFen));
    engine.clocks.tc[0].total = 100;
    engine.clocks.tc[0].perMove = 0;
    engine.clocks.clock[0] = 5000;
    engine.clocks.fStopped = 0;
    Think(nullptr, Active, 0);
    const int iStop = events.IndexOf("Stop after timeLong\n");
    ASSERT_GE(iStop, 0);
    EXPECT_GT(iStop, events.IndexOf("depth 2"));
    EXPECT_EQ(events.Count("depth 3"), 0);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_TRUE(IsLegalIn(Fen(szFen), events.proposed[0]));
}

TEST_F(SearchTest, TheLastHundredthBeforeTheLimitIsKeptForSendingTheMove)
{
    // One second a move with 99 hundredths gone: the clock reads one
    // hundredth short of the limit, and the search must end there.
    const char* szFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10";
    engine.SetPosition(Fen(szFen));
    CTimeControl& tc = engine.clocks.tc[0];
    tc.moves = 1;
    tc.total = 100;
    tc.perMove = 0;
    tc.fResetClock = 1;
    engine.clocks.clock[0] = 99;
    engine.clocks.fStopped = 0;
    Think(nullptr, Active, 8);  // the depth only bounds a search that missed the limit
    EXPECT_GE(events.IndexOf("Stop after timeLong\n"), 0);
    EXPECT_EQ(events.Count("depth 4"), 0);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_TRUE(IsLegalIn(Fen(szFen), events.proposed[0]));
}

class PonderTest : public SearchTest {
protected:
    // Black ponders on White's reply with a long sudden-death control:
    // the target for Black's move 3 is 10000, so Short 7000, Average 14000.
    void SetUp() override
    {
        SearchTest::SetUp();
        engine.SetPosition(Fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"));
        for (CTimeControl& tc : engine.clocks.tc) {
            tc.total = 310000;
            tc.perMove = 0;
        }
        engine.clocks.fStopped = 0;
        engine.interval = 0;
        CEngine::ResetPollCountdown();
    }
    // Once the ponder search has finished depth 2: wind the clock, then play.
    void PlayAfterDepth2(uint32_t pondered, std::function<void()> play)
    {
        events.onPoll = [this, pondered, play] {
            if (!fDone && events.depths.size() >= 3 && engine.GetGear() == Ponder) {
                fDone = true;
                chrono.pending = pondered;
                play();
            }
        };
    }
    bool fDone = false;
};

TEST_F(PonderTest, ExpectedMoveKeepsTheSearch)
{
    PlayAfterDepth2(2000, [this] { engine.PlayOwnMove(); });
    Think(nullptr, Ponder, 5);
    ASSERT_TRUE(fDone);
    const int iExpected = events.IndexOf("Expected move\n");
    ASSERT_GE(iExpected, 0);
    EXPECT_EQ(events.events[iExpected + 1], "gear Active");
    EXPECT_EQ(events.events[iExpected + 2],
              "Time limits = 3.p1 : Short = 7000; Average = 14000; Long = 56000; Limit = 310000; \n");
    EXPECT_EQ(events.events[iExpected + 3].rfind("played ", 0), 0u);
    EXPECT_EQ(events.Count("Instant reply to pondered move\n"), 0);
    // The search went on to its depth limit and proposed Black's move.
    EXPECT_EQ(events.depths.back(), 5);
    EXPECT_EQ(engine.timeShort, 5000u);
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_TRUE(IsLegalIn(engine.GetPosition(), events.proposed[0]));
    EXPECT_EQ(engine.GetPosition().Player, 1);
}

TEST_F(PonderTest, PonderedPastShortTimeRepliesAtOnce)
{
    PlayAfterDepth2(10000, [this] { engine.PlayOwnMove(); });
    Think(nullptr, Ponder, 20);
    ASSERT_TRUE(fDone);
    const int iInstant = events.IndexOf("Instant reply to pondered move\n");
    ASSERT_GE(iInstant, 0);
    EXPECT_GT(iInstant, events.IndexOf("Expected move\n"));
    EXPECT_EQ(events.depths.back(), 3);   // stopped in the iteration it was in
    ASSERT_EQ(events.proposed.size(), 1u);
    EXPECT_TRUE(IsLegalIn(engine.GetPosition(), events.proposed[0]));
}

TEST_F(PonderTest, OtherMoveStopsThePondering)
{
    PlayAfterDepth2(0, [this] {
        CMove a, b;
        ParseBasic("a2a3", a);
        ParseBasic("h2h3", b);
        engine.PlayMove(engine.mvPondered.SameMove(a) ? b : a);
    });
    Think(nullptr, Ponder, 20);
    ASSERT_TRUE(fDone);
    const int iNot = events.IndexOf("Not expected move\n");
    ASSERT_GE(iNot, 0);
    EXPECT_EQ(events.events[iNot + 1], "gear Neutral");
    EXPECT_TRUE(events.proposed.empty());
    EXPECT_EQ(engine.GetPosition().Player, 1);
    EXPECT_EQ(iCurrent, hmRoot);
    // Not pondering: playing the pondered move does nothing.
    events.events.clear();
    engine.PlayOwnMove();
    EXPECT_TRUE(events.events.empty());
}

// ---------------------------------------------------------------------------
// Multiple-move mode

TEST_F(SearchTest, MultipleModeSearchesWhatTheFlagsAsk)
{
    const char* szFen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";   // six legal moves
    struct Case {
        int         flags;
        int         nBest;
        const char* list;   // moves of the move list, blank-separated
    } const cases[] = {{MultipleAll, 1, ""}, {MultipleList, 1, "e2e4 e1d2"}, {MultipleNBest, 3, ""},
                       {MultipleThreshold, 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        engine.SetPosition(Fen(szFen));
        engine.mFlags = c.flags;
        engine.nBest = c.nBest;
        engine.threshold = 0;
        engine.moveList.clear();
        std::vector<std::string> listed;
        for (const char* p = c.list; *p;) {
            std::string sz(p, std::strcspn(p, " "));
            p += sz.size() + (p[sz.size()] ? 1 : 0);
            CMove mv;
            ASSERT_EQ(ParseBasic(sz.c_str(), mv), 0);
            engine.moveList.push_back(mv);
            listed.push_back(sz);
        }
        events.pvs.clear();
        events.scores.clear();
        events.depths.clear();
        events.events.clear();
        Think(nullptr, Multiple, 2);
        EXPECT_EQ(events.depths, (std::vector<int>{1, 2}));
        EXPECT_EQ(events.events[events.events.size() - 2], "gear Neutral");
        const size_t n = events.pvs.size();
        switch (c.flags) {
        case MultipleAll:
            EXPECT_EQ(n, 12u);
            break;
        case MultipleList: {
            ASSERT_EQ(n, 4u);
            std::vector<std::string> first;
            for (const std::string& pv : events.pvs)
                first.push_back(pv.substr(0, 4));
            std::sort(first.begin(), first.end());
            std::vector<std::string> twice = listed;   // one report per depth
            twice.insert(twice.end(), listed.begin(), listed.end());
            std::sort(twice.begin(), twice.end());
            EXPECT_EQ(first, twice);
            break;
        }
        case MultipleNBest:
            EXPECT_GE(n, 6u);
            break;
        case MultipleThreshold:
            // After the first move of each depth, a move is reported only
            // when it beats the best so far.
            EXPECT_GE(n, 2u);
            break;
        }
    }
    // No legal move: back to Neutral at once.
    events.pvs.clear();
    events.depths.clear();
    engine.mFlags = MultipleAll;
    Think("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", Multiple, 3);
    EXPECT_TRUE(events.pvs.empty());
    EXPECT_EQ(events.depths, (std::vector<int>{1}));
}

}  // namespace
