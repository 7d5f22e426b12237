/*
 * Tests the console listener, which reads one command line from its input for each normal event
 * and can hand the engine between front ends. Its prompt shows the chain of interface names and
 * the current gear's letter. End of input or x stops the engine. A script run takes over the input
 * for the engine loop, then puts the old input and wait mode back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "chesslib/listenerui.h"
#include "test_engine_fake.h"
#include "util/clock.h"

namespace {

class CNamedListener : public CListenerUI {
public:
    CNamedListener(CEngine* pEng, CListenerUI* pPrev, int kindUI, const char* sz)
        : CListenerUI(pEng, pPrev, kindUI), szName(sz) {}
    void PrintName(std::ostream& out) override { out << szName; }
    const char* szName;
};

class ListenerTest : public testing::Test {
protected:
    void Feed(CListenerUI& ui, const std::string& text)
    {
        // Sets the text and clears the end-of-file flag, so the reused stream can be read again.
        in.str(text);
        in.clear();
        ui.SetInput(&in);
        ui.SetOutput(&out);
    }
    CChrono chrono;
    CTestEngine engine{&chrono};
    std::istringstream in;
    std::ostringstream out;
};

TEST_F(ListenerTest, ReadsOneLinePerNormalEventInNeutralWithThePromptAndGear)
{
    CNamedListener root(&engine, nullptr, CConsoleUI::Modal, "Root");
    root.Attach();
    Feed(root, "echo a\necho b\n");
    // Neutral makes the poll fire, so one line is read with n in the prompt; the second line waits
    // for the next call.
    engine.Poll();
    EXPECT_EQ(out.str(), "(@n)Root>a\n");
    engine.gear = Infinite;
    // With the gear set to Infinite, the prompt letter changes to i.
    EXPECT_EQ(root.ProcessPendingLine(), 0);
    EXPECT_EQ(out.str(), "(@n)Root>a\n(@i)Root>b\n");
}

TEST_F(ListenerTest, WaitCommandAndHelp)
{
    CNamedListener root(&engine, nullptr, CConsoleUI::Modal, "Root");
    root.fPrompt = 0;
    Feed(root, "wait\nwait off\nwait on\nwait maybe\n");
    for (int k = 0; k < 4; k++)
        root.ProcessPendingLine();
    // wait with no argument prints the setting, and an unrecognised argument leaves it as it was,
    // on.
    EXPECT_EQ(out.str(), "on\noff\non\non\n");
    EXPECT_EQ(root.GetWait(), 1);

    out.str("");
    Feed(root, "?\n");
    root.ProcessPendingLine();
    std::string help = out.str();
    const std::string block = "Engine Listener Commands\n"
                              "~~~~~~~~~~~~~~~~~~~~~~~~\n"
                              "wait [on|off] ... set wait mode\n"
                              "\n";
    ASSERT_GE(help.size(), block.size());
    EXPECT_EQ(help.substr(help.size() - block.size()), block);
    // rfind from position 0 only matches at the start, so this checks that the help begins with
    // that line.
    EXPECT_EQ(help.rfind("\nSyntax for command lines\n", 0), 0u);
}

TEST_F(ListenerTest, EndOfInputOrXStopsTheEngine)
{
    // An x command, empty input and a last line without its newline all end the loop with the
    // engine stopped.
    for (const char* szInput : {"x\n", "", "echo last"}) {
        CNamedListener root(&engine, nullptr, CConsoleUI::Modal, "Root");
        root.fPrompt = 0;
        root.Attach();
        engine.gear = Neutral;
        Feed(root, szInput);
        engine.Loop();
        EXPECT_EQ(engine.gear, Stopped) << szInput;
    }
}

TEST_F(ListenerTest, ParentHandsTheEngineBackToThePreviousListener)
{
    CNamedListener root(&engine, nullptr, CConsoleUI::Modal, "Root");
    CNamedListener front(&engine, &root, CConsoleUI::Permanent, "Front");
    Feed(root, "");
    Feed(front, "p\n");
    front.Attach();
    // p gives the engine back to the previous interface: front leaves the list and root is
    // attached, with the gear left in Neutral.
    EXPECT_EQ(front.ProcessPendingLine(), CConsoleUI::ToParent);
    EXPECT_EQ(out.str(), "(@n)Root|Front>");
    EXPECT_FALSE(engine.IsListening(&front));
    EXPECT_TRUE(engine.IsListening(&root));
    EXPECT_EQ(engine.gear, Neutral);

    // x in a permanent front end is refused; end of input stops the engine.
    out.str("");
    Feed(front, "x\n");
    front.Attach();
    root.Detach();
    EXPECT_EQ(front.ProcessPendingLine(), 0);
    EXPECT_EQ(out.str(), "(@n)Root|Front>Error: impossible to close a permanent interface\n");
    // The input is now used up, so the next call closes the interface and stops the engine.
    EXPECT_EQ(front.ProcessPendingLine(), CConsoleUI::Close);
    EXPECT_EQ(engine.gear, Stopped);
}

TEST_F(ListenerTest, ScriptRunsInTheLoopThenInputComesBack)
{
    char szName[] = "/tmp/quarn-script-XXXXXX";
    // mkstemp creates a unique file; only its name is kept, and the script is written through a
    // stream.
    int fd = mkstemp(szName);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(szName) << "echo from script\nwait off\n";

    CNamedListener root(&engine, nullptr, CConsoleUI::Modal, "Root");
    root.Attach();
    Feed(root, "echo console\n");
    char szProgram[] = "quarn";
    char* argv[] = {szProgram, szName, nullptr};
    // The script's lines run in the engine loop until the engine stops, so the console line is
    // never read.
    EXPECT_EQ(root.RunScript(2, argv), 1);
    std::remove(szName);
    EXPECT_EQ(out.str(), "from script\noff\n");
    EXPECT_EQ(engine.gear, Stopped);
    EXPECT_EQ(root.fPrompt, 0);
    EXPECT_EQ(root.GetWait(), 1);     // restored after the script
    EXPECT_EQ(root.GetInput(), &in);

    char szMissing[] = "/nonexistent/script";
    char* argv2[] = {szProgram, szMissing, nullptr};
    root.fPrompt = 1;
    out.str("");
    // A script that cannot be opened gives 0, prints a message and turns the prompt off; with only
    // one argument there is no script, and the result is 0 too.
    EXPECT_EQ(root.RunScript(2, argv2), 0);
    EXPECT_EQ(out.str(), "Impossible to open /nonexistent/script.\n");
    EXPECT_EQ(root.fPrompt, 0);
    EXPECT_EQ(root.RunScript(1, argv2), 0);
}

}  // namespace
