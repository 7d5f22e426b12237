// Probe speed and file sizes of a tablebase folder:
//     tb_bench <folder> [probes [cache bytes]]
// Probes random positions of every 3- and 4-man table found, without a
// cache and with one (32 MB unless given), and sums the sizes of each file kind.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nalimov/egtb.h"
#include "nalimov/tbindex.h"

namespace {

// Callback for Tb::AllMaterials: appends each name to the vector passed as p.
void Collect(const std::string& s, void* p)
{
    static_cast<std::vector<std::string>*>(p)->push_back(s);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("Usage: tb_bench <folder> [probes [cache bytes]]\n");
        return 2;
    }
    // Defaults are 200000 probes and a 32 MB cache (32 << 20 = 33554432 bytes); atol turns text
    // that is not a number into 0.
    const long nProbes = argc > 2 ? std::atol(argv[2]) : 200000;
    const long cacheSize = argc > 3 ? std::atol(argv[3]) : 32L << 20;
    // A return of 0 from Initialise means nothing usable was loaded, so there is nothing to probe.
    if (Nalimov::Initialise(argv[1]) == 0) {
        std::printf("No tablebases found.\n");
        return 1;
    }
    std::vector<std::string> names;
    Tb::AllMaterials(3, Collect, &names);
    Tb::AllMaterials(4, Collect, &names);
    std::vector<CPosition> positions;
    // A fixed seed makes every run probe the same positions, so timings from different runs
    // compare.
    std::mt19937 rng(12345);
    while (static_cast<long>(positions.size()) < nProbes) {
        Tb::CMaterial mat;
        Tb::ParseMaterial(names[rng() % names.size()], mat);
        Tb::CBoard b;
        // Draws a material, an index below its nSize and a side; when Decode rejects the index the
        // draw is repeated, so the loop ends only after nProbes positions decoded.
        if (!Tb::Decode(mat, static_cast<uint32_t>(rng() % mat.nSize), static_cast<int>(rng() % 2), b)) continue;
        CPosition pos;
        Tb::ToPosition(b, pos);
        positions.push_back(pos);
    }
    // Runs with cache 0 and then with cacheSize, two passes each, so the second pass shows what a
    // filled cache adds.
    for (long cache : {0L, cacheSize}) {
        Nalimov::SetCache(cache);
        long answered = 0;
        for (int pass = 0; pass < 2; pass++) {
            const auto start = std::chrono::steady_clock::now();
            for (const CPosition& pos : positions) answered += Nalimov::Probe(pos) != Nalimov::NoAnswer;
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("cache %ld bytes, pass %d: %.0f probes/s\n", cache, pass + 1, positions.size() / s);
        }
        // Each cache setting probes every position twice, so a full score is 2 × positions; only
        // the shortfall is printed.
        if (answered != 2 * static_cast<long>(positions.size())) std::printf("unanswered probes: %ld\n", 2 * static_cast<long>(positions.size()) - answered);
    }
    std::map<std::string, uintmax_t> sizes;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file()) sizes[e.path().extension().string()] += e.file_size();
    uintmax_t raw = 0;
    for (const std::string& s : names) {
        Tb::CMaterial mat;
        Tb::ParseMaterial(s, mat);
        // The uncompressed figure counts one byte per index for each side to move, hence 2 × nSize
        // per material.
        raw += 2ull * mat.nSize;
    }
    std::printf("uncompressed (one byte a position, both sides): %.1f MB\n", raw / 1e6);
    for (const auto& [ext, size] : sizes) std::printf("%s files: %.1f MB\n", ext.c_str(), size / 1e6);
    return 0;
}
