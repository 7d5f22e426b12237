/*
 * Starts Xvfb on first use and lets it choose a free display number, which it writes to the pipe
 * passed as descriptor 3; that number becomes DISPLAY and the display is opened in this process.
 * The outcome, empty or the reason for failure, is computed once and cached in a function-local
 * static. A global test environment stops and reaps the server at the end, and the child also gets
 * SIGTERM if this process dies first.
 */
#include "xserver.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "wingui/display.h"

namespace {

// -1 while no server has been started.
pid_t pidServer = -1;

// Searches each PATH entry, or a fixed path when PATH is unset, and returns "" if no Xvfb can be
// executed.
std::string FindXvfb()
{
    const char* szPath = std::getenv("PATH");
    std::string path = szPath ? szPath : "/usr/bin:/bin";
    size_t start = 0;
    // <= rather than < so that an empty last entry after a trailing colon is still tried.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

std::string StartServer()
{
    std::string xvfb = FindXvfb();
    if (xvfb.empty())
        return "Xvfb is not installed";
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe for Xvfb";
    pid_t pid = fork();
    if (pid < 0)
        return "cannot start Xvfb";
    if (pid == 0) {
        // The server dies with the test, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // The server is told -displayfd 3, so the write end must become descriptor 3; if pipe
        // already returned 3, dup2 and close would lose it.
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        std::freopen("/dev/null", "w", stderr);
        execl(xvfb.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit leaves the parent's buffers and exit handlers
        // untouched.
        _exit(127);
    }
    close(fds[1]);
    pidServer = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one character per ready poll until the newline, for at most 100 polls of 100 ms, about
    // ten seconds.
    for (int k = 0; k < 100; k++) {
        if (poll(&p, 1, 100) > 0) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0)
                break;
            if (c == '\n')
                break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.empty())
        return "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    if (wingui::OpenDisplay() != 0)
        return "the display of Xvfb cannot be opened";
    return "";
}

class CXServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (pidServer > 0) {
            kill(pidServer, SIGTERM);
            waitpid(pidServer, nullptr, 0);
            pidServer = -1;
        }
    }
};

// Registered during static initialization, before the tests run; Google Test takes ownership of
// the object.
const auto* const pEnvironment = ::testing::AddGlobalTestEnvironment(new CXServerEnvironment);

}  // namespace

const std::string& DisplayProblem()
{
    // The static makes StartServer run once, on the first call; every later call returns the same
    // result.
    static const std::string problem = StartServer();
    return problem;
}
