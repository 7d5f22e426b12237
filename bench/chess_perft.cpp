// Perft speed of the chess library's generator: legal move sequences per
// second, counted by generating the legal moves of every interior node.
//     chess_perft [depth] [FEN]      (default: depth 5 from the start)
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "chesslib/movegen.h"
#include "chesslib/movegenui.h"

namespace {

uint64_t Perft(const CPosition& pos, int depth)
{
    CMoveGenerator gen(pos);
    CMoveNode* pFirst = gen.GenerateLegal();
    if (depth <= 1)
        return static_cast<uint64_t>(gen.Count());
    uint64_t n = 0;
    for (CMoveNode* p = pFirst; p; p = p->pNext) {
        CPosition next = pos;
        next.Play(p->mv);
        n += Perft(next, depth - 1);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    const int depth = argc > 1 ? std::atoi(argv[1]) : 5;
    CPosition pos;
    pos.Reset();
    if (argc > 2 && pos.SetFEN(argv[2], 0)) {
        std::cerr << "invalid FEN\n";
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    const uint64_t n = Perft(pos, depth < 1 ? 1 : depth);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << "perft " << depth << " = " << n << " in " << s << " s, "
              << static_cast<uint64_t>(n / (s > 0 ? s : 1e-9)) << " moves/s\n";

    // The console's timing commands on the same position: 100000 generations.
    for (const char* szCmd : {"pseudoperf 100000", "perf 100000"}) {
        CMoveGeneratorUI ui(nullptr, CConsoleUI::Modal, pos);
        ui.fPrompt = 0;
        std::istringstream in(std::string(szCmd) + "\n");
        std::ostringstream out;
        ui.Run(in, out);
        std::cout << szCmd << ": " << out.str();
    }
    return 0;
}
