// The window commands of the program, run as a process: with a display they
// open and drive the windows, without one they say so and the rest works.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xserver.h"

// The child's environment is built from this list, so the test's own variables reach the program
// except the two filtered out below.
extern char** environ;

namespace {

// exitCode stays -1 when the spawn fails, when the program is killed after the time limit, or when
// it ends by a signal; out is empty when no output file was written.
struct CRun {
    std::string out;
    int         exitCode = -1;
};

// The program with the "Windows" root (QUARN_WINDOWS unset) and the display
// of this test, or none.
CRun RunWindowed(const std::string& input, int fDisplay)
{
    // mkdtemp replaces the six X's in place; if it fails, an empty CRun comes back with exitCode
    // -1.
    char szDir[] = "/tmp/quarn-wingui-XXXXXX";
    if (!mkdtemp(szDir))
        return {};
    // Standard input is a real file rather than a pipe, so the whole script is there before the
    // program starts.
    const std::string in = std::string(szDir) + "/in", out = std::string(szDir) + "/out";
    std::ofstream(in) << input;

    std::vector<std::string> env;
    // The prefixes include '=' (14 and 8 characters), so a variable such as DISPLAYX is kept while
    // QUARN_WINDOWS and DISPLAY are dropped.
    for (char** p = environ; *p; p++)
        if (std::strncmp(*p, "QUARN_WINDOWS=", 14) != 0 && std::strncmp(*p, "DISPLAY=", 8) != 0)
            env.push_back(*p);
    // DISPLAY is added back only when asked for and when the test has one, so with fDisplay 0 the
    // program sees no display at all.
    if (fDisplay && std::getenv("DISPLAY"))
        env.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
    // envp points into the strings of env, so env must stay alive and unchanged until posix_spawn
    // has returned.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    // Only standard output goes to the file; standard error is inherited, so error text sent there
    // never shows up in run.out.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes non-const char* arguments, hence the writable array for argv[0].
    char szName[] = "quarn";
    char* argv[] = {szName, nullptr};
    CRun run;
    pid_t pid;
    if (posix_spawn(&pid, QUARN_BINARY, &actions, nullptr, argv, envp.data()) == 0) {
        // A hung program is killed rather than hanging the suite.
        int status = 0;
        pid_t r = 0;
        // Polls every 10 ms for at most 3000 rounds, so a program gets about 30 seconds before it
        // is killed.
        for (int k = 0; k < 3000 && (r = waitpid(pid, &status, WNOHANG)) == 0; k++)
            usleep(10000);
        if (r == 0) {
            // r is still 0 here, so the program is still running; it is killed and then reaped so
            // no zombie is left, and exitCode stays -1.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (r == pid && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    // The output is read even after a failed spawn; a missing file then gives an empty string.
    std::ifstream f(out);
    std::ostringstream s;
    s << f.rdbuf();
    run.out = s.str();
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(szDir);
    return run;
}

// What the commands wrote, after the banner.
std::string Answers(const std::string& out)
{
    // When the marker is missing the whole output is returned, so a failing comparison still shows
    // everything the program wrote.
    size_t k = out.find("(@n)");
    return k == std::string::npos ? out : out.substr(k);
}

}  // namespace

TEST(WindowCommands, WithoutADisplayEachSaysSoAndTheProgramGoesOn)
{
    const std::string no = "Error: no display for the windows (DISPLAY is not set or cannot be opened)\n";
    // Each of board, warning, enginewin and treemap gets the no-display line, while chesslib, game
    // and cursor enter their interfaces and the three x lines and p climb back out.
    CRun run = RunWindowed("prompt off\nboard\nwarning\nenginewin\nchesslib\ngame\ncursor\ntreemap\n"
                           "x\nx\np\necho still here\nx\n", 0);
    // Exit code 0 shows that a missing display fails the commands but not the program.
    EXPECT_EQ(run.exitCode, 0);
    // The chess library's interfaces keep their own prompts.
    EXPECT_EQ(Answers(run.out), "(@n)EngineControl>off\n" + no + no + no +
                                    "EngineControl|ChessLib>EngineControl|ChessLib/Game>EngineControl|ChessLib/Game-GameCursor 1. >" + no +
                                    "EngineControl|ChessLib/Game-GameCursor 1. >EngineControl|ChessLib/Game>EngineControl|ChessLib>"
                                    "still here\n");
}

TEST(WindowCommands, WithADisplayTheWindowsOpenAndAnswer)
{
    REQUIRE_DISPLAY();
    // win, xpos and ypos are answered inside each window's interface and x leaves it; the final
    // "board" and "win" show the board window still on.
    CRun run = RunWindowed("prompt off\nboard\nwin\nxpos 15\nypos 25\nxpos\nx\n"
                           "warning\nwin off\nwin\nx\nenginewin\nwin\nx\n"
                           "chesslib\ngame\ncursor\ngentree 1\ntreemap\ntreemap\nx\nx\np\n"
                           "board\nwin\nx\necho done\nx\n", 1);
    EXPECT_EQ(run.exitCode, 0);
    // The board stays up after its command, until hidden.
    EXPECT_EQ(Answers(run.out), "(@n)EngineControl>off\non\n15\n25\n15\noff\noff\non\n"
                                "EngineControl|ChessLib>EngineControl|ChessLib/Game>EngineControl|ChessLib/Game-GameCursor 1. >"
                                "EngineControl|ChessLib/Game-GameCursor 1. Nc3>EngineControl|ChessLib/Game-GameCursor 1. Nc3>"
                                "EngineControl|ChessLib/Game-GameCursor 1. Nc3>EngineControl|ChessLib/Game>EngineControl|ChessLib>"
                                "on\ndone\n");
}
