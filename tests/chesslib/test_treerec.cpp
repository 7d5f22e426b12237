#include <gtest/gtest.h>

#include <vector>

#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/treerec.h"

namespace {

// Walks the legal-move tree from the position in depth-first order, as a
// search makes and unmakes moves, until budget nodes have been entered.
void Walk(CTreeRecorder& rec, const CPosition& pos, int depth, long& budget)
{
    if (depth == 0)
        return;
    CMoveGenerator gen(pos);
    std::vector<CMove> moves;
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext)
        moves.push_back(p->mv);
    for (const CMove& mv : moves) {
        if (budget <= 0)
            return;
        budget--;
        rec.EnterNode(mv);
        CPosition next = pos;
        next.Play(mv);
        Walk(rec, next, depth - 1, budget);
        rec.LeaveNode();
    }
}

CPosition Start()
{
    CPosition pos;
    pos.Reset();
    return pos;
}

TEST(TreeRecorder, NodeLimitStopsTheTreeNotTheCount)
{
    CTreeRecorder rec;
    rec.SetRecording(1);
    rec.nodeLimit = 1000;
    rec.StartSearch(Start());
    long budget = 5000;
    Walk(rec, Start(), 3, budget);
    rec.EndIteration();
    EXPECT_EQ(rec.GetNodes(), 5000u);
    ASSERT_EQ(rec.GetPlies(), 1);
    EXPECT_EQ(CGame::CountNodes(rec.GetPly(0)->Root), 1000u);
}

TEST(TreeRecorder, OneGamePerIterationWithTheSearchShape)
{
    CTreeRecorder rec;
    rec.SetRecording(1);
    rec.StartSearch(Start());
    for (int depth = 1; depth <= 2; depth++) {
        long budget = 1000000;
        Walk(rec, Start(), depth, budget);
        rec.EndIteration();
    }
    EXPECT_EQ(rec.GetNodes(), 20u + 420u);
    ASSERT_EQ(rec.GetPlies(), 2);
    const CGame* pFirst = rec.GetPly(0);
    const CGame* pSecond = rec.GetPly(1);
    EXPECT_EQ(CGame::CountNodes(pFirst->Root), 20u);
    EXPECT_EQ(CGame::CountNodes(pSecond->Root), 420u);
    // Every root move is a sibling at the first level, each with its replies.
    int siblings = 0;
    for (const CGameNode* p = pSecond->Root; p; p = p->Next) {
        siblings++;
        EXPECT_EQ(p->Parent, nullptr);
        int replies = 0;
        for (const CGameNode* q = p->Child; q; q = q->Next)
            replies++;
        EXPECT_EQ(replies, 20);
    }
    EXPECT_EQ(siblings, 20);
    EXPECT_EQ(rec.GetPly(2), nullptr);
    EXPECT_EQ(rec.GetPly(-1), nullptr);

    // A new search drops the plies of the previous one.
    rec.StartSearch(Start());
    EXPECT_EQ(rec.GetPlies(), 0);
    EXPECT_EQ(rec.GetNodes(), 0u);
}

TEST(TreeRecorder, RecordingOffKeepsNothingButCounts)
{
    CTreeRecorder rec;
    rec.StartSearch(Start());
    long budget = 1000;
    Walk(rec, Start(), 3, budget);
    rec.EndIteration();
    EXPECT_EQ(rec.GetNodes(), 1000u);
    EXPECT_EQ(rec.GetPlies(), 0);

    // Switched off in the middle of a search: the rest is not recorded.
    rec.SetRecording(1);
    rec.StartSearch(Start());
    budget = 30;
    Walk(rec, Start(), 2, budget);
    rec.SetRecording(0);
    budget = 30;
    Walk(rec, Start(), 2, budget);
    rec.EndIteration();
    EXPECT_EQ(rec.GetNodes(), 60u);
    EXPECT_EQ(rec.GetPlies(), 0);
}

}  // namespace
