/*
 * Drives the search engine through whole endgames, with CTablePlayer attached as its listener.
 * After each finished search, OnNormal plays the engine's move, answers with the tables' best
 * reply and restarts the search, until mate, stalemate or a ply limit. The engine's reported
 * scores are compared with Nalimov probes, and the conversion of table values to search mate
 * scores is checked at several depths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "chesslib/movegen.h"
#include "nalimov/egtb.h"
#include "nalimov/tbindex.h"
#include "search/quarneng.h"
#include "tbtest.h"
#include "util/clock.h"

namespace {

// Plays the engine's side with the engine and the other side with the
// tables' longest defence, until the game ends or a ply limit.
class CTablePlayer : public CEngineListener {
public:
    CTablePlayer(CSearchEngine* pEngineIn, int maxPliesIn) : CEngineListener(pEngineIn), pEng(pEngineIn), maxPlies(maxPliesIn) {}
    void OnProposeMove(const CMove& mv) override
    {
        proposed = mv;
        fProposed = 1;
    }
    void InfoPV(const CGame&, int eval) override { lastEval = eval; }
    void InfoGeneral(const char* sz) override { sGeneral += sz; }
    // Runs only once the engine has fallen back to Neutral, i.e. its search ended. In analysis,
    // without a proposed move, or past maxPlies it stops; otherwise both moves are played and the
    // gear set back to Active to start the next search. Both moves count toward plies.
    void OnNormal() override
    {
        if (pEng->GetGear() != Neutral) return;
        if (fAnalysis || !fProposed || ++plies > maxPlies) {
            pEng->SetGear(Stopped);
            return;
        }
        fProposed = 0;
        pEng->PlayMove(proposed);
        engineMoves++;
        CMoveGenerator gen(pEng->GetPosition());
        // No legal move means the game is over; the result tells mate from stalemate.
        if (!gen.GenerateLegal()) {
            fMate = gen.GetResult() == CMoveGenerator::Mate;
            pEng->SetGear(Stopped);
            return;
        }
        CMove reply;
        int score;
        // BestMove returns 1 when the tables know the position; the reply is their best move for
        // the defender.
        ASSERT_EQ(Nalimov::BestMove(pEng->GetPosition(), reply, score), 1);
        pEng->PlayMove(reply);
        plies++;
        pEng->SetGear(Active);
    }
    CSearchEngine* pEng;
    int maxPlies, plies = 0, engineMoves = 0, fMate = 0, fProposed = 0, fAnalysis = 0;
    int lastEval = 0;
    CMove proposed{};
    std::string sGeneral;
};

// First white-to-move position of the table whose win takes the longest.
CPosition Longest(const char* szName, int& moves)
{
    // Side 0 is White to move. The strict comparison keeps the first index of the largest value.
    const std::vector<int16_t>& v = *ThreeMenGenerator().Values(szName, 0);
    Tb::CMaterial mat;
    Tb::ParseMaterial(szName, mat);
    uint32_t best = 0;
    for (uint32_t i = 0; i < v.size(); i++)
        if (v[i] > v[best]) best = i;
    Tb::CBoard b;
    EXPECT_TRUE(Tb::Decode(mat, best, 0, b));
    CPosition pos;
    Tb::ToPosition(b, pos);
    // Values count plies, so a value of 19 gives (19 + 1) / 2 = 10 moves.
    moves = (v[best] + 1) / 2;
    return pos;
}

}  // namespace

TEST(TbSearch, MatesFromTheLongestPositionsInExactlyTheirDistance)
{
    ThreeMenGenerator();
    ASSERT_EQ(Nalimov::Initialise(ThreeMenFolder().c_str()), 3);
    Nalimov::SetCache(1 << 20);
    for (const char* sz : {"KQK", "KRK"}) {
        SCOPED_TRACE(sz);
        int moves;
        const CPosition start = Longest(sz, moves);
        // The known longest wins: mate in 10 for KQK, in 16 for KRK.
        EXPECT_EQ(moves, sz[1] == 'Q' ? 10 : 16);
        CChrono chrono;
        CSearchEngine engine(&chrono);
        engine.maxDepth = 4;
        CTablePlayer player(&engine, 200);
        player.Attach();
        engine.SetPosition(start);
        engine.SetGear(Active);
        engine.Loop();
        EXPECT_TRUE(player.fMate);
        EXPECT_EQ(player.engineMoves, moves);
        // The root reports the tables' mate as the search's own mate score.
        EXPECT_NE(player.sGeneral.find("Best move found in Nalimov EGTBs\n"), std::string::npos);
        // The last search was the one before the mating move, mate in one: 32759 - (2 * 1 - 1).
        EXPECT_EQ(player.lastEval, 32759 - 1);
        player.Detach();
    }
}

// Without the root's shortcut (analysis), the search's probes give the
// same score as the tables at the root: mate in m is 32759 - (2m - 1).
TEST(TbSearch, SearchScoreAgreesWithTheProbe)
{
    ThreeMenGenerator();
    ASSERT_EQ(Nalimov::Initialise(ThreeMenFolder().c_str()), 3);
    Nalimov::SetCache(1 << 20);
    const struct { const char* szFen; } cases[] = {
        {"8/8/8/3k4/8/8/5R2/K7 w - - 0 1"},     // KRK, White wins
        {"8/8/8/3k4/8/8/5R2/K7 b - - 0 1"},     // KRK, Black loses
        {"8/8/8/8/8/2k5/8/K1Q5 b - - 0 1"},     // KQK, Black loses
        {"8/8/3k4/8/3P4/8/8/3K4 w - - 0 1"},    // KPK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szFen);
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(c.szFen, 0), 0);
        const int v = Nalimov::Probe(pos);
        ASSERT_NE(v, Nalimov::NoAnswer);
        CChrono chrono;
        CSearchEngine engine(&chrono);
        engine.maxDepth = 3;
        // With fAnalysis set, OnNormal stops after the first search, so the ply limit of 0 never
        // matters; the Infinite gear keeps the root from taking the tables' shortcut.
        CTablePlayer player(&engine, 0);
        player.fAnalysis = 1;
        player.Attach();
        engine.SetPosition(pos);
        engine.SetGear(Infinite);
        engine.Loop();
        // At depth 0 the probe's value converts to exactly the root score.
        EXPECT_EQ(player.lastEval, Nalimov::ToSearchScore(v, 0));
        CMove mv;
        int score;
        ASSERT_EQ(Nalimov::BestMove(pos, mv, score), 1);
        EXPECT_EQ(score, v);
        player.Detach();
    }
}

// Nalimov's 32767 - k and CTBList's 127 - k both mean mate in k moves, 2k - 1 plies, e.g. 32751
// with k = 16 gives 32759 - d - 31. -32766 + k is mated after k more moves.
TEST(TbSearch, ConversionsMatchTheMateScores)
{
    // Mated now at d plies from the root, and mating in one from there.
    for (int d : {0, 1, 7, 40}) {
        EXPECT_EQ(Nalimov::ToSearchScore(-32766, d), -32759 + d);
        EXPECT_EQ(Nalimov::ToSearchScore(32766, d), 32759 - d - 1);
        EXPECT_EQ(Nalimov::ToSearchScore(32767 - 16, d), 32759 - d - 31);
        EXPECT_EQ(Nalimov::ToSearchScore(-32766 + 16, d), -32759 + d + 32);
        EXPECT_EQ(CTBList::ToSearchScore(-126, d), -32759 + d);
        EXPECT_EQ(CTBList::ToSearchScore(126, d), 32759 - d - 1);
        EXPECT_EQ(CTBList::ToSearchScore(127 - 16, d), 32759 - d - 31);
        EXPECT_EQ(Nalimov::ToSearchScore(0, d), 0);
        EXPECT_EQ(CTBList::ToSearchScore(0, d), 0);
    }
}

TEST(TbSearch, KRKRIsDrawn)
{
    if (!std::getenv("QUARN_LONG_TESTS"))
        GTEST_SKIP() << "set QUARN_LONG_TESTS to generate KRKR (a minute) and play it";
    const std::string sFolder = NewFolder();
    std::ostringstream log;
    Tb::CGenerator gen(sFolder, log, nullptr);
    ASSERT_EQ(gen.Generate("KRKR"), 0) << log.str();
    ASSERT_EQ(Nalimov::Initialise(sFolder.c_str()), 4);
    Nalimov::SetCache(1 << 20);
    CPosition start;
    ASSERT_EQ(start.SetFEN("8/8/3k4/8/2r5/8/4R3/3K4 w - - 0 1", 0), 0);
    // 0 from the probe is a draw.
    ASSERT_EQ(Nalimov::Probe(start), 0);
    CChrono chrono;
    CSearchEngine engine(&chrono);
    engine.maxDepth = 4;
    CTablePlayer player(&engine, 40);
    player.Attach();
    engine.SetPosition(start);
    engine.SetGear(Active);
    engine.Loop();
    EXPECT_FALSE(player.fMate);
    // A draw is kept to the end: the last search scored 0, and after 40 plies the tables still
    // call the position drawn.
    EXPECT_EQ(player.lastEval, 0);
    EXPECT_EQ(Nalimov::Probe(engine.GetPosition()), 0);
    player.Detach();
}
