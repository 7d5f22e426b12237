// Reading speed of the PGN reader over the master collection: games per
// second and peak memory. With --roundtrip every game read is also written
// back and read again, and the two trees are compared.
//
//     pgn_bench [--roundtrip] [files...]     (default: the masters/ collection)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/pgn.h"

namespace {

struct CTally {
    long read = 0;
    long refused = 0;
    long plies = 0;
    long roundTripFailures = 0;
    std::map<std::string, long> reasons;
};

// Processor time of this process: on a shared machine the wall clock also
// counts the other programs.
double CPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;   // kilobytes on Linux
}

// Calls f for each game of the file, read or refused: (game, result).
// Other measurements (the book build from the same collection) can reuse it.
void ForEachGame(const std::string& path, const std::function<void(CGame&, int)>& f)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        std::cerr << "cannot open " << path << "\n";
        return;
    }
    CPGNLexer lex(in);
    CGame game;
    for (;;) {
        int result = ReadPGNGame(lex, &game, nullptr);
        if (result == 2)
            return;
        f(game, result);
    }
}

long Plies(const CGame& game)
{
    long n = 0;
    for (const CGameNode* p = game.Root; p; p = p->Child)
        n++;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    int fRoundTrip = 0;
    std::vector<std::string> files;
    for (int k = 1; k < argc; k++) {
        if (std::strcmp(argv[k], "--roundtrip") == 0)
            fRoundTrip = 1;
        else
            files.push_back(argv[k]);
    }
    if (files.empty()) {
        std::filesystem::path dir = std::filesystem::path(QUARN_DATA_DIR) / "masters";
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.path().extension() == ".pgn")
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            std::cerr << "no PGN files in " << dir << "\n";
            return 1;
        }
    }

    // 1. Reading
    CTally tally;
    auto start = std::chrono::steady_clock::now();
    double cpuStart = CPUSeconds();
    for (const std::string& path : files) {
        ForEachGame(path, [&](CGame& game, int result) {
            if (result == 0) {
                tally.read++;
                tally.plies += Plies(game);
            } else
                tally.refused++;
        });
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = CPUSeconds() - cpuStart;
    long games = tally.read + tally.refused;
    std::cout << "files: " << files.size() << "\n"
              << "games read: " << tally.read << "\n"
              << "games refused: " << tally.refused << "\n"
              << "main-line plies: " << tally.plies << "\n"
              << "seconds: " << seconds << " (processor: " << cpu << ")\n"
              << "games per second: " << static_cast<long>(games / (seconds > 0 ? seconds : 1e-9))
              << " (per processor second: " << static_cast<long>(games / (cpu > 0 ? cpu : 1e-9)) << ")\n"
              << "peak memory (KB): " << PeakKilobytes() << "\n";

    // 2. Refusals and the round trip (not timed)
    if (fRoundTrip || tally.refused) {
        for (const std::string& path : files) {
            ForEachGame(path, [&](CGame& game, int result) {
                if (result != 0)
                    return;
                if (!fRoundTrip)
                    return;
                std::ostringstream out;
                WritePGN(out, game, 0);
                std::istringstream in(out.str());
                CPGNLexer lex(in);
                CGame again;
                if (ReadPGN(lex, again) || !SameGames(game, again))
                    tally.roundTripFailures++;
            });
        }
        // Reasons come from a separate pass over the lexer of each file.
        for (const std::string& path : files) {
            std::ifstream in(path, std::ios::in | std::ios::binary);
            CPGNLexer lex(in);
            CGame game;
            long index = 0;
            for (int result; (result = ReadPGNGame(lex, &game, nullptr)) != 2; index++)
                if (result)
                    tally.reasons[lex.pszReason ? lex.pszReason : "?"]++;
        }
        for (auto& [why, n] : tally.reasons)
            std::cout << "refused (" << why << "): " << n << "\n";
        if (fRoundTrip)
            std::cout << "round-trip failures: " << tally.roundTripFailures << "\n";
    }
    return 0;
}
