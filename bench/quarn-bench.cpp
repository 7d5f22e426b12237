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
//
// search: a fixed-depth search of each bench position (the public bench set
// and a few of our own), with the hash table cleared before each; the total
// node count is the search's signature, the same on every run and machine
// while the search and the evaluation do not change.
//
// suite (only when named): an EPD suite at a fixed node budget a record.
//
// time: moves played in the Active gear on the wall clock under several time
// controls; per control the largest time used on a move against the limit
// (timeLong) and the hard limit of the period.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/epdtest.h"
#include "chesslib/position.h"
#include "eval/eval.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/movegen.h"
#include "search/quarneng.h"
#include "util/clock.h"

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

// ---- search: fixed-depth searches ------------------------------------------
constexpr int SearchDepth = 9;

const char* const tszOwnPositions[] = {
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 9",
    "2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P2B1Q2/1P3PPP/2R3K1 w - - 0 25",
    "8/5pk1/6p1/1p1R4/1P3PP1/r7/6K1/8 b - - 0 45",
    "k7/8/8/8/3K4/8/8/7R w - - 0 1",
};

// Ends the loop once a search is over (the engine is back in Neutral).
class CBenchListener : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnNormal() override
    {
        if (pEngine->GetGear() == Neutral)
            pEngine->SetGear(Stopped);
    }
};

std::vector<std::string> BenchFENs()
{
    std::vector<std::string> fens;
    for (const char* szFile : {"stockfish_bench_37.fen", "stockfish_bench_2017_extra.fen"}) {
        std::ifstream in(std::string(QUARN_DATA_DIR) + "/bench/" + szFile);
        if (!in) {
            std::printf("(%s not found under %s/bench: skipped)\n", szFile, QUARN_DATA_DIR);
            continue;
        }
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty())
                fens.push_back(line);
        }
    }
    for (const char* sz : tszOwnPositions)
        fens.push_back(sz);
    return fens;
}

int RunSearch()
{
    std::printf("search: depth %d from each position, hash table cleared before each\n", SearchDepth);
    std::printf("%-4s %12s %8s %10s  %s\n", "#", "nodes", "seconds", "nodes/s", "position");
    CChrono chrono;
    CSearchEngine engine(&chrono);
    CBenchListener listener(&engine);
    listener.Attach();
    uint64_t total = 0;
    double seconds = 0;
    int errors = 0, i = 0;
    for (const std::string& fen : BenchFENs()) {
        i++;
        CPosition pos;
        if (pos.SetFEN(fen.c_str(), 0) != 0 || !pos.IsLegal()) {
            std::printf("%-4d %12s %8s %10s  %s (not a legal position)\n", i, "-", "-", "-", fen.c_str());
            errors++;
            continue;
        }
        engine.SetPosition(pos);
        engine.ClearMemory();
        engine.maxDepth = SearchDepth;
        engine.SetGear(Infinite);
        const std::clock_t c0 = std::clock();
        engine.Loop();
        const double t = CpuSeconds(c0);
        const uint32_t nodes = engine.GetNodes();
        total += nodes;
        seconds += t;
        std::printf("%-4d %12u %8.2f %10.0f  %s\n", i, nodes, t, t > 0 ? nodes / t : 0.0, fen.c_str());
    }
    std::printf("%-4s %12llu %8.2f %10.0f\n", "all", (unsigned long long)total, seconds,
                seconds > 0 ? total / seconds : 0.0);
    std::printf("signature: %llu nodes\n\n", (unsigned long long)total);
    return errors;
}
// ---- end of search ------------------------------------------------------------

// ---- time: overshoot of the time limits ----------------------------------
int RunTime()
{
    struct CControl {
        const char* szName;
        int         moves;
        uint32_t    total, perMove;
        int         fReset;
    } const controls[] = {
        {"1 s per move", 1, 100, 0, 1},
        {"sudden death 20 s", 0, 2000, 0, 0},
        {"40 moves in 60 s", 40, 6000, 0, 0},
        {"10 s + 0.5 s/move", 0, 1000, 50, 0},
    };
    std::printf("time: one move from each of 8 positions per control, wall clock, hundredths\n");
    std::printf("%-20s %10s %10s %10s\n", "control", "max used", "max over", "over limit");
    CChrono chrono;
    CSearchEngine engine(&chrono);
    CBenchListener listener(&engine);
    listener.Attach();
    const std::vector<std::string> fens = BenchFENs();
    int errors = 0;
    for (const CControl& c : controls) {
        long maxUsed = 0, maxOver = -100000, maxOverLimit = -100000;
        for (size_t i = 0; i < fens.size() && i < 8; i++) {
            CPosition pos;
            if (pos.SetFEN(fens[i].c_str(), 0) != 0 || !pos.IsLegal())
                continue;
            engine.SetPosition(pos);
            engine.ClearMemory();
            engine.maxDepth = 0;
            engine.clocks.Reset();
            for (CTimeControl& tc : engine.clocks.tc) {
                tc.Reset();
                tc.moves = c.moves;
                tc.total = c.total;
                tc.perMove = c.perMove;
                tc.fResetClock = c.fReset;
            }
            engine.clocks.SetStopped(0);
            engine.SetGear(Active);
            engine.Loop();
            engine.clocks.Update();
            const int side = pos.Player ? 1 : 0;
            const long used = long(engine.clocks.clock[side]);
            maxUsed = std::max(maxUsed, used);
            maxOver = std::max(maxOver, used - long(engine.timeLong));
            maxOverLimit = std::max(maxOverLimit, used - long(engine.timeLimit));
            engine.clocks.SetStopped(1);
        }
        if (maxOverLimit > 0)
            errors++;
        std::printf("%-20s %10ld %10ld %10ld\n", c.szName, maxUsed, maxOver, maxOverLimit);
    }
    std::printf("\n");
    return errors;
}
// ---- end of time ----------------------------------------------------------------

// ---- suite: an EPD suite at a fixed node budget ----------------------------
// The same runner as the root's epdtest, but each record ends after a fixed
// number of nodes instead of a time: the count is the same on a loaded
// machine, which is what tuning the evaluation needs. QUARN_SUITE names the
// file (default: Win At Chess), QUARN_SUITE_NODES the budget (default 3 M).
int RunSuite()
{
    const char* szFile = std::getenv("QUARN_SUITE");
    const std::string file = szFile ? szFile : std::string(QUARN_DATA_DIR) + "/epd/wac.epd";
    const char* szNodes = std::getenv("QUARN_SUITE_NODES");
    const uint32_t budget = szNodes ? uint32_t(std::strtoul(szNodes, nullptr, 10)) : 3000000u;
    std::printf("suite: %s, %u nodes a record\n", file.c_str(), budget);
    std::fflush(stdout);
    CChrono chrono;
    CSearchEngine engine(&chrono);
    for (CTimeControl& tc : engine.clocks.tc) {
        tc.Reset();
        tc.moves = 1;
        tc.total = 360000;   // an hour: the node budget decides
        tc.perMove = 0;
        tc.fResetClock = 1;
    }
    engine.maxNodes = budget;
    std::ostringstream sink;
    CEPDTest runner(&engine, nullptr);
    runner.SetError(&sink);
    runner.Attach();
    const std::clock_t c0 = std::clock();
    runner.Run(file.c_str());
    engine.Loop();
    std::printf("solved %d of %d in %.1f s\n\n", runner.solved, runner.tested, CpuSeconds(c0));
    return 0;
}
// ---- end of suite ---------------------------------------------------------------

// The sections, in the order they run. Each returns its number of errors.
struct CSection {
    const char* szName;
    int (*pfnRun)();
};

const CSection tSections[] = {
    { "perft", RunPerft },
    { "eval", RunEval },
    { "search", RunSearch },
    { "time", RunTime },
    { "suite", RunSuite },
};

}  // namespace

int main(int argc, char** argv)
{
    int errors = 0;
    for (const auto& section : tSections) {
        // The suite runs only when named: it takes minutes.
        bool fRun = argc < 2 && std::strcmp(section.szName, "suite") != 0;
        for (int i = 1; i < argc; i++)
            if (std::strcmp(argv[i], section.szName) == 0)
                fRun = true;
        if (fRun)
            errors += section.pfnRun();
    }
    return errors ? 1 : 0;
}
