// Two programs linked to each other: through the local pipe (modes 1 and 2)
// and through a pair of pseudo-terminals made by socat (mode 0). Both sides
// play by hand ("mplay on"), so the games are the same on every run: the
// test types each move into whichever side is asked for one.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocols/pipeproc.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kszYourTurn[] = "Your turn to enter a move manually\n";
// Fool's mate: four moves and the game is over.
const std::vector<std::string> kFoolsMate = {"f2f3", "e7e5", "g2g4", "d8h4"};
const char kszGame[] = "1. f3 e5 2. g4 Qh4# 0-1";

bool HasProgram(const char* szName)
{
    return std::system((std::string("command -v ") + szName + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh directory for the pipe, the terminals and the PGN files; the
// programs started meanwhile get the windowed root and this pipe.
class CLinkEnvironment {
public:
    CLinkEnvironment()
    {
        dir = fs::temp_directory_path() / ("quarn-link2-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("QUARN_WINDOWS", "1", 1);
    }
    ~CLinkEnvironment()
    {
        if (socatPid > 0) {
            kill(socatPid, SIGTERM);
            waitpid(socatPid, nullptr, 0);
        }
        unsetenv("XDG_RUNTIME_DIR");
        setenv("QUARN_WINDOWS", "0", 1);
        fs::remove_all(dir);
    }
    // Two linked pseudo-terminals, dir/ttyA and dir/ttyB.
    bool StartSocat()
    {
        std::string a = "pty,raw,echo=0,link=" + (dir / "ttyA").string();
        std::string b = "pty,raw,echo=0,link=" + (dir / "ttyB").string();
        std::string name = "socat";
        std::vector<char*> argv{name.data(), a.data(), b.data(), nullptr};
        if (posix_spawnp(&socatPid, "socat", nullptr, nullptr, argv.data(), environ) != 0) {
            socatPid = -1;
            return false;
        }
        for (int k = 0; k < 100; k++) {
            if (fs::exists(dir / "ttyA") && fs::exists(dir / "ttyB"))
                return true;
            usleep(50000);
        }
        return false;
    }

    fs::path dir;
    pid_t    socatPid = -1;
};

bool WaitText(CPipeProcess& p, const std::string& text, int ms = 20000)
{
    if (p.Output().find(text) != std::string::npos)
        return true;
    return p.WaitFor(text, ms);
}

int Occurrences(const std::string& s, const std::string& text)
{
    int n = 0;
    for (size_t k = s.find(text); k != std::string::npos; k = s.find(text, k + 1))
        n++;
    return n;
}

// Types each move into the side that asks for one; true when all are played.
bool PlayByHand(CPipeProcess& a, CPipeProcess& b, const std::vector<std::string>& moves)
{
    CPipeProcess* tp[2] = {&a, &b};
    size_t next = 0;
    for (int round = 0; round < 400 && next < moves.size(); round++) {
        for (CPipeProcess* p : tp) {
            if (next < moves.size() && p->WaitFor(kszYourTurn, 50)) {
                p->Take();
                p->Send("move " + moves[next++] + "\n");
            }
        }
    }
    return next == moves.size();
}

std::string LinkSetup(const fs::path& pgn)
{
    return "win232\nfile " + pgn.string() + "\nmplay on\nparams\n";
}

// A match of numGames games of fool's mate between a side that waits (a)
// and a side that starts the match (b); each side's output in the result.
void PlayMatch(CLinkEnvironment& env, int fSerial, int numGames, int fAlternate)
{
    const fs::path pgnA = env.dir / "a.pgn", pgnB = env.dir / "b.pgn";
    CPipeProcess a, b;
    ASSERT_TRUE(a.Started() && b.Started());
    if (fSerial) {
        a.Send(LinkSetup(pgnA) + "device " + (env.dir / "ttyA").string() + "\ninterval 1\nopen 0\nx\n");
        ASSERT_TRUE(WaitText(a, "Reader thread started successfully\n")) << a.Output();
        b.Send(LinkSetup(pgnB) + "device " + (env.dir / "ttyB").string() + "\ninterval 1\n");
    } else {
        a.Send(LinkSetup(pgnA) + "open 1\nx\n");
        ASSERT_TRUE(WaitText(a, "Waiting one minute for client...\n")) << a.Output();
        b.Send(LinkSetup(pgnB));
    }
    // A small timeout: the moves come at once, so only the ends of the
    // games are silent.
    b.Send("timeout 10\nnumgames " + std::to_string(numGames) + "\nalternate " + (fAlternate ? "on" : "off") + "\nopen " +
           (fSerial ? "0" : "2") + "\nx\nstartmatch\n");
    ASSERT_TRUE(WaitText(b, "Reader thread started successfully\n")) << b.Output();
    for (int game = 1; game <= numGames; game++) {
        ASSERT_TRUE(PlayByHand(a, b, kFoolsMate)) << "game " << game << "\n" << a.Output() << "\n----\n" << b.Output();
        const std::string end = "This was game " + std::to_string(game) + " of " + std::to_string(numGames) + ".\n";
        ASSERT_TRUE(WaitText(a, end)) << a.Output();
        ASSERT_TRUE(WaitText(b, end)) << b.Output();
    }
    if (numGames > 1) {
        EXPECT_TRUE(WaitText(b, "The match is over\n", 40000)) << b.Output();
    }

    // The side that started the match is the master and ends each game.
    EXPECT_EQ(Occurrences(a.Output(), "CANCELGAME\n"), numGames);
    EXPECT_NE(b.Output().find("STARTSEARCH\n"), std::string::npos);
    EXPECT_NE((a.Output() + b.Output()).find("MOVE : Qh4#\n"), std::string::npos);
    const std::string sA = ReadFile(pgnA), sB = ReadFile(pgnB);
    EXPECT_EQ(sA, sB);
    EXPECT_EQ(Occurrences(sA, kszGame), numGames) << sA;
    EXPECT_EQ(Occurrences(sA, "[Result \"0-1\"]"), numGames) << sA;
    if (numGames > 1 && fAlternate) {
        // The second game began on the other side.
        EXPECT_EQ(Occurrences(a.Output(), "STARTSEARCH\n"), 1) << a.Output();
    }

    // End of input with the link open (the master may be resting between
    // games): both programs end at once, their readers joined.
    a.CloseInput();
    b.CloseInput();
    EXPECT_EQ(a.WaitExit(10000), 0) << a.Output();
    EXPECT_EQ(b.WaitExit(10000), 0) << b.Output();
}

bool LongTests()
{
    return std::getenv("QUARN_LONG_TESTS") != nullptr;
}

}  // namespace

TEST(Auto232Programs, OneGameThroughThePipe)
{
    CLinkEnvironment env;
    PlayMatch(env, 0, 1, 0);
}

TEST(Auto232Programs, OneGameThroughTheSerialLine)
{
    if (!HasProgram("socat"))
        GTEST_SKIP() << "socat is not installed: no pseudo-terminal pair for the serial line";
    CLinkEnvironment env;
    ASSERT_TRUE(env.StartSocat());
    PlayMatch(env, 1, 1, 0);
}

// Two games with the rests between them: about forty seconds each.
TEST(Auto232Programs, MatchOfTwoGamesThroughThePipe)
{
    if (!LongTests())
        GTEST_SKIP() << "a two-game match takes about forty seconds: set QUARN_LONG_TESTS";
    CLinkEnvironment env;
    PlayMatch(env, 0, 2, 1);
}

TEST(Auto232Programs, MatchOfTwoGamesThroughTheSerialLine)
{
    if (!LongTests())
        GTEST_SKIP() << "a two-game match takes about forty seconds: set QUARN_LONG_TESTS";
    if (!HasProgram("socat"))
        GTEST_SKIP() << "socat is not installed: no pseudo-terminal pair for the serial line";
    CLinkEnvironment env;
    ASSERT_TRUE(env.StartSocat());
    PlayMatch(env, 1, 2, 0);
}

// Nobody moves: the master's timeout ends the game, and both sides keep it.
TEST(Auto232Programs, SilenceEndsTheGame)
{
    CLinkEnvironment env;
    const fs::path pgnA = env.dir / "a.pgn", pgnB = env.dir / "b.pgn";
    CPipeProcess a, b;
    ASSERT_TRUE(a.Started() && b.Started());
    a.Send(LinkSetup(pgnA) + "open 1\nx\n");
    ASSERT_TRUE(WaitText(a, "Waiting one minute for client...\n"));
    b.Send(LinkSetup(pgnB) + "timeout 1\nopen 2\nx\nstartmatch\n");
    ASSERT_TRUE(WaitText(b, "This was game 1 of 1.\n")) << b.Output();
    ASSERT_TRUE(WaitText(a, "This was game 1 of 1.\n")) << a.Output();
    EXPECT_EQ(a.Output().find("CANCELGAME"), std::string::npos);
    const std::string sA = ReadFile(pgnA);
    EXPECT_EQ(sA, ReadFile(pgnB));
    EXPECT_NE(sA.find("[Round \"1\"]"), std::string::npos) << sA;
    EXPECT_NE(sA.find("\n\n*\n"), std::string::npos) << sA;
    a.CloseInput();
    b.CloseInput();
    EXPECT_EQ(a.WaitExit(10000), 0);
    EXPECT_EQ(b.WaitExit(10000), 0);
}

// Bad ends of a link: a peer that vanishes mid-game, close while connected.
TEST(Auto232Programs, PeerThatVanishesMidGame)
{
    CLinkEnvironment env;
    const fs::path pgnB = env.dir / "b.pgn";
    CPipeProcess a, b;
    ASSERT_TRUE(a.Started() && b.Started());
    a.Send(LinkSetup(env.dir / "a.pgn") + "open 1\nx\n");
    ASSERT_TRUE(WaitText(a, "Waiting one minute for client...\n"));
    b.Send(LinkSetup(pgnB) + "open 2\nx\nstartmatch\n");
    ASSERT_TRUE(PlayByHand(a, b, {"e2e4", "e7e5"}));
    ASSERT_TRUE(WaitText(b, "MOVE : e5\n"));
    a.Signal(SIGKILL);
    a.WaitExit(5000);
    EXPECT_TRUE(WaitText(b, "The other program has closed the connection\n")) << b.Output();
    EXPECT_TRUE(WaitText(b, "The game so far is saved in " + pgnB.string() + "\n")) << b.Output();
    EXPECT_NE(ReadFile(pgnB).find("1. e4 e5 *"), std::string::npos) << ReadFile(pgnB);
    // The link is closed: a new start says so.
    b.Take();
    b.Send("startmatch\nparams\niscomon\nclose\nx\n");
    EXPECT_TRUE(WaitText(b, "Error starting match\nCommunication port is not open\n")) << b.Output();
    EXPECT_TRUE(WaitText(b, "No\n")) << b.Output();
    b.CloseInput();
    EXPECT_EQ(b.WaitExit(10000), 0) << b.Output();
}

TEST(Auto232Programs, CloseWhileConnected)
{
    CLinkEnvironment env;
    CPipeProcess a, b;
    ASSERT_TRUE(a.Started() && b.Started());
    a.Send(LinkSetup(env.dir / "a.pgn") + "open 1\nx\n");
    ASSERT_TRUE(WaitText(a, "Waiting one minute for client...\n"));
    b.Send(LinkSetup(env.dir / "b.pgn") + "open 2\nx\nstartmatch\n");
    ASSERT_TRUE(WaitText(b, kszYourTurn)) << a.Output() << "\n----\n" << b.Output();
    b.Take();
    b.Send("params\nprompt off\nisconnected\n");
    ASSERT_TRUE(b.WaitFor("off\nYes\n")) << b.Output();
    b.Send("close\nisconnected\niscomon\nx\n");
    EXPECT_TRUE(b.WaitFor("off\nYes\nNo\nNo\n")) << b.Output();
    EXPECT_TRUE(WaitText(a, "The other program has closed the connection\n")) << a.Output();
    a.CloseInput();
    b.CloseInput();
    EXPECT_EQ(a.WaitExit(10000), 0);
    EXPECT_EQ(b.WaitExit(10000), 0);
}
