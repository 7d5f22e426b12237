// The fuzz harness: inputs are made from (seed, iteration) and run in batches,
// each batch in a forked process, so that a crash, a sanitizer report, a fatal
// error or an input that runs too long is caught and reported with its input.
#pragma once

#include <cstdint>
#include <string>

class CMutator;

struct CFuzzDriver {
    const char* szName;
    const char* szWhat;
    // Loads the corpus; runs once, before any batch is forked.
    void (*Prepare)();
    // The input of one iteration, from a mutator seeded for it.
    std::string (*MakeInput)(CMutator& m);
    // Runs one input: "" when it was handled, else what went wrong.
    std::string (*Run)(const std::string& input);
    double secondsPerInput;    // more than this is a hang
    int    batch;              // inputs per forked process
};

struct CFuzzOptions {
    uint64_t seed = 1;
    uint64_t from = 0;          // first iteration
    uint64_t iterations = 0;    // 0: no bound
    double   minutes = 0;       // 0: no bound
    int      fQuiet = 0;
};

// 0 when every input was handled, 1 after the first failure (reported on
// standard error with the input, which is also saved in the working directory).
int RunCampaign(const CFuzzDriver& driver, const CFuzzOptions& options);

// The drivers of this program, ended by a null name.
extern const CFuzzDriver tDrivers[];
