#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "util/events.h"

namespace {

struct Pipe {
    int fd[2];
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe()
    {
        close(fd[0]);
        close(fd[1]);
    }
};

}  // namespace

TEST(Events, ServesReadySourcesAndOnlyThose)
{
    Pipe a, b;
    int gotA = 0, gotB = 0;
    int idA = events::AddSource(a.fd[0], [&] {
        char c;
        ASSERT_EQ(read(a.fd[0], &c, 1), 1);
        gotA++;
    });
    int idB = events::AddSource(b.fd[0], [&] { gotB++; });
    events::Serve(0);
    EXPECT_EQ(gotA + gotB, 0);

    ASSERT_EQ(write(a.fd[1], "x", 1), 1);
    events::Serve(0);
    EXPECT_EQ(gotA, 1);
    EXPECT_EQ(gotB, 0);

    events::RemoveSource(idA);
    events::RemoveSource(idB);
    EXPECT_FALSE(events::HasSources());
}

TEST(Events, WaitEndsWhenAnotherThreadPosts)
{
    Pipe p;
    int got = 0;
    int id = events::AddSource(p.fd[0], [&] {
        char c;
        ASSERT_EQ(read(p.fd[0], &c, 1), 1);
        got++;
    });
    std::thread poster([&] { ASSERT_EQ(write(p.fd[1], "x", 1), 1); });
    // Standard input may be at its end (and so always ready) under a test
    // runner; bounded in time so that a lost wake-up fails instead of hanging.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < end)
        events::Serve(100);
    poster.join();
    EXPECT_EQ(got, 1);
    events::RemoveSource(id);
}

TEST(Events, HandlerMayRemoveItselfAndServeIsNotReentrant)
{
    Pipe p;
    int got = 0, id = 0;
    id = events::AddSource(p.fd[0], [&] {
        got++;
        events::Serve(0);  // returns at once
        events::RemoveSource(id);
    });
    ASSERT_EQ(write(p.fd[1], "x", 1), 1);
    events::Serve(0);
    events::Serve(0);
    EXPECT_EQ(got, 1);
    EXPECT_FALSE(events::HasSources());
}

// A handler that changed what the program must do ends the console's wait
// without a line; the next wait is an ordinary one again.
TEST(Events, BreakWaitEndsTheConsoleWaitWithoutInput)
{
    Pipe console, source;
    int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    dup2(console.fd[0], 0);
    int id = events::AddSource(source.fd[0], [&] {
        char c;
        ASSERT_EQ(read(source.fd[0], &c, 1), 1);
        events::BreakWait();
    });
    std::thread poster([&] { ASSERT_EQ(write(source.fd[1], "x", 1), 1); });
    // Should the break be lost, a line ends the wait and the test fails.
    std::atomic<bool> fDone{false};
    std::thread rescue([&] {
        for (int k = 0; k < 500 && !fDone; k++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fDone)
            (void)!write(console.fd[1], "\n", 1);
    });
    bool fInput = events::WaitForInput();
    poster.join();
    EXPECT_FALSE(fInput);

    ASSERT_EQ(write(console.fd[1], "a\n", 2), 2);
    EXPECT_TRUE(events::WaitForInput());
    fDone = true;
    rescue.join();
    events::RemoveSource(id);
    dup2(savedStdin, 0);
    close(savedStdin);
}
