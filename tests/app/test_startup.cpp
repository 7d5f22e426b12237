/*
 * Runs the whole program in a separate process through RunQuarn, with command-line arguments and
 * console input, and compares the full captured output and exit code. Banner() builds the expected
 * header from kszVersion and kszBanner, and kszPrompt is the root prompt expected when the program
 * starts. The tests cover the header and prompt, end of input, interface navigation, scripts,
 * console and file logs, the engine interface, and the front ends that this build refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "quarnrun.h"
#include "search/version.h"

namespace {

// The letter after @ follows the engine gear: n at start, and i after "setgear i" in
// GearLetterInThePrompt.
const std::string kszPrompt = "(@n)EngineControl>";

std::string Banner()
{
    return std::string("version ") + kszVersion + ".\n" + kszBanner;
}

TEST(Startup, BannerAndPromptThenXEndsWithCodeZero)
{
    CQuarnRun r = RunQuarn({}, "x\n");
    EXPECT_EQ(r.out, Banner() + kszPrompt);
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 only matches at the start, so this checks that the banner begins with
    // this exact version line.
    EXPECT_EQ(Banner().rfind("version 0052.\n", 0), 0u);
}

TEST(Startup, EndOfInputEndsTheProgram)
{
    // The last two inputs give the same output, so a final line without a newline is still run;
    // after the last prompt, end of input exits with code 0.
    for (const char* szInput : {"", "echo a", "echo a\n"}) {
        CQuarnRun r = RunQuarn({}, szInput);
        std::string expected = Banner() + kszPrompt;
        if (*szInput)
            expected += "a\n" + kszPrompt;
        EXPECT_EQ(r.out, expected) << szInput;
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(Startup, ParentAtTheRootIsRefused)
{
    CQuarnRun r = RunQuarn({}, "p\nx\n");
    // The refusal prints an error and the root prompt again, and the x that follows still ends the
    // program normally.
    EXPECT_EQ(r.out, Banner() + kszPrompt + "Error: parent not accessible to modal interfaces\n" + kszPrompt);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Startup, ChessLibKeepsItsChildrenBetweenVisits)
{
    CQuarnRun r = RunQuarn({}, "chesslib\npos\np\np\nchesslib\nchildren\nx\np\nx\n");
    const std::string lib = "EngineControl|ChessLib>";
    // Trace: chesslib, then pos opens Position, then p returns to the library and p again to the
    // root; re-entering chesslib lists Position as child 1, x on the library is refused, and p
    // returns to the root.
    EXPECT_EQ(r.out, Banner() + kszPrompt + lib + "EngineControl|ChessLib/Position>" + lib + kszPrompt + lib +
                         " 1: Position\n" + lib + "Error: impossible to close a permanent interface\n" + lib +
                         kszPrompt);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Startup, ScriptRunsWithoutBannerOrPromptThenTheConsole)
{
    CTempFile script("script", "echo one\nx\necho never\n");
    CQuarnRun r = RunQuarn({script.Path()}, "echo two\n");
    // The script stops at its x, so "echo never" is not run; the console input then runs with
    // neither banner nor prompt.
    EXPECT_EQ(r.out, "one\ntwo\n");
    EXPECT_EQ(r.exitCode, 0);

    // A script without x ends at its end just the same.
    CTempFile script2("script", "echo one");
    r = RunQuarn({script2.Path()}, "prompt\n");
    // The bare prompt command prints its state, which is off after a script.
    EXPECT_EQ(r.out, "one\noff\n");
}

TEST(Startup, MissingScriptGivesTheBannerWithoutPrompt)
{
    CQuarnRun r = RunQuarn({"/nonexistent/script"}, "echo two\n");
    // When the script cannot be opened, the banner is still printed but no prompt follows, and
    // console input is still read.
    EXPECT_EQ(r.out, "Impossible to open /nonexistent/script.\n" + Banner() + "two\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Startup, LogTwice)
{
    CQuarnRun r = RunQuarn({}, "prompt off\nlog\nlog\n");
    // A second log command stops the log that the first one started.
    EXPECT_EQ(r.out, Banner() + kszPrompt + "off\nLog started\nLog stopped\n");
}

TEST(Startup, SpecialOpensTheEnginesOwnCommands)
{
    CQuarnRun r = RunQuarn({}, "special\nname\nx\nx\n");
    EXPECT_EQ(r.out, Banner() + kszPrompt + "EngineControl-Quarn>Quarn 0052\nEngineControl-Quarn>" + kszPrompt);
}

TEST(Startup, ConsoleLogOfAGearShift)
{
    // wclock sets 12.34 seconds, printed as 1234 hundredths; that value also prefixes every logged
    // event.
    CQuarnRun r = RunQuarn({}, "prompt off\nlog\nengine\nwclock 00:00:12,34\nsetgear active\nx\n");
    // The search starts on leaving the interface; the end of input stops it
    // at its first poll.
    EXPECT_EQ(r.out, Banner() + kszPrompt + "off\nLog started\n1234\n1234 OnGearShift : Active\n"
                         "Time limits = 1.p0 : Short = 1409; Average = 1584; Long = 2634; Limit = 6000; \n"
                         "1234 InfoDepth : 1\n"
                         "1234 OnGearShift : Stopped\n"
                         "Stop because fMustStop\n");
}

TEST(Startup, FileLogStartsStopsAndRefusesAnUnwritablePath)
{
    CTempFile log("events.log");
    // Logging to the file runs from logf with a path until the bare logf; the later setgear a
    // happens after that and an unwritable path is refused.
    CQuarnRun r = RunQuarn({}, "prompt off\nlogf " + log.Path() +
                                   "\nengine\nsetgear i\nsetgear n\nx\nlogf\nengine\nsetgear a\nx\n"
                                   "logf /nonexistent/dir/events.log\n");
    EXPECT_EQ(r.out, Banner() + kszPrompt +
                         "off\nLog file started\nLog file stopped\nError: log file not started\n");
    // Only the two shifts made while the file log ran are written, with clock 0; the later shift
    // to Active is not.
    EXPECT_EQ(log.Read(), "0 OnGearShift : Infinite\n0 OnGearShift : Neutral\n");
}

TEST(Startup, EngineInterfaceClocksAndGears)
{
    CQuarnRun r = RunQuarn({}, "prompt off\nengine\nclocks\nwclock 00:01:00,00\nwclock\nbclock\n"
                               "setgear x\nsetgear\nsetgear active\ngear\nsetgear n\ngear\nname\nx\nx\n");
    // The second "off" answers clocks; wclock sets and then echoes 6000, bclock is still 0, and
    // both a bad and a missing gear name are refused.
    EXPECT_EQ(r.out, Banner() + kszPrompt +
                         "off\noff\n6000\n6000\n0\nError: unknown gear\nError: unknown gear\nActive\n"
                         "Neutral\nQuarn 0052\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Startup, GearLetterInThePrompt)
{
    CQuarnRun r = RunQuarn({}, "engine\nprompt off\nsetgear i\nx\nx\n");
    // After prompt off inside the Engine interface, x still shows the root prompt, now with the
    // letter i.
    EXPECT_EQ(r.out, Banner() + kszPrompt + "EngineControl-Engine>off\n(@i)EngineControl>");
}

TEST(Startup, FrontEndsNotInThisBuild)
{
    CQuarnRun r = RunQuarn({}, "prompt off\nxboard\nepdtest suite.epd\n");
    EXPECT_EQ(r.out, Banner() + kszPrompt +
                         "off\nError: the xboard front end is not available in this build\n"
                         "Error: the epdtest front end is not available in this build\n");
}

}  // namespace
