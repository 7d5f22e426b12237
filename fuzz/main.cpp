// quarn-fuzz <driver|all> [--iterations N] [--minutes M] [--seed S] [--from I] [--quiet]
// With QUARN_LONG_TESTS set, --iterations is multiplied by 20.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner.h"

namespace {

// Lists the drivers of tDrivers in table order, stopping at the entry whose name is null.
void Usage()
{
    std::printf("usage: quarn-fuzz <driver|all> [--iterations N] [--minutes M] [--seed S] [--from I] [--quiet]\n"
                "drivers:\n");
    for (const CFuzzDriver* p = tDrivers; p->szName; p++)
        std::printf("  %-8s %s\n", p->szName, p->szWhat);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        Usage();
        return 2;
    }
    CFuzzOptions options;
    // Options start at argv[2]. fValue guards the flags that take a value, so a trailing "--seed"
    // with nothing after it falls through to the usage text. Numbers are read with strtoull or
    // strtod, so text that does not parse reads as 0.
    for (int i = 2; i < argc; i++) {
        const char* sz = argv[i];
        const bool fValue = i + 1 < argc;
        if (!std::strcmp(sz, "--iterations") && fValue)
            options.iterations = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(sz, "--minutes") && fValue)
            options.minutes = std::strtod(argv[++i], nullptr);
        else if (!std::strcmp(sz, "--seed") && fValue)
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(sz, "--from") && fValue)
            options.from = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(sz, "--quiet"))
            options.fQuiet = 1;
        else {
            Usage();
            return 2;
        }
    }
    if (std::getenv("QUARN_LONG_TESTS") && options.iterations)
        options.iterations *= 20;
    // With neither bound given, or "--iterations 0" alone, a campaign is capped at 1000 inputs so
    // that it ends.
    if (!options.iterations && options.minutes <= 0)
        options.iterations = 1000;

    int result = 0, found = 0;
    // "all" runs each driver in table order. The loop stops at the first campaign that fails, and
    // that campaign's 1 becomes the exit status.
    for (const CFuzzDriver* p = tDrivers; p->szName; p++) {
        if (std::strcmp(argv[1], "all") && std::strcmp(argv[1], p->szName))
            continue;
        found = 1;
        result |= RunCampaign(*p, options);
        if (result)
            break;
    }
    // A name that matches no driver gets the usage text and exit code 2.
    if (!found) {
        Usage();
        return 2;
    }
    return result;
}
