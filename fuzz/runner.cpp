/*
 * Runs a fuzz campaign in batches of driver.batch iterations, each batch in a forked child. The
 * child rebuilds every input from the seed and iteration number, runs it, and records its progress
 * in an anonymous shared mapping. The parent polls the child every 5 ms and kills its process
 * group when one input passes the time limit. It turns a signal or a non-zero exit into a failure
 * reason, and Report then prints the recorded input and saves it, together with the command that
 * replays it.
 */
#include "runner.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "mutator.h"

namespace {

// Only this many bytes of an input are recorded; length still holds the full size.
constexpr size_t MaxSharedInput = 1 << 20;

// What a batch process tells its watcher, through shared memory.
struct CShared {
    // The child writes these fields and the parent reads them while the child runs, with no lock;
    // volatile makes each access a real memory read or write.
    volatile uint64_t iteration;
    volatile int64_t  startMs;     // when the current input began, 0 between inputs
    volatile uint64_t length;      // of the whole input; data holds its first bytes
    volatile uint64_t done;        // inputs finished in this campaign
    char              data[MaxSharedInput];
};

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t IterationSeed(uint64_t seed, uint64_t i)
{
    // splitmix64 of the pair: neighbouring iterations get unrelated streams.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + i + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A newline becomes "\n" followed by a real line break, so the shown input keeps its lines. A
// backslash is doubled so the escapes stay unambiguous, and other bytes outside 32..126 become
// \xNN.
std::string Escaped(const char* p, size_t n)
{
    std::string s;
    char sz[8];
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\n')
            s += "\\n\n";
        else if (c == '\\')
            s += "\\\\";
        else if (c < 32 || c >= 127) {
            std::snprintf(sz, sizeof sz, "\\x%02x", c);
            s += sz;
        } else
            s.push_back(static_cast<char>(c));
    }
    return s;
}

void Report(const CFuzzDriver& driver, const CFuzzOptions& options, const CShared& shared,
            const std::string& why)
{
    // If the child died before recording its first input, iteration is still the batch's first and
    // length is 0, so an empty file is saved.
    const size_t n = shared.length < MaxSharedInput ? shared.length : MaxSharedInput;
    char szFile[128];
    std::snprintf(szFile, sizeof szFile, "quarn-fuzz-%s-%llu-%llu.txt", driver.szName,
                  static_cast<unsigned long long>(options.seed),
                  static_cast<unsigned long long>(shared.iteration));
    std::ofstream(szFile, std::ios::binary).write(const_cast<const char*>(shared.data), static_cast<std::streamsize>(n));
    // At most 4000 bytes go to the terminal, while the file holds up to MaxSharedInput.
    const size_t shown = n < 4000 ? n : 4000;
    std::fprintf(stderr,
                 "\nquarn-fuzz %s: FAILED: %s\n"
                 "at iteration %llu of seed %llu; the input (%llu bytes%s) follows, escaped:\n"
                 "----------------------------------------------------------------\n%s\n"
                 "----------------------------------------------------------------\n"
                 "saved as %s; to run it again: quarn-fuzz %s --seed %llu --from %llu --iterations 1\n",
                 driver.szName, why.c_str(), static_cast<unsigned long long>(shared.iteration),
                 static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(shared.length),
                 shown < n ? ", shown in part" : "", Escaped(const_cast<const char*>(shared.data), shown).c_str(),
                 szFile, driver.szName, static_cast<unsigned long long>(options.seed),
                 static_cast<unsigned long long>(shared.iteration));
}

[[noreturn]] void RunBatch(const CFuzzDriver& driver, const CFuzzOptions& options, CShared& shared,
                           uint64_t first, uint64_t end)
{
    for (uint64_t i = first; i < end; i++) {
        // A fresh mutator is seeded from (seed, i) alone, so iteration i gives the same input in
        // any batch or starting point; --from relies on this.
        CMutator m(IterationSeed(options.seed, i));
        std::string input = driver.MakeInput(m);
        // length, data and iteration are written before startMs. So when the watcher sees a start
        // time, the recorded input is the one being run.
        shared.length = input.size();
        std::memcpy(shared.data, input.data(), input.size() < MaxSharedInput ? input.size() : MaxSharedInput);
        shared.iteration = i;
        shared.startMs = NowMs();
        std::string why = driver.Run(input);
        if (!why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            std::fflush(stderr);
            // _exit skips exit handlers, so stderr is flushed by hand first. The parent reads exit
            // code 3 as a failed driver check.
            _exit(3);
        }
        // Cleared before done is counted, so a non-zero startMs means an input is in progress.
        shared.startMs = 0;
        shared.done = shared.done + 1;
    }
    std::fflush(stdout);
    std::exit(0);   // exit, not _exit: the leak checker runs at exit
}

}  // namespace

int RunCampaign(const CFuzzDriver& driver, const CFuzzOptions& options)
{
    void* p = mmap(nullptr, sizeof(CShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("quarn-fuzz: mmap");
        return 1;
    }
    CShared& shared = *static_cast<CShared*>(p);
    shared.done = 0;
    driver.Prepare();

    const int64_t start = NowMs();
    const int64_t limitMs = static_cast<int64_t>(driver.secondsPerInput * 1000);
    // With no iteration bound, end is UINT64_MAX and only --minutes stops the loop. That limit is
    // checked between batches, so the last batch may run past it.
    const uint64_t end = options.iterations ? options.from + options.iterations : UINT64_MAX;
    int result = 0;
    for (uint64_t first = options.from; first < end; first += static_cast<uint64_t>(driver.batch)) {
        if (options.minutes > 0 && NowMs() - start > static_cast<int64_t>(options.minutes * 60000))
            break;
        // The test is written as a difference so that first + batch is never formed when it could
        // wrap past UINT64_MAX.
        const uint64_t last = end - first < static_cast<uint64_t>(driver.batch) ? end : first + driver.batch;
        // Output is flushed before fork so that buffered text is not written twice, once by each
        // process.
        std::fflush(stdout);
        std::fflush(stderr);
        // Reset so that a child dying before its first input leaves no stale input from the
        // previous batch.
        shared.startMs = 0;
        shared.length = 0;
        shared.iteration = first;
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("quarn-fuzz: fork");
            result = 1;
            break;
        }
        if (pid == 0) {
            setpgid(0, 0);   // a group of its own: a hang is ended with whatever it started
            RunBatch(driver, options, shared, first, last);
        }
        // The parent sets the group too, so it exists before any kill(-pid), whichever process
        // runs first.
        setpgid(pid, pid);

        int status = 0;
        std::string why;
        for (;;) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid)
                break;
            // startMs is read once, because the child may change it between the test and the
            // subtraction.
            const int64_t began = shared.startMs;
            if (began && NowMs() - began > limitMs) {
                // The negative pid signals the whole group, and the blocking waitpid then reaps
                // the child.
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
                why = "over the time limit of " + std::to_string(driver.secondsPerInput) + " s";
                break;
            }
            usleep(5000);
        }
        if (why.empty()) {
            if (WIFSIGNALED(status))
                why = std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                      strsignal(WTERMSIG(status)) + ")";
            else if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                why = "the driver's check failed (see above)";
            else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                why = "exit code " + std::to_string(WEXITSTATUS(status)) +
                      " (a fatal error, a sanitizer report or a leak; see above)";
        }
        if (!why.empty()) {
            // A startMs of 0 with a plain exit means the failure came after an input had finished,
            // for instance from an at-exit check, so the last recorded input is reported.
            if (shared.startMs == 0 && WIFEXITED(status) && WEXITSTATUS(status) != 3)
                why += "; after the last input of the batch, reported with it";
            Report(driver, options, shared, why);
            result = 1;
            break;
        }
    }
    const double seconds = static_cast<double>(NowMs() - start) / 1000.0;
    // done counts inputs across all batches, because the mapping outlives each child.
    if (!options.fQuiet || result)
        std::printf("quarn-fuzz %s: %llu inputs in %.1f s (seed %llu, from %llu): %s\n", driver.szName,
                    static_cast<unsigned long long>(shared.done), seconds,
                    static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(options.from),
                    result ? "FAILED" : "no failure");
    munmap(p, sizeof(CShared));
    return result;
}
