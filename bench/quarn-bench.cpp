// Speed signature of the engine's hot path. Each section measures one thing
// on a fixed set of positions and prints a table; run all of them or name
// the sections on the command line ("quarn-bench perft").
//
// perft: leaves of the legal move tree per second with the engine's own
// generator, make/unmake and legality test. Two figures per position: "full"
// makes and unmakes every move down to the leaves; "bulk" counts the legal
// moves of the last ply without making them (from the pins and checks of the
// position; only en-passant captures and evasions are made), as fast perft
// programs usually do.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "chesslib/position.h"
#include "eval/eval.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/movegen.h"

namespace {

struct CBenchPosition {
    const char* szName;
    const char* szFEN;
    int         depth;
    uint64_t    leaves;   // published count, to catch a wrong generator
};

const CBenchPosition tPositions[] = {
    { "start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324 },
    { "kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690 },
    { "endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083 },
    { "promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292 },
    { "talkchess", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194 },
    { "middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551 },
};

// FEN reader for the fixed positions (well-formed by construction), so the
// benchmark depends on nothing but the engine's own board.
void LoadFEN(const char* szFEN)
{
    CPosition pos;
    std::memset(&pos, 0, sizeof pos);
    for (auto& b : pos.Board) b = Empty;
    const char* p = szFEN;
    int rank = 7, file = 0;
    for (; *p && *p != ' '; p++) {
        if (*p == '/') { rank--; file = 0; continue; }
        if (*p >= '1' && *p <= '8') { file += *p - '0'; continue; }
        const char* pszLetters = "KQR.B.N.P";
        int code = int(std::strchr(pszLetters, *p & ~0x20) - pszLetters);
        pos.Board[rank * 8 + file++] = uint8_t(code + (*p >= 'a' ? 16 : 0));
    }
    pos.Player = p[1] == 'b';
    p += 3;
    for (; *p && *p != ' '; p++) {
        if (*p == 'K') pos.WhiteOO = 1;
        if (*p == 'Q') pos.WhiteOOO = 1;
        if (*p == 'k') pos.BlackOO = 1;
        if (*p == 'q') pos.BlackOOO = 1;
    }
    pos.MoveNumber = 1;
    LoadPosition(pos);
}

// Processor time of this process: on a shared machine it varies far less
// than the clock on the wall, and the work is single-threaded.
double CpuSeconds(std::clock_t c0)
{
    return double(std::clock() - c0) / CLOCKS_PER_SEC;
}

int RunPerft()
{
    std::printf("perft: engine generator, make/unmake and legality test\n");
    std::printf("full: every move made and unmade, leaves included; bulk: last ply counted, not made\n");
    std::printf("times in seconds of processor time\n");
    std::printf("%-11s %5s %12s | %8s %9s | %8s %9s\n", "position", "depth", "leaves",
                "full s", "Mnodes/s", "bulk s", "Mnodes/s");
    int errors = 0;
    double tFull = 0, tBulk = 0;
    uint64_t total = 0;
    for (const auto& bp : tPositions) {
        LoadFEN(bp.szFEN);
        std::clock_t c0 = std::clock();
        uint64_t nFull = Perft(bp.depth);
        double sFull = CpuSeconds(c0);
        c0 = std::clock();
        uint64_t nBulk = PerftBulk(bp.depth);
        double sBulk = CpuSeconds(c0);
        std::printf("%-11s %5d %12llu | %8.2f %9.1f | %8.2f %9.1f%s\n", bp.szName, bp.depth,
                    static_cast<unsigned long long>(nFull), sFull, nFull / sFull / 1e6, sBulk,
                    nBulk / sBulk / 1e6, (nFull == bp.leaves && nBulk == bp.leaves) ? "" : "  WRONG COUNT");
        if (nFull != bp.leaves || nBulk != bp.leaves)
            errors++;
        tFull += sFull;
        tBulk += sBulk;
        total += bp.leaves;
    }
    std::printf("%-11s %5s %12llu | %8.2f %9.1f | %8.2f %9.1f\n\n", "total", "",
                static_cast<unsigned long long>(total), tFull, total / tFull / 1e6, tBulk, total / tBulk / 1e6);
    return errors;
}

// ---- eval: full evaluations per second ------------------------------------
// Mode 'f', prepared at each position's root as the search prepares it; one
// full evaluation (all per-node functions) after each legal move, so the
// figure includes the make and unmake around it.
int RunEval()
{
    std::printf("eval: full evaluation (mode f) after each legal move, make/unmake included\n");
    std::string report;
    const double rate = BenchEvaluations(10000000, &report);
    std::fputs(report.c_str(), stdout);
    std::printf("%-70s %.2f Mevals/s\n\n", "total", rate / 1e6);
    return rate > 0 ? 0 : 1;
}
// ---- end of eval ------------------------------------------------------------

// The sections, in the order they run. Each returns its number of errors.
struct CSection {
    const char* szName;
    int (*pfnRun)();
};

const CSection tSections[] = {
    { "perft", RunPerft },
    { "eval", RunEval },
};

}  // namespace

int main(int argc, char** argv)
{
    int errors = 0;
    for (const auto& section : tSections) {
        bool fRun = argc < 2;
        for (int i = 1; i < argc; i++)
            if (std::strcmp(argv[i], section.szName) == 0)
                fRun = true;
        if (fRun)
            errors += section.pfnRun();
    }
    return errors ? 1 : 0;
}
