// quarn-tbgen: generates distance-to-mate tablebases into a folder.
//     quarn-tbgen <folder>                 every 3- and 4-man table
//     quarn-tbgen <folder> KRPKR KQPKQ ... those materials (and what they need)
// Tables already in the folder are read back instead of generated again.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "nalimov/tbgen.h"
#include "nalimov/tbindex.h"

namespace {

// Callback for Tb::AllMaterials: p is the vector the caller passed, and each material name is
// appended to it in the order delivered.
void Collect(const std::string& s, void* p)
{
    static_cast<std::vector<std::string>*>(p)->push_back(s);
}

}  // namespace

int main(int argc, char** argv)
{
    // A help flag prints usage and exits 0; no arguments at all prints it and exits 2, so scripts
    // can tell a request from a mistake.
    if (argc < 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::cout << "Usage: quarn-tbgen <folder> [material ...]\n"
                     "Without materials: every table of 3 and 4 men. A material is a\n"
                     "signature such as KRPKR (the side with more men first).\n";
        return argc < 2 ? 2 : 0;
    }
    const std::string sFolder = argv[1];
    struct stat st;
    // A missing folder is created with a single mkdir, which makes no parent folders; an existing
    // path that is not a directory is refused.
    if (stat(sFolder.c_str(), &st) != 0) {
        if (mkdir(sFolder.c_str(), 0777) != 0) {
            std::perror(("Error: cannot create " + sFolder).c_str());
            return 1;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        std::cerr << "Error: " << sFolder << " is not a folder\n";
        return 1;
    }
    std::vector<std::string> tNames;
    // With only the folder given, all 3-man materials are queued, then all 4-man ones.
    if (argc == 2) {
        Tb::AllMaterials(3, Collect, &tNames);
        Tb::AllMaterials(4, Collect, &tNames);
    }
    for (int i = 2; i < argc; i++) {
        // Accept either colour order and any case.
        std::string s;
        // Upper-cases the argument, then searches for the second king from index 1 so the leading
        // K is skipped. For "krpkr": s = "KRPKR", k2 = 3, sides "RP" and "R".
        for (const char* p = argv[i]; *p; p++) s += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        const size_t k2 = s.size() > 1 ? s.find('K', 1) : std::string::npos;
        if (s.empty() || s[0] != 'K' || k2 == std::string::npos) {
            std::cerr << "Error: " << argv[i] << " is not a material such as KRPKR\n";
            return 1;
        }
        int fSwap;
        // The two sides go through CanonicalName, so either colour order yields one name; whether
        // they were swapped (fSwap) is not needed here.
        tNames.push_back(Tb::CanonicalName(s.substr(1, k2 - 1), s.substr(k2 + 1), fSwap));
    }
    Tb::CGenerator gen(sFolder, std::cout, &std::cerr);
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    // Each table's result is summed; any nonzero total prints "with errors" and makes the exit
    // code 1.
    for (const std::string& s : tNames)
        failures += gen.Generate(s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Total: %.1f s%s\n", seconds, failures ? ", with errors" : "");
    return failures ? 1 : 0;
}
