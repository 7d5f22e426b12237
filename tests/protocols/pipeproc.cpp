/*
 * Runs the built QUARN_BINARY as a child with its standard input and output on two pipes. Send
 * writes to fdIn, and ReadSome appends whatever fdOut gives to sOut. The wait functions look for
 * text after the taken mark, reading until it appears or time runs out. exitCode stays -2 until
 * WaitExit reaps the child; only then does the destructor stop killing it. If a pipe cannot be
 * made or the spawn fails, pid stays -1 and Started is false.
 */
#include "pipeproc.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <vector>

extern char** environ;

namespace {

long long NowMs()
{
    using namespace std::chrono;
    // A steady clock, so deadlines do not move when the wall clock is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CPipeProcess::CPipeProcess()
{
    // A program that dies leaves the test with a broken pipe, not a dead test.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0)
        return;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the read end of one pipe becomes input 0 and the write end of the other output
    // 1. The parent's ends are closed there, so that CloseInput gives the child end of file.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string sBinary = QUARN_BINARY;
    std::vector<char*> argv{sBinary.data(), nullptr};
    if (posix_spawn(&pid, QUARN_BINARY, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; otherwise fdOut would never report end of file, since the
    // parent itself would still hold a writer.
    close(toChild[0]);
    close(fromChild[1]);
    fdIn = toChild[1];
    fdOut = fromChild[0];
}

CPipeProcess::~CPipeProcess()
{
    CloseInput();
    // Only a child not yet reaped by WaitExit is killed and waited for, so no zombie is left.
    if (pid > 0 && exitCode == -2) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (fdOut >= 0)
        close(fdOut);
}

void CPipeProcess::Send(const std::string& text)
{
    size_t done = 0;
    while (fdIn >= 0 && done < text.size()) {
        ssize_t n = write(fdIn, text.data() + done, text.size() - done);
        // An interrupted write is retried. Any other failure, such as a broken pipe, which is not
        // fatal since SIGPIPE is ignored, just ends the send.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void CPipeProcess::CloseInput()
{
    if (fdIn >= 0)
        close(fdIn);
    fdIn = -1;
}

void CPipeProcess::Signal(int sig)
{
    if (pid > 0 && exitCode == -2)
        kill(pid, sig);
}

// Returns only what arrived since the last Take and moves the mark, so later waits ignore it.
std::string CPipeProcess::Take()
{
    std::string s = sOut.substr(taken);
    taken = sOut.size();
    return s;
}

bool CPipeProcess::ReadSome(int msTimeout)
{
    if (fdOut < 0)
        return false;
    pollfd pfd{fdOut, POLLIN, 0};
    int r = poll(&pfd, 1, msTimeout);
    // Timeout or poll error leaves the pipe open and reports nothing read.
    if (r <= 0)
        return false;
    char buffer[4096];
    ssize_t n = read(fdOut, buffer, sizeof buffer);
    // 0 is end of file; the descriptor is closed and set to -1, so later waits return at once.
    if (n <= 0) {
        close(fdOut);
        fdOut = -1;
        return false;
    }
    sOut.append(buffer, static_cast<size_t>(n));
    return true;
}

bool CPipeProcess::WaitFor(const std::string& text, int msTimeout)
{
    return WaitForAny({text}, msTimeout) == 0;
}

int CPipeProcess::WaitForAny(const std::vector<std::string>& texts, int msTimeout)
{
    long long end = NowMs() + msTimeout;
    for (;;) {
        // Checked before any read, so text already in sOut is found even with no time left.
        for (size_t k = 0; k < texts.size(); k++)
            if (sOut.find(texts[k], taken) != std::string::npos)
                return static_cast<int>(k);
        long long left = end - NowMs();
        if (left <= 0 || fdOut < 0)
            return -1;
        ReadSome(static_cast<int>(left));
    }
}

void CPipeProcess::Drain(int msQuiet, int msTimeout)
{
    long long end = NowMs() + msTimeout;
    // Stops at the first gap of msQuiet without output, or when msTimeout runs out.
    while (NowMs() < end && ReadSome(msQuiet)) {
    }
}

int CPipeProcess::WaitExit(int msTimeout)
{
    if (pid <= 0)
        return -1;
    if (exitCode != -2)
        return exitCode;
    long long end = NowMs() + msTimeout;
    int status = 0;
    pid_t r = 0;
    while ((r = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < end) {
        // Keep the pipe empty so that the program never blocks on writing.
        if (!ReadSome(10))
            usleep(1000);
    }
    // 0 means the child still ran at the deadline; waitpid failing gives -1 through the else
    // branch.
    if (r == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        exitCode = -1;
    } else {
        exitCode = (r == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    }
    // Collects whatever the child wrote before it ended.
    while (ReadSome(0)) {
    }
    return exitCode;
}
