// The EPD test runner driven by a scripted engine: each record gets a list of
// principal variations (first move, value, nodes, clock) and a final move,
// so counting, timing and the hand-over can be checked exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/enginecontrol.h"
#include "chesslib/enginecursor.h"
#include "chesslib/epdtest.h"
#include "chesslib/game.h"
#include "chesslib/gamefile.h"
#include "chesslib/movegen.h"
#include "quarnrun.h"
#include "quietstdin.h"
#include "util/clock.h"
#include "util/userflag.h"

namespace {

const std::string kEPD = std::string(QUARN_FIXTURES) + "/epd/";


CMove Parse(const CPosition& pos, const char* szSAN)
{
    CMove mv{};
    CMoveGenerator gen(pos);
    EXPECT_EQ(gen.FindMoveByText(szSAN, mv), 0) << szSAN;
    return mv;
}

struct CStep {
    const char* szFirst;     // first move of the reported line
    int         value;
    uint32_t    nodes;
    uint32_t    clock;       // hundredths used by the side to move
    int         fInterrupt;  // the interrupt key is pressed after this line
};

struct CScript {
    std::vector<CStep> steps;
    const char*        szProposal;   // nullptr: the engine gives no move
    int                fSilent = 0;  // not even a depth is reported
};

// Thinks by script: one script per position set, in order. Like the searching
// engine it drops back to Neutral after proposing, unless told otherwise.
class CScriptEngine : public CEngine {
public:
    explicit CScriptEngine(CChrono* pChrono) : CEngine(pChrono) { position.Reset(); }

    void SetPosition(const CPosition& pos) override
    {
        SetGear(Neutral);
        position = pos;
        nPositions++;
        NotifyPositionSet();
    }
    const CPosition& GetPosition() override { return position; }
    void PlayMove(const CMove& mv) override
    {
        position.Play(mv);
        NotifyMoveMade(mv);
    }
    void ClearMemory() override { nClears++; }
    int  GetGear() override { return gear; }
    void SetGear(int g) override
    {
        if (g == gear)
            return;
        fStop = 1;
        gear = g;
        NotifyGearShift(g);
    }
    void ForceMove() override
    {
        fStop = 1;
        nForced++;
    }
    void Loop() override
    {
        while (gear != Stopped) {
            fStop = 0;
            if (gear == Active)
                Think();
            else
                Poll();
        }
    }

    std::vector<CScript> scripts;
    int fNeutralAfterProposal = 1;
    int nPositions = 0;
    int nSearches = 0;
    int nClears = 0;
    int nForced = 0;
    std::vector<int> stepsUsed;

private:
    void Think()
    {
        nSearches++;
        const int index = nPositions - 1;
        if (index < 0 || index >= static_cast<int>(scripts.size())) {
            ADD_FAILURE() << "no script for position " << index;
            SetGear(Stopped);
            return;
        }
        const CScript& script = scripts[index];
        const CPosition root = position;
        // Time passes only when the script says so.
        clocks.SetStopped(1);
        nodes = 0;
        if (!script.fSilent)
            NotifyDepth(1);
        int used = 0;
        for (const CStep& step : script.steps) {
            used++;
            nodes = step.nodes;
            clocks.clock[root.Player ? 1 : 0] = step.clock;
            CGame pv;
            pv.SetStart(root);
            CGameCursor cursor(&pv);
            cursor.AddMove(Parse(root, step.szFirst));
            NotifyPV(pv, step.value);
            if (step.fInterrupt)
                RaiseAllUserFlags();
            Poll();
            if (fStop || gear != Active)
                break;
        }
        stepsUsed.push_back(used);
        if (gear != Active)
            return;
        if (script.szProposal)
            NotifyProposeMove(Parse(root, script.szProposal));
        if (fNeutralAfterProposal || !script.szProposal)
            SetGear(Neutral);
    }

    CPosition position;
    int gear = Neutral;
    int fStop = 0;
};

// The root with the runner, on string streams, reading the given commands.
class CRootRun {
public:
    explicit CRootRun(const std::string& input) : engine(&chrono), cursor(&engine), root(&engine, &cursor), in(input)
    {
        cursor.Attach();
        root.SetInput(&in);
        root.SetOutput(&out);
        root.epdTest.SetError(&err);
        root.fPrompt = 0;
        root.Attach();
        engine.interval = 0;
        CEngine::ResetPollCountdown();
        engine.nPositions = 0;   // the cursor has set one up
    }
    void Run() { engine.Loop(); }

    CQuietStdin    quiet;
    CChrono        chrono;
    CScriptEngine  engine;
    CEngineCursor  cursor;
    CEngineControl root;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
};

TEST(EPDTest, CountsAndReportsTheFirstLineThatKeptTheSolution)
{
    CRootRun r("epdtest " + kEPD + "suite.epd\necho back\n");
    r.engine.scripts = {
        // Found at 40 after a wrong start; two more lines with it and a
        // positive value end the search early (the last step is never seen).
        {{{"Rb1", 10, 500, 20, 0}, {"Ra8#", 32758, 900, 40, 0}, {"Ra8#", 32758, 1500, 60, 0},
          {"Ra8#", 32758, 2000, 80, 0}, {"Rb1", 0, 9000, 300, 0}},
         "Ra8#"},
        // Found, lost, found again: the time and nodes of the reappearance.
        {{{"e4", 20, 100, 10, 0}, {"Nf3", 25, 200, 20, 0}, {"d4", 30, 300, 30, 0}}, "d4"},
        // Right squares, wrong piece.
        {{{"e8=Q", 900, 100, 5, 0}}, "e8=N+"},
    };
    r.Run();
    EXPECT_EQ(r.out.str(),
              "<EPDTest> mate     1 /    1 ! 40          900 \n"
              "<EPDTest> start     2 /    2 ! 30          300 \n"
              "<EPDTest> promotion     2 /    3 ?\n"
              "back\n");
    EXPECT_EQ(r.err.str(),
              "     1 /    1 solved in 40 (900 nodes)\n"
              "     2 /    2 solved in 30 (300 nodes)\n"
              "     2 /    3 \n");
    EXPECT_EQ(r.engine.stepsUsed, (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(r.engine.nForced, 1);
    EXPECT_EQ(r.engine.nClears, 3);
    // One search per record although the engine drops to Neutral after each
    // proposal, after the runner has already asked for the next search.
    EXPECT_EQ(r.engine.nSearches, 3);
    EXPECT_EQ(r.engine.GetGear(), Stopped);   // end of input at the root
}

TEST(EPDTest, NoEarlyStopWithoutAPositiveValue)
{
    CRootRun r("epdtest " + kEPD + "suite.epd\n");
    r.engine.fNeutralAfterProposal = 0;
    r.engine.scripts = {
        {{{"Ra8#", 0, 10, 1, 0}, {"Ra8#", 0, 20, 2, 0}, {"Ra8#", 0, 30, 3, 0}, {"Ra8#", -5, 40, 4, 0}}, "Ra8#"},
        // Proposed without ever leading a reported line: the figures are the
        // proposal's, not the previous record's.
        {{{"Nf3", 5, 70, 7, 0}}, "e4"},
        {{}, "e8=Q"},
    };
    r.Run();
    EXPECT_EQ(r.out.str(),
              "<EPDTest> mate     1 /    1 ! 1           10 \n"
              "<EPDTest> start     2 /    2 ! 7           70 \n"
              "<EPDTest> promotion     3 /    3 ! 0            0 \n");
    EXPECT_EQ(r.engine.nForced, 0);
    EXPECT_EQ(r.engine.stepsUsed, (std::vector<int>{4, 1, 0}));
    EXPECT_EQ(r.engine.nSearches, 3);
}

TEST(EPDTest, RecordsThatCannotBeRunAreSkippedAndCounted)
{
    CRootRun r("epdtest " + kEPD + "bad.epd\n");
    r.engine.scripts = {{{{"Ra8#", 1, 5, 1, 0}}, "Ra8#"}, {{{"Rb1", 1, 5, 1, 0}}, "Rb1"}};
    r.Run();
    EXPECT_EQ(r.out.str(),
              "<EPDTest> good     1 /    1 ! 1            5 \n"
              "<EPDTest> two kings     1 /    2 skipped: illegal position\n"
              "<EPDTest>      1 /    3 skipped: position not understood\n"
              "<EPDTest> avoid only     1 /    4 skipped: no best move\n"
              "<EPDTest> broken move     1 /    5 skipped: best move Qxa8 not understood\n"
              "<EPDTest> mated     1 /    6 skipped: no legal move\n"
              "<EPDTest> last     1 /    7 ?\n");
    EXPECT_EQ(r.err.str(),
              "     1 /    1 solved in 1 (5 nodes)\n"
              "     1 /    2 skipped: illegal position\n"
              "     1 /    3 skipped: position not understood\n"
              "     1 /    4 skipped: no best move\n"
              "     1 /    5 skipped: best move Qxa8 not understood\n"
              "     1 /    6 skipped: no legal move\n"
              "     1 /    7 \n");
    EXPECT_EQ(r.engine.nPositions, 2);
}

TEST(EPDTest, AnEngineThatGivesNoMoveFailsTheRecordAndTheSuiteGoesOn)
{
    CRootRun r("epdtest " + kEPD + "suite.epd\n");
    r.engine.scripts = {{{{"Ra8#", 1, 5, 1, 0}}, nullptr}, {{}, nullptr, 1}, {{}, "e8=Q"}};
    r.Run();
    EXPECT_EQ(r.out.str(),
              "<EPDTest> mate     0 /    1 ? no move proposed\n"
              "<EPDTest> start     0 /    2 ? no move proposed\n"
              "<EPDTest> promotion     1 /    3 ! 0            0 \n");
    // The record with no sign of thinking is asked once more.
    EXPECT_EQ(r.engine.nSearches, 4);
}

TEST(EPDTest, AnEngineFarPastItsTimeLimitIsAskedForItsMove)
{
    CRootRun r("epdtest " + kEPD + "suite.epd\n");
    for (CTimeControl& tc : r.engine.clocks.tc) {
        tc.total = 100;   // one second in all
        tc.perMove = 0;
    }
    const std::vector<CStep> tSteps = {
        {"Rb1", 0, 1, 150, 0}, {"Rb1", 0, 2, 300, 0}, {"Rb1", 0, 3, 301, 0}, {"Rb1", 0, 4, 400, 0}};
    r.engine.scripts = {{tSteps, "Rb1"}, {{{"e4", 0, 1, 300, 0}}, "e4"}, {{}, "e8=Q"}};
    r.Run();
    EXPECT_EQ(r.engine.nForced, 1);
    EXPECT_EQ(r.engine.stepsUsed, (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(r.out.str(),
              "<EPDTest> mate     0 /    1 ?\n"
              "<EPDTest> start     1 /    2 ! 300            1 \n"
              "<EPDTest> promotion     2 /    3 ! 0            0 \n");
}

TEST(EPDTest, FilesThatGiveNoSuite)
{
    CTempFile binary("binary.epd", std::string("\x7f" "ELF\x02\n" "ELF\x00\x01\xff\n\x00\x00", 15));
    const struct {
        std::string name;
        std::string expected;
    } tCases[] = {
        {kEPD + "empty.epd", "back\n"},
        {binary.Path(), "<EPDTest>      0 /    1 skipped: position not understood\nback\n"},
        {kEPD + "missing.epd", "Error : could not open EPD file\nback\n"},
        {"", "Error : could not open EPD file\nback\n"},
        {kEPD, "Error : could not open EPD file\nback\n"},   // a directory
    };
    for (const auto& c : tCases) {
        CRootRun r("epdtest " + c.name + "\necho back\n");
        r.Run();
        EXPECT_EQ(r.out.str(), c.expected) << c.name;
        EXPECT_EQ(r.engine.nSearches, 0) << c.name;
        EXPECT_TRUE(r.engine.IsListening(&r.root)) << c.name;
        EXPECT_FALSE(r.engine.IsListening(&r.root.epdTest)) << c.name;
    }
}

TEST(EPDTest, InterruptKeyHandsTheEngineBack)
{
    CRootRun r("echo before\nepdtest " + kEPD + "suite.epd\necho back\n");
    // A key pressed before the suite starts does not end it.
    RaiseAllUserFlags();
    r.engine.scripts = {{{{"Rb1", 1, 5, 1, 0}}, "Rb1"},
                        {{{"e4", 1, 5, 1, 0}, {"e4", 1, 6, 2, 1}, {"e4", 1, 7, 3, 0}}, "e4"}};
    r.Run();
    EXPECT_EQ(r.out.str(), "before\n<EPDTest> mate     0 /    1 ?\nback\n");
    EXPECT_EQ(r.engine.stepsUsed, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.engine.nPositions, 2);
}

TEST(EPDTest, SolutionsCompareSquaresAndPromotionNotNotation)
{
    CChrono chrono;
    CScriptEngine engine(&chrono);
    CEPDTest runner(&engine, nullptr);
    ASSERT_EQ(ReadEPDLine("8/4P1k1/8/8/8/8/8/K7 w - - bm e8=Q Kb2; am Ka2; id \"x\";", runner.game), 0);
    const CPosition& pos = runner.game.Start;
    CMove flagged = Parse(pos, "e8=Q");
    flagged.Flags ^= 0xFF;
    const struct {
        CMove mv;
        int   expected;
    } tCases[] = {
        {Parse(pos, "e8=Q"), 1}, {flagged, 1}, {Parse(pos, "Kb2"), 1},
        {Parse(pos, "e8=N+"), 0}, {Parse(pos, "e8=R"), 0}, {Parse(pos, "Ka2"), 0}, {Parse(pos, "Kb1"), 0},
    };
    for (const auto& c : tCases)
        EXPECT_EQ(runner.IsSolution(c.mv), c.expected) << int(c.mv.From) << "-" << int(c.mv.To);
}

TEST(EPDTest, TheSearchingEngineRunsASuiteFromTheRoot)
{
    // A fifth of a second a move; the mate is found long before.
    const std::string tc = "setmoves 1\nsetreset\nsettotal 00:00:00,20\nsetpermove 0\nx\n";
    std::string err;
    CQuarnRun r = RunQuarn({}, "prompt off\nengine\nwtc\n" + tc + "btc\n" + tc + "x\nepdtest " + kEPD +
                                   "engine.epd\necho back\n",
                           &err);
    const std::string head = "<EPDTest> back rank     1 /    1 ! ";
    const std::string tail = "<EPDTest> mated     1 /    2 skipped: no legal move\n"
                             "<EPDTest> wrong     1 /    3 ?\nback\n";
    ASSERT_NE(r.out.find(head), std::string::npos) << r.out;
    ASSERT_GT(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(err.substr(0, 24), "     1 /    1 solved in ");
    EXPECT_EQ(err.substr(err.find('\n') + 1), "     1 /    2 skipped: no legal move\n     1 /    3 \n");
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
