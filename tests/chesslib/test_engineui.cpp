/*
 * Drives the engine console interface with command text and checks both the replies and the engine
 * fields they set. Times are printed in hundredths of a second and entered as hh:mm:ss,cc. The
 * time-control and position editors work on a copy that x stores back, and an illegal position is
 * refused. Gears are chosen by first letter, and the cursor interface moves both the game cursor
 * and the engine.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/engineui.h"
#include "chesslib/notation.h"
#include "test_engine_fake.h"
#include "util/clock.h"

namespace {

class EngineUITest : public testing::Test {
protected:
    std::string Run(const std::string& lines)
    {
        std::istringstream in(lines);
        std::ostringstream out;
        CEngineUI ui(nullptr, CConsoleUI::Modal, &engine);
        ui.fPrompt = 0;
        ui.Run(in, out);
        return out.str();
    }
    CChrono chrono;
    CTestEngine engine{&chrono};
};

TEST_F(EngineUITest, ClocksAndTimeLeft)
{
    // One minute is 6000, a bare 12 is read as 12 hours (4320000), and 1.5 s is 150.
    EXPECT_EQ(Run("clocks\nwclock 00:01:00,00\nwclock\nbclock 12\noptime 00:00:01,50\n"),
              "off\n6000\n6000\n4320000\n150\n");
    // Default control: one minute for move 1.
    engine.clocks.clock[0] = 5000;
    engine.clocks.clock[1] = 6001;
    // The default limit of 6000 leaves 1000 for White; Black's 6001 is past it.
    EXPECT_EQ(Run("wleft\nbleft\n"), "1000\nTime limit exceeded\n");
    EXPECT_EQ(Run("clocks on\nclocks\nclocks off\n"), "on\non\noff\n");
    EXPECT_EQ(engine.clocks.fStopped, 1);
}

TEST_F(EngineUITest, TimeControlIsEditedOnACopyAndStoredBack)
{
    // The editor's commands print nothing, and x stores the copy into White's control only.
    EXPECT_EQ(Run("wtc\nsetmoves 40\nsettotal 02:00:00,00\nx\n"), "");
    EXPECT_EQ(engine.clocks.tc[0].moves, 40);
    // Two hours in hundredths is 720000.
    EXPECT_EQ(engine.clocks.tc[0].total, 720000u);
    EXPECT_EQ(engine.clocks.tc[1].moves, 0);
}

TEST_F(EngineUITest, GearsByFirstLetter)
{
    // An unknown letter and a missing argument both fail; active, m and s pick the gear by its
    // first letter.
    EXPECT_EQ(Run("gear\nsetgear x\nsetgear\nsetgear active\ngear\nsetgear m\ngear\nsetgear s\ngear\n"),
              "Neutral\nError: unknown gear\nError: unknown gear\nActive\nMultiple\nStopped\n");
}

TEST_F(EngineUITest, NumbersMultipleModeAndMoves)
{
    EXPECT_EQ(Run("nbest\nnbest 4\nthreshold -30\nmflags\nmflags 9\ninterval\ninterval 0\nname\n"),
              "1\n4\n-30\n2\n9\n500\n0\n\n");
    EXPECT_EQ(engine.nBest, 4);
    EXPECT_EQ(engine.interval, 0);
    // e4 and Nf3 are read in standard notation and stored as e2e4 and g1f3; Ke2 from the start
    // position and an empty argument both fail.
    EXPECT_EQ(Run("addlist e4\naddlist Nf3\naddlist Ke2\naddlist\nmovelist\nresetlist\nmovelist\n"),
              "Error parsing move\nError parsing move\ne2e4 g1f3 \n\n");
    // After e2e4 Black is to move, so the same move again is illegal, and e2 alone cannot be
    // parsed.
    EXPECT_EQ(Run("move e2e4\nmove e2\nmove e2e4\n"), "Impossible to parse move\nError: illegal move\n");
    EXPECT_EQ(engine.position.Player, 1);
}

TEST_F(EngineUITest, TreeRecordingCommands)
{
    // With nothing recorded, tree without a number asks for ply -1 and tree 3 for ply 3, and both
    // are refused.
    EXPECT_EQ(Run("rectree\nrectree on\nnodelimit\nnodelimit 1000\nplies\ntree\ntree 3\n"),
              "off\non\n0\n1000\n0\n"
              "Error: no recorded tree for ply -1 (0 plies recorded)\n"
              "Error: no recorded tree for ply 3 (0 plies recorded)\n");
    EXPECT_EQ(engine.GetRecording(), 1);
    EXPECT_EQ(engine.nodeLimit, 1000u);
}

TEST_F(EngineUITest, SetposReplacesThePosition)
{
    // setpos opens a position editor whose prompt command prints off; x hands the edited position
    // to the engine.
    EXPECT_EQ(Run("setpos\nprompt\nsetfen 4k3/8/8/8/8/8/8/4K3 b - - 0 9\nx\n"), "off\n");
    EXPECT_EQ(engine.position.MoveNumber, 9);
    // clear leaves an illegal position, which is refused when x closes the editor.
    EXPECT_EQ(Run("setpos\nclear\nx\n"), "Error: illegal position, the engine keeps its own\n");
    EXPECT_EQ(engine.position.MoveNumber, 9);
    EXPECT_EQ(Run("clearmem\nforce\n"), "");
}

TEST_F(EngineUITest, HelpText)
{
    std::string help = Run("?\n");
    const std::string tail =
        "setgear <gear> .. set the gear (<gear> in {s, n, p, i, a, m})\n"
        "gear ............ display the current gear\n"
        "force ........... force the computer to play a move\n"
        "\n";
    ASSERT_GT(help.size(), tail.size());
    EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
    EXPECT_NE(help.find("myself <n> ...... call recursively this interface <n> times\n\n"
                        "ClocksPair commands\n~~~~~~~~~~~~~~~~~~~\n"),
              std::string::npos);
    EXPECT_NE(help.find("rectree [on|off]  get[set] search tree recording\n"), std::string::npos);
    EXPECT_NE(help.find("                   8: moves > best - threshold\n\nEngine Commands\n"),
              std::string::npos);
}

TEST(EngineCursorUI, CommandsMoveTheCursorAndTheEngine)
{
    CChrono chrono;
    CTestEngine engine(&chrono);
    CEngineCursor cursor(&engine);
    cursor.Attach();
    CMove mv;
    ParseBasic("g1f3", mv);
    engine.PlayMove(mv);
    std::istringstream in("-\n+\n+\nreset\n?\n");
    std::ostringstream out;
    CEngineCursorUI ui(nullptr, CConsoleUI::Modal, &cursor);
    ui.fPrompt = 0;
    // - goes back before g1f3 and the first + returns after it. The second + finds the end of the
    // game, and reset starts a new game with White to move.
    ui.Run(in, out);
    EXPECT_EQ(engine.position.Player, 0);
    EXPECT_EQ(cursor.game.Root, nullptr);
    const std::string help =
        "Engine cursor commands\n"
        "~~~~~~~~~~~~~~~~~~~~~~\n"
        "game ............ to view the game\n"
        "setgame ......... to edit the game and synchronise the engine\n"
        "cursor .......... to edit the cursor and synchronise the engine\n"
        "\n"
        "+ ............... to go one move forward\n"
        "- ............... to go one move backward\n"
        "reset ........... to restart a new game\n"
        "\n";
    ASSERT_GT(out.str().size(), help.size());
    EXPECT_EQ(out.str().substr(out.str().size() - help.size()), help);
}

}  // namespace
