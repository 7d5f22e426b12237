/*
 * Runs the engine binary as a child process and talks UCI to it over two pipes, one line at a
 * time. The constructor spawns the child, sends "uci" and keeps every line up to "uciok" in
 * startLines. ReadLine buffers raw pipe reads in pending and hands out whole lines within a
 * deadline; ReadUntil and ReadFor are built on it. Finish closes the child's input, drains its
 * output, reaps it and returns the exit code.
 */
#include "ucisession.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/position.h"

extern char** environ;

namespace {

// Steady-clock time in seconds, used only to compute deadlines as differences.
double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CUCISession::CUCISession()
{
    // A client that stops reading must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // Close-on-exec: a program started later must not hold these ends open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads its stdin from toChild and writes its stdout into fromChild; stderr is
    // inherited.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::string szBinary = QUARN_BINARY;
    char* argv[] = {szBinary.data(), nullptr};
    // A failed spawn leaves pid at -1, so Finish returns -1 without waiting.
    if (posix_spawn(&pid, QUARN_BINARY, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's pipe ends, or reads would never see end of file when the
    // child exits.
    close(toChild[0]);
    close(fromChild[1]);
    fdIn = toChild[1];
    fdOut = fromChild[0];
    Send("uci");
    // Holds every line up to and including the first one beginning with "uciok", or all lines read
    // before the timeout.
    startLines = ReadUntil("uciok");
}

CUCISession::~CUCISession()
{
    std::vector<std::string> rest;
    // Closes the input, drains the output, then reaps the child, killing it if it is still running
    // after 10 seconds.
    Finish(rest, 10);
}

void CUCISession::Send(const std::string& line)
{
    if (fdIn < 0)
        return;
    std::string s = line + "\n";
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fdIn, p, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // A failed write or a zero-byte write silently drops the rest of the line.
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

int CUCISession::ReadLine(std::string& line, double seconds)
{
    const double end = Seconds() + seconds;
    for (;;) {
        std::size_t k = pending.find('\n');
        if (k != std::string::npos) {
            line = pending.substr(0, k);
            pending.erase(0, k + 1);
            return 1;
        }
        if (fdOut < 0)
            return 0;
        double left = end - Seconds();
        if (left <= 0)
            return 0;
        pollfd pfd{fdOut, POLLIN, 0};
        // The extra millisecond keeps sub-millisecond waits from becoming a zero timeout; 0.0004 s
        // left gives 0 + 1 = 1 ms.
        int r = poll(&pfd, 1, static_cast<int>(left * 1000) + 1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        char buffer[4096];
        ssize_t n = read(fdOut, buffer, sizeof buffer);
        // End of file or a read error closes the pipe; an unterminated last line is still returned
        // once.
        if (n <= 0) {
            close(fdOut);
            fdOut = -1;
            if (!pending.empty()) {
                line = pending;
                pending.clear();
                return 1;
            }
            return 0;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> CUCISession::ReadUntil(const std::string& prefix, double seconds)
{
    std::vector<std::string> lines;
    const double end = Seconds() + seconds;
    std::string line;
    fFound = false;
    while (ReadLine(line, end - Seconds())) {
        lines.push_back(line);
        // Matches lines beginning with prefix; a line shorter than prefix never matches.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            fFound = true;
            return lines;
        }
    }
    return lines;
}

std::vector<std::string> CUCISession::ReadFor(double seconds)
{
    std::vector<std::string> lines;
    const double end = Seconds() + seconds;
    std::string line;
    while (ReadLine(line, end - Seconds()))
        lines.push_back(line);
    return lines;
}

int CUCISession::Finish(std::vector<std::string>& rest, double seconds)
{
    if (fdIn >= 0) {
        close(fdIn);
        fdIn = -1;
    }
    if (pid < 0)
        return -1;
    const double end = Seconds() + seconds;
    std::string line;
    while (fdOut >= 0 && ReadLine(line, end - Seconds()))
        rest.push_back(line);
    int status = 0;
    pid_t r = 0;
    // Polls every 10 ms without blocking until the child exits or the deadline passes.
    while ((r = waitpid(pid, &status, WNOHANG)) == 0 && Seconds() < end)
        usleep(10000);
    int code = -1;
    // Zero means the child is still running at the deadline: it is killed, reaped and reported as
    // -1.
    if (r == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (r == pid && WIFEXITED(status)) {
        code = WEXITSTATUS(status);
    }
    pid = -1;
    if (fdOut >= 0) {
        close(fdOut);
        fdOut = -1;
    }
    return code;
}

std::vector<std::string> RunUCI(const std::string& input, int* pExitCode)
{
    CUCISession session;
    std::vector<std::string> lines = session.startLines;
    // The whole input at once, as a script would give it.
    std::string rest = input;
    while (!rest.empty()) {
        std::size_t k = rest.find('\n');
        session.Send(rest.substr(0, k));
        // A last piece with no newline is still sent, since Send adds one; "uci\nisready" sends
        // two lines.
        rest = k == std::string::npos ? "" : rest.substr(k + 1);
    }
    std::vector<std::string> tail;
    int code = session.Finish(tail);
    if (pExitCode)
        *pExitCode = code;
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& s : lines)
        if (s.compare(0, prefix.size(), prefix) == 0)
            found.push_back(s);
    return found;
}

std::string BestMoveOf(const std::string& line)
{
    // For "bestmove e2e4 ponder e7e5" the text after the first blank is "e2e4 ponder e7e5", cut at
    // its next blank to "e2e4"; a line with no blank is returned whole.
    std::string s = line.substr(line.find(' ') + 1);
    return s.substr(0, s.find(' '));
}

int IsLegalIn(const std::string& fen, const std::string& move)
{
    CPosition pos;
    // An unreadable FEN counts as the move being illegal.
    if (pos.SetFEN(fen.c_str(), 0) != 0)
        return 0;
    CMoveGenerator gen(pos);
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext)
        if (MoveToCoordinates(p->mv) == move)
            return 1;
    return 0;
}
