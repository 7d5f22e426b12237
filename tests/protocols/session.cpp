/*
 * Runs the built program as a child process whose standard input and output are pipes, and shapes
 * its transcripts for comparison with stored fixtures. The constructor spawns the child and keeps
 * the write end of one pipe (fdIn) and the read end of the other (fdOut). Send writes lines;
 * Expect and Finish gather output into the shared pending buffer through ReadSome. Finish closes
 * input, reaps the child and records its exit code, and the destructor calls it only while a child
 * is still recorded. Masked and WithoutBanner strip the parts of a transcript that vary between
 * runs.
 */
#include "session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

CQuarnSession::CQuarnSession(const std::string& szStderr)
{
    // A test that dies while writing must not be killed by the signal.
    signal(SIGPIPE, SIG_IGN);
    // If a pipe cannot be made the constructor returns with pid and fdIn still -1, so Send and
    // Finish do nothing.
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdin becomes toChild's read end and stdout becomes fromChild's write end; the
    // parent's ends are closed there, so closing fdIn later gives the child end of input.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // Standard error is opened and truncated in the child, so a named file holds only this
    // session's errors.
    posix_spawn_file_actions_addopen(&actions, 2, szStderr.empty() ? "/dev/null" : szStderr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string szBinary = QUARN_BINARY;
    // posix_spawn wants mutable char* arguments, hence the copy into szBinary.
    char* argv[] = {szBinary.data(), nullptr};
    // With pid -1 the destructor and Finish do not wait for a child, though the pipes are kept.
    if (posix_spawn(&pid, QUARN_BINARY, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Without closing the parent's copy of fromChild[1], reads on fdOut would never see end of
    // file after the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    fdIn = toChild[1];
    fdOut = fromChild[0];
}

CQuarnSession::~CQuarnSession()
{
    // Finish waits up to 5 seconds for the output to end and kills the child after that.
    if (pid > 0)
        Finish(5);
    // fdOut is not closed by Finish, only here.
    if (fdOut >= 0)
        close(fdOut);
}

void CQuarnSession::Send(const std::string& text)
{
    if (fdIn < 0)
        return;
    // A missing final newline is added, so "b1b6" is sent as "b1b6\n" and "a\n" unchanged; an
    // empty text sends one bare newline.
    std::string s = text;
    if (s.empty() || s.back() != '\n')
        s += '\n';
    const char* p = s.data();
    size_t left = s.size();
    // write may take fewer bytes than asked, so the loop advances p; a failed write (SIGPIPE is
    // ignored) just stops sending.
    while (left > 0) {
        ssize_t n = write(fdIn, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

int CQuarnSession::ReadSome(int ms)
{
    if (fdOut < 0)
        return 0;
    pollfd pfd{fdOut, POLLIN, 0};
    // A poll error counts as nothing yet too; only a missing fdOut, end of file or a read error
    // give 0.
    if (poll(&pfd, 1, ms) <= 0)
        return 1;   // nothing yet
    char buffer[4096];
    ssize_t n = read(fdOut, buffer, sizeof buffer);
    if (n <= 0)
        return 0;
    pending.append(buffer, static_cast<size_t>(n));
    return 1;
}

std::string CQuarnSession::Expect(const std::string& szMarker, int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t at;
    // Reads in 100 ms polls until the marker is in pending, e.g. pending "move h8h7\nx" with
    // marker "\n" returns "move h8h7\n" and keeps "x" for the next call.
    while ((at = pending.find(szMarker)) == std::string::npos) {
        // The deadline or the end of output records a non-fatal failure and hands back everything
        // read, leaving pending empty.
        if (std::chrono::steady_clock::now() > deadline || !ReadSome(100)) {
            ADD_FAILURE() << "no \"" << szMarker << "\" in the output:\n" << pending;
            std::string all;
            all.swap(pending);
            return all;
        }
    }
    std::string text = pending.substr(0, at + szMarker.size());
    pending.erase(0, at + szMarker.size());
    return text;
}

std::string CQuarnSession::Finish(int seconds)
{
    if (fdIn >= 0) {
        close(fdIn);
        fdIn = -1;
    }
    if (pid <= 0)
        return "";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Drains output until end of file; the deadline is checked only after a poll that did not end
    // the output.
    while (ReadSome(100))
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end";
            kill(pid, SIGKILL);
            break;
        }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, including the SIGKILL above, gets exit code -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Resetting pid keeps the destructor from finishing twice.
    pid = -1;
    std::string all;
    all.swap(pending);
    return all;
}

std::string WithoutBanner(const std::string& text)
{
    // Keeps the text from the first "(@" on; text without it is returned whole.
    size_t at = text.find("(@");
    return at == std::string::npos ? text : text.substr(at);
}

std::string ReadFixture(const std::string& name)
{
    std::ifstream f(std::string(QUARN_FIXTURES) + "/protocols/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteActual(const std::string& name, const std::string& text)
{
    std::ofstream(name + ".actual", std::ios::binary) << text;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of a time text at text[at], or 0.
size_t TimeTextAt(const std::string& text, size_t at)
{
    // Needs at least two digits and then ":dd:dd,dd": "00:00:12,34" gives 11, "123:45:67,89" gives
    // 12, "5:00:00,00" gives 0.
    size_t k = at;
    while (k < text.size() && IsDigit(text[k]))
        k++;
    if (k - at < 2)
        return 0;
    const char* szRest = ":dd:dd,dd";
    for (const char* p = szRest; *p; p++, k++) {
        if (k >= text.size())
            return 0;
        if (*p == 'd' ? !IsDigit(text[k]) : text[k] != *p)
            return 0;
    }
    return k - at;
}

}  // namespace

std::string Masked(const std::string& text)
{
    std::string s;
    for (size_t k = 0; k < text.size();) {
        // Matching starts only at the first digit of a digit run, so every hour digit is replaced
        // along with the rest.
        if (size_t n = (k == 0 || !IsDigit(text[k - 1])) ? TimeTextAt(text, k) : 0) {
            s += "HH:MM:SS,CC";
            k += n;
            continue;
        }
        // "(12345 nodes)" becomes "(N nodes)", while "(42 moves)" is copied character by
        // character.
        if (text[k] == '(' && k + 1 < text.size() && IsDigit(text[k + 1])) {
            size_t j = k + 1;
            while (j < text.size() && IsDigit(text[j]))
                j++;
            if (text.compare(j, 7, " nodes)") == 0) {
                s += "(N nodes)";
                k = j + 7;
                continue;
            }
        }
        s += text[k++];
    }
    return s;
}
