// Perft: the number of legal move sequences of a given length, counted with
// the library's generator and compared with published counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/movegen.h"

namespace {

uint64_t Perft(const CPosition& pos, int depth)
{
    CMoveGenerator gen(pos);
    CMoveNode* pFirst = gen.GenerateLegal();
    if (depth <= 1)
        return depth == 1 ? static_cast<uint64_t>(gen.Count()) : 1;
    uint64_t n = 0;
    for (CMoveNode* p = pFirst; p; p = p->pNext) {
        CPosition next = pos;
        next.Play(p->mv);
        n += Perft(next, depth - 1);
    }
    return n;
}

bool LongTests() { return std::getenv("QUARN_LONG_TESTS") != nullptr; }

struct CPerftCase {
    const char* szFEN;
    std::vector<uint64_t> tCounts;   // depth 1, 2, ...
};

// The six positions every generator is checked against.
const CPerftCase tSix[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
};

TEST(Perft, SixStandardPositions)
{
    const uint64_t budget = LongTests() ? 5000000 : 100000;
    for (const CPerftCase& c : tSix) {
        CPosition pos;
        ASSERT_EQ(0, pos.SetFEN(c.szFEN, 0)) << c.szFEN;
        for (size_t d = 0; d < c.tCounts.size() && c.tCounts[d] <= budget; d++)
            EXPECT_EQ(c.tCounts[d], Perft(pos, static_cast<int>(d + 1))) << c.szFEN << " depth " << d + 1;
    }
}

// One record of a perft file: "FEN ;D1 n ;D2 n ..." with other operations
// (such as id) possibly among them, blanks after the semicolons, CRLF.
struct CPerftRecord {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> tDepths;
};

bool ParseRecord(std::string line, CPerftRecord& rec)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\0' ||
                             line.back() == ' '))
        line.pop_back();
    size_t semi = line.find(';');
    if (line.empty() || semi == std::string::npos)
        return false;
    rec.fen = line.substr(0, semi);
    rec.tDepths.clear();
    std::istringstream rest(line.substr(semi));
    std::string field;
    while (std::getline(rest, field, ';')) {
        size_t i = field.find_first_not_of(' ');
        if (i == std::string::npos || field[i] != 'D')
            continue;
        std::istringstream numbers(field.substr(i + 1));
        int depth = 0;
        uint64_t count = 0;
        if (numbers >> depth >> count)
            rec.tDepths.emplace_back(depth, count);
    }
    return !rec.tDepths.empty();
}

// Runs every record of a file at the deepest depth whose count fits the
// budget; records with no such depth are left to the long run.
void RunPerftFile(const char* szName, uint64_t budget, int maxRecords)
{
    const std::string path = std::string(QUARN_DATA_DIR) + "/perft/" + szName;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        GTEST_SKIP() << "no perft data at " << path;
    std::string line;
    int nRecords = 0, nChecked = 0;
    while (std::getline(file, line) && nRecords < maxRecords) {
        CPerftRecord rec;
        if (!ParseRecord(line, rec))
            continue;
        nRecords++;
        CPosition pos;
        ASSERT_EQ(0, pos.SetFEN(rec.fen.c_str(), 0)) << rec.fen;
        int depth = 0;
        uint64_t expected = 0;
        for (auto [d, n] : rec.tDepths)
            if (n <= budget && d > depth) {
                depth = d;
                expected = n;
            }
        if (!depth)
            continue;
        nChecked++;
        EXPECT_EQ(expected, Perft(pos, depth)) << szName << ": " << rec.fen << " depth " << depth;
    }
    EXPECT_GT(nChecked, 0) << szName;
}

TEST(Perft, Suite) { RunPerftFile("perftsuite.epd", LongTests() ? 10000000 : 100000, 1000000); }
TEST(Perft, SpecialMoves) { RunPerftFile("perft_special_cw.epd", LongTests() ? 10000000 : 20000, 1000000); }
TEST(Perft, DoubleChecks)
{
    if (!LongTests())
        GTEST_SKIP() << "depth 4 of every position: set QUARN_LONG_TESTS";
    RunPerftFile("perft_double_check_ferdy.epd", 50000000, 1000000);
}
TEST(Perft, RandomPositions)
{
    // The first few hundred at small depth; all of them in the long run.
    RunPerftFile("perft_random_marcel.epd", LongTests() ? 200000 : 2000, LongTests() ? 1000000 : 300);
}
TEST(Perft, StandardSixFile) { RunPerftFile("perft_cpw6.epd", LongTests() ? 50000000 : 100000, 100); }

}  // namespace
