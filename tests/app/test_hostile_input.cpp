// Scripts that once crashed or hung the program, run as `quarn script </dev/null`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "quarnrun.h"

namespace {

// A script run with the console at its end: the output of the script only.
CQuarnRun RunScript(const std::string& script)
{
    CTempFile file("script", script);
    return RunQuarn({file.Path()}, "");
}

std::string TwentyOneMovesAtMoveTwo()
{
    std::string pgn = "1. e4 e5 2. Nf3";
    for (const char* sz : {"Nc3", "Bc4", "Bb5", "d4", "d3", "c3", "c4", "a3", "a4", "b3", "b4", "g3",
                           "g4", "h3", "h4", "Na3", "Nh3", "Be2", "Qe2", "Qf3"})
        pgn += std::string(" (2. ") + sz + ")";
    return pgn + " *\n";
}

TEST(HostileInput, MyselfInAScriptRunsTheRestOnceInsteadOfLooping)
{
    // The repetitions read on where the script stands: the x ends them all.
    for (const char* szScript : {"myself 2\nx\n", "myself\nx\n", "myself 3\necho a\nx\n"}) {
        CQuarnRun r = RunScript(szScript);
        EXPECT_EQ(r.exitCode, 0) << szScript;
        EXPECT_EQ(r.out, std::string(szScript).find("echo") != std::string::npos ? "a\n" : "") << szScript;
    }
}

TEST(HostileInput, MyselfCallingItselfThroughARedirectionIsBounded)
{
    CTempFile file("calls-itself");
    std::ofstream(file.Path()) << "echo in\nmyself 2 <" << file.Path() << "\nx\n";
    CQuarnRun r = RunScript("myself <" + file.Path() + "\necho done\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Error: too many nested myself calls\n"), std::string::npos);
    EXPECT_TRUE(r.out.size() >= 5 && r.out.substr(r.out.size() - 5) == "done\n") << r.out;
}

TEST(HostileInput, ADirectoryGivenAsAFileIsRefused)
{
    CQuarnRun r = RunScript("chesslib\nprompt off\npgnfile .\nepdfile .\ncbgame\nreadpgn <.\n"
                            "readfbk .\nx\ncbbook\nreadpgn <.\nx\np\nspecial\npgnbook .\nx\necho end\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Error: impossible to open ..\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Error reading PGN file at:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Error reading FBK file\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.size() >= 4 && r.out.substr(r.out.size() - 4) == "end\n") << r.out;
}

TEST(HostileInput, BookRefusesTheMovesBeyondAFullEntryAndKeepsTheSession)
{
    CQuarnRun r = RunScript("chesslib\nprompt off\ncbbook\nreadpgn\n" + TwentyOneMovesAtMoveTwo() +
                            "x\ncbgame\ncursor\ngentree 3\nx\nx\ncbbook\nreset\nadd\naddu\nx\necho end\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "EngineControl|ChessLib>off\n"
                     "Error: 1 move not added, a book position holds at most 20 moves\n"
                     "Error: 963 moves not added, a book position holds at most 20 moves\n"
                     "Error: 963 moves not added, a book position holds at most 20 moves\n"
                     "end\n");
}

TEST(HostileInput, GentreeStoppedAtItsLimitLeavesTheCursorAtItsOwnLevel)
{
    // Stopped generation used to leave a deep node selected with the start
    // position: later moves went in with a null parent or the wrong position.
    // Six million nodes take a while; the same is tested in process with a
    // small limit.
    if (!std::getenv("QUARN_LONG_TESTS"))
        GTEST_SKIP() << "long test: set QUARN_LONG_TESTS";
    CQuarnRun r = RunScript("chesslib\nprompt off\ncbgame\ncursor\ngentree 9\nadd e2e4\ncut\nreset\n"
                            "add d2d4\ntreeview 1\nstatview 1\nx\nx\necho end\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "EngineControl|ChessLib>off\n"
                     "Error: the tree is too large; generation stopped at 6000000 new nodes\n"
                     "______h4\n"
                     "      d4\n"
                     "______h4 (5999999,!=0,?=0,+=0,-=0,~=0,H=0,#=0)\n"
                     "      d4\n"
                     "end\n");
}

TEST(HostileInput, IntervalIsBoundedSoThatInputIsReadWhileThinking)
{
    CQuarnRun r = RunScript("engine\nprompt off\ninterval 2147483647\ninterval 100000\ninterval 100001\n"
                            "interval -1\ninterval 500\nx\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "off\nError: the interval is at most 100000\n500\n100000\n"
                     "Error: the interval is at most 100000\n100000\n-1\n500\n");
}

}  // namespace
