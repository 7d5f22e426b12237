/*
 * Checks the root engine-control interface in several ways: how it reads commands during Poll in
 * different gears, and how it hands the engine to a front end and takes it back. Through RunQuarn
 * on the built program, it also checks the root help text and the engine cursor following moves.
 * In the in-process tests, CQuietStdin keeps real standard input empty, so only the string streams
 * given to SetInput supply lines. The prompt carries a gear mark: (@i) while the gear is Infinite,
 * (@n) in Neutral.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <sstream>
#include <string>

#include "app/enginecontrol.h"
#include "chesslib/enginecursor.h"
#include "quarnrun.h"
#include "quietstdin.h"
#include "search/quarneng.h"
#include "util/clock.h"
#include "util/userflag.h"

namespace {


TEST(EngineControl, InterruptKeyMakesTheRootReadALineDuringASearch)
{
    CQuietStdin quiet;
    CChrono chrono;
    CSearchEngine engine(&chrono);
    CEngineCursor cursor(&engine);
    cursor.Attach();
    CEngineControl root(&engine, &cursor);
    std::istringstream in("echo hi\necho key\necho again\n");
    std::ostringstream out;
    root.SetInput(&in);
    root.SetOutput(&out);
    root.Attach();
    // Infinite counts as thinking, so Poll reads a line only when a user flag asks for input.
    engine.SetGear(Infinite);
    engine.interval = 0;
    CEngine::ResetPollCountdown();

    engine.Poll();
    EXPECT_EQ(out.str(), "");          // thinking, nothing pending: no line read
    // Raising the flags makes the next Poll read exactly one line, printed after the prompt.
    RaiseAllUserFlags();
    engine.Poll();
    EXPECT_EQ(out.str(), "(@i)EngineControl>hi\n");
    engine.Poll();                     // the flag was cleared
    EXPECT_EQ(out.str(), "(@i)EngineControl>hi\n");
    // A real SIGINT has the same effect as raising the flags: one more line is read.
    std::raise(SIGINT);                // the key itself
    engine.Poll();
    EXPECT_EQ(out.str(), "(@i)EngineControl>hi\n(@i)EngineControl>key\n");

    // In Neutral with wait mode on a line is read at every normal event.
    engine.SetGear(Neutral);
    engine.Poll();
    EXPECT_EQ(out.str(), "(@i)EngineControl>hi\n(@i)EngineControl>key\n(@n)EngineControl>again\n");
}

class CFrontEnd : public CListenerUI {
public:
    CFrontEnd(CEngine* pEng, CListenerUI* pPrev) : CListenerUI(pEng, pPrev, Permanent) {}
    void PrintName(std::ostream& out) override { out << "Front"; }
};

TEST(EngineControl, HandOverToAFrontEndAndBack)
{
    CQuietStdin quiet;
    CChrono chrono;
    CSearchEngine engine(&chrono);
    CEngineCursor cursor(&engine);
    CEngineControl root(&engine, &cursor);
    CFrontEnd front(&engine, &root);
    root.AddFrontEnd(&front);
    std::istringstream in("echo in front\np\necho at the root\n");
    std::ostringstream out;
    root.SetInput(&in);
    root.SetOutput(&out);
    // Streams set on the root reach the front end added before them.
    EXPECT_EQ(front.GetInput(), &in);
    EXPECT_EQ(front.GetOutput(), &out);
    root.Attach();
    // Wait is set to 0 so the check below shows HandOver turning it on.
    front.SetWait(0);

    // Handing over for a program makes the front end the listener, turns prompts off and wait on,
    // and flushes output after each write.
    root.HandOver(front, CEngineControl::ForProgram);
    EXPECT_FALSE(engine.IsListening(&root));
    EXPECT_TRUE(engine.IsListening(&front));
    EXPECT_EQ(front.fPrompt, 0);
    EXPECT_EQ(front.GetWait(), 1);
    EXPECT_TRUE(out.flags() & std::ios::unitbuf);

    engine.Poll();   // the front end reads
    // p in the front end gives the engine back to the root, which reads the next line with its
    // Neutral prompt.
    engine.Poll();   // p: the root gets the engine back
    EXPECT_TRUE(engine.IsListening(&root));
    EXPECT_FALSE(engine.IsListening(&front));
    engine.Poll();
    EXPECT_EQ(out.str(), "in front\n(@n)EngineControl>at the root\n");
    EXPECT_EQ(engine.GetGear(), Neutral);
}

TEST(EngineControl, SpecialWithoutEngineCommands)
{
    CQuietStdin quiet;
    CChrono chrono;
    CSearchEngine engine(&chrono);
    CEngineCursor cursor(&engine);
    CEngineControl root(&engine, &cursor);
    std::istringstream in("special\n");
    std::ostringstream out;
    root.SetInput(&in);
    root.SetOutput(&out);
    root.fPrompt = 0;
    root.Attach();
    engine.Poll();
    // With prompts off, the only output is the message for a special command that has nothing to
    // open.
    EXPECT_EQ(out.str(), "No Special commands available\n");
}

TEST(EngineControl, HelpText)
{
    // prompt off comes first so later output has no prompts; only the tail is compared because the
    // base help comes first.
    CQuarnRun r = RunQuarn({}, "prompt off\n?\n");
    const std::string help =
        "\n"
        "Syntax for command lines\n"
        "~~~~~~~~~~~~~~~~~~~~~~~~\n"
        "_command_ _parameters_ [< _input_] [>[>] _output_] [;_comment_]\n"
        "\n"
        "Universal commands\n"
        "~~~~~~~~~~~~~~~~~~\n"
        "x ............... close this console interface\n"
        "p ............... go to the parent interface\n"
        "children ........ list children interfaces\n"
        "child <n> ....... select a child interface\n"
        "\n"
        "echo <params> ... repeat <params> to the output stream\n"
        "! [<command>] ... make a system call\n"
        "prompt [on|off] . show|hide the command prompt\n"
        "myself <n> ...... call recursively this interface <n> times\n"
        "\n"
        "Engine Listener Commands\n"
        "~~~~~~~~~~~~~~~~~~~~~~~~\n"
        "wait [on|off] ... set wait mode\n"
        "\n"
        "Engine Control Commands\n"
        "~~~~~~~~~~~~~~~~~~~~~~~\n"
        "chesslib ........ go to the the permanent chesslib CUI\n"
        "engine .......... open an interface on this engine\n"
        "special ......... engine-specific commands and parameters\n"
        "engcurs ......... open an interface on the engine cursor\n"
        "\n"
        "cpip............. activate the CPIP listener interface\n"
        "auto232 ......... activate the auto232 listener interface\n"
        "xboard .......... activate the xboard listener interface\n"
        "uci ............. activate the uci listener interface\n"
        "tournament ...... activate the tournament listener interface\n"
        "\n"
        "log ............. start/stop log to the standard output stream\n"
        "logf [<file>] ... log to <file> (no file = stop log)\n"
        "epdtest <file> .. run an EPD test suite\n"
        "\n";
    ASSERT_GT(r.out.size(), help.size());
    EXPECT_EQ(r.out.substr(r.out.size() - help.size()), help);
}

TEST(EngineControl, EngineCursorFollowsMovesMadeInTheEngineInterface)
{
    // The second e2e4 is illegal because e2 is empty with Black to move. The p inside engcurs is
    // refused because that interface is modal.
    CQuarnRun r = RunQuarn({}, "prompt off\nengine\nmove e2e4\nmove e2e4\nmove e7e5\nx\n"
                               "engcurs\n-\np\nx\nengine\npos\nfen\nx\nx\n");
    // The FEN shows only e2e4 played, so the - in engcurs took e7e5 back from the position the
    // engine interface shows.
    const std::string tail = "off\nError: illegal move\nError: parent not accessible to modal interfaces\n"
                             "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n";
    ASSERT_GT(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // The two x's close pos and engine, input then ends, and the run must finish normally with
    // code 0.
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
