// Utilities: random generator, chronometer, user flags, fatal report, input polling.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "util/clock.h"
#include "util/fatal.h"
#include "util/input.h"
#include "util/random.h"
#include "util/userflag.h"

namespace {

struct CChildResult {
    std::string out;
    int exitCode;
};

// Runs fn in a child process with standard output captured; fn's return
// value is the child's exit code unless it exits by itself.
CChildResult RunInChild(const std::function<int()>& fn)
{
    int pipeOut[2];
    if (pipe(pipeOut) != 0) return {"", -1};
    std::cout.flush();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeOut[1], 1);
        close(pipeOut[0]);
        close(pipeOut[1]);
        int code = fn();
        std::cout.flush();
        _exit(code);
    }
    close(pipeOut[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeOut[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeOut[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// InputPending in a child whose standard input is a pipe we control.
int PendingWithPipe(const std::string& data, bool fCloseWriter, bool fConsumeOne)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    if (!data.empty() && write(fds[1], data.data(), data.size()) < 0) return -1;
    if (fCloseWriter) close(fds[1]);
    CChildResult r = RunInChild([&] {
        dup2(fds[0], 0);
        close(fds[0]);
        std::ios::sync_with_stdio(false);
        if (fConsumeOne) std::cin.get();
        return InputPending();
    });
    close(fds[0]);
    if (!fCloseWriter) close(fds[1]);
    return r.exitCode;
}

}  // namespace

TEST(Random, SameSeedSameSequenceAndWarmUp)
{
    CRandom a, b;
    a.Seed(12345);
    b.Seed(12345);
    for (int k = 0; k < 1000; k++)
        ASSERT_EQ(a.NextWord(), b.NextWord());

    // The first word after seeding is the 201st of the raw sequence.
    CRandom c;
    c.Seed(0);
    uint32_t table[55];
    uint32_t x = 0;
    for (int k = 54; k >= 0; k--) {
        x = 7u * x + 123456789u;
        table[k] = x;
    }
    int i = 23, j = 54;
    uint32_t w = 0;
    for (int k = 0; k < 201; k++) {
        if (--i < 0) i = 54;
        if (--j < 0) j = 54;
        table[j] += table[i];
        w = table[j];
    }
    EXPECT_EQ(c.NextWord(), w);
}

TEST(Random, UniformAndGaussianRanges)
{
    CRandom r;
    double sum = 0.0;
    for (int k = 0; k < 10000; k++) {
        double u = r.Uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += r.Gaussian();
    }
    EXPECT_NEAR(sum / 10000.0, 0.0, 0.05);
}

TEST(Chrono, LapCarriesRemainderSoLapsDoNotDrift)
{
    CChrono chrono;
    uint32_t start0 = Now() - 25;
    chrono.start = start0;
    uint32_t elapsed = 0;
    chrono.Lap(elapsed);
    EXPECT_GE(elapsed, 2u);
    // The start advances by exactly the hundredths counted; the rest carries over.
    EXPECT_EQ(chrono.start - start0, elapsed * 10);
    EXPECT_LT(Now() - chrono.start, 10u + (Now() - start0) - 25u + 10u);
}

TEST(Chrono, WaitTickAdvancesByPeriod)
{
    CChrono chrono;
    uint32_t start0 = chrono.start;
    chrono.WaitTick(3);
    EXPECT_EQ(chrono.start, start0 + 3);
    EXPECT_GE(Now() - start0, 3u);
}

TEST(UserFlag, InterruptRaisesEveryFlag)
{
    CUserFlag a, b;
    EXPECT_FALSE(a.IsSet());
    std::raise(SIGINT);
    EXPECT_TRUE(a.IsSet());
    EXPECT_TRUE(b.IsSet());
    a.Clear();
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(b.IsSet());
    // The handler installs itself again: a second key press works too.
    std::raise(SIGINT);
    EXPECT_TRUE(a.IsSet());
    IgnoreInterrupt();
    a.Clear();
    std::raise(SIGINT);
    EXPECT_FALSE(a.IsSet());
    CatchInterrupt();
    RaiseAllUserFlags();
    EXPECT_TRUE(a.IsSet());
}

TEST(UserFlag, EleventhFlagIsFatal)
{
    CChildResult r = RunInChild([] {
        // Kept reachable: the process ends at the 11th.
        static std::vector<std::unique_ptr<CUserFlag>> tpFlags;
        for (int k = 0; k < 20; k++)
            tpFlags.push_back(std::make_unique<CUserFlag>());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Fatal error: NextState >= STATES\nFile: zorlib/src/util/userflag\nLine: 45\n");
}

namespace {
constexpr char kszSourceName[] = "search/quarneng";
}

TEST(Fatal, ReportsConditionSourceAndLine)
{
    CChildResult r = RunInChild([&] {
        int fInLoop = 1;
        FATAL_IF(fInLoop);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Fatal error: fInLoop\nFile: search/quarneng\nLine: " +
                         std::to_string(__LINE__ - 5) + "\n");
    CChildResult u = RunInChild([] {
        FATAL_UNEXPECTED();
        return 0;
    });
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_EQ(u.out.substr(0, 51), "Fatal error: unexpected case\nFile: search/quarneng\n");
}

TEST(InputPending, AnswersFromBufferAndPipe)
{
    EXPECT_EQ(PendingWithPipe("e2e4\n", false, false), 1);   // a line waits in the pipe
    EXPECT_EQ(PendingWithPipe("", false, false), 0);         // nothing, writer still there
    EXPECT_EQ(PendingWithPipe("", true, false), 1);          // writer gone: meet the end
    // After reading one character the rest of the line sits in std::cin's buffer.
    EXPECT_EQ(PendingWithPipe("ab\n", false, true), 1);
}

TEST(Beep, WritesBellToStandardError)
{
    ::testing::internal::CaptureStderr();
    Beep();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\a");
}
