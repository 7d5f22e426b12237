// The evaluation over the positions of real games.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/pgn.h"
#include "eval/eval.h"
#include "evaltest.h"

using namespace evaltest;

namespace {

// positions holds one entry more than moves: positions[i] is the position before moves[i], and the
// final entry is the position after the last move.
struct CGameLine {
    std::vector<CPosition> positions;   // before each move, and the last one
    std::vector<CMove>     moves;
};

// Counts the king codes over the whole Board array and accepts only exactly one king per side, so
// a setup with no black king or two white kings gives false; such a position would end the process
// in LoadPosition, as the loading tests show.
bool HasBothKings(const CPosition& pos)
{
    int white = 0, black = 0;
    for (uint8_t piece : pos.Board) {
        if (piece == King) white++;
        if (piece == (King | BlackBit)) black++;
    }
    return white == 1 && black == 1;
}

// Main lines of the games of every PGN file in the folders, at most maxGames per file.
std::vector<CGameLine> ReadGames(const std::vector<std::string>& folders, int maxGames)
{
    std::vector<CGameLine> lines;
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // With the error_code overload a missing folder yields no entries instead of throwing; if
        // nothing is found anywhere, SetUp skips every test.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(QUARN_DATA_DIR) + folder, ec))
            if (entry.path().extension() == ".pgn")
                files.push_back(entry.path());
        // Sorting fixes the file order, so a limited run always reads the same games.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            CPGNLexer lex(in);
            CGame game;
            int games = 0, refused = 0;
            // A result of 2 ends the file; other nonzero results are counted, and after 1000 of
            // them the file is given up so that a file of unreadable games cannot run on.
            while (games < maxGames && refused < 1000) {
                const int r = ReadPGNGame(lex, &game, nullptr);
                if (r == 2)
                    break;
                if (r != 0) {
                    refused++;
                    continue;
                }
                // Counted before the king filter, so maxGames limits the games read, not the lines
                // kept.
                games++;
                CGameCursor cursor(&game);
                cursor.ToRoot();
                if (!HasBothKings(cursor.pos))
                    continue;
                CGameLine line;
                line.positions.push_back(cursor.pos);
                // Follows pSelected from the root, recording each move and the position reached
                // after it.
                while (cursor.pSelected) {
                    line.moves.push_back(cursor.pSelected->Move);
                    cursor.Forward();
                    line.positions.push_back(cursor.pos);
                }
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

class GamesTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // 25 games per file in a normal run, practically all of them when QUARN_LONG_TESTS is set.
        games = ReadGames({ "/pgn", "/masters" }, LongTests() ? 1000000 : 25);
    }
    void SetUp() override
    {
        if (games.empty())
            GTEST_SKIP() << "no PGN games in " << QUARN_DATA_DIR;
        // The mode is set before each test and again in TearDown, so a test that changes it does
        // not affect the next one.
        ASSERT_EQ(evs.SetMode('f'), 0);
    }
    void TearDown() override { evs.SetMode('f'); }
    static std::vector<CGameLine> games;
};
std::vector<CGameLine> GamesTest::games;

TEST_F(GamesTest, EveryPositionEvaluatesLikeItsMirror)
{
    long positions = 0;
    for (const CGameLine& line : games)
        for (const CPosition& pos : line.positions) {
            int e = 0, es = 0;
            ASSERT_EQ(EvaluationSymmetry(pos, e, es), 0) << "eval = " << e << ", evalsym = " << es;
            positions++;
        }
    EXPECT_GT(positions, 1000);
}

TEST_F(GamesTest, KingSafetyHasNoDefectsInGames)
{
    int checked = 0;
    for (const CGameLine& line : games)
        for (size_t i = 0; i < line.positions.size(); i += LongTests() ? 5 : 7) {
            int ks = 0, ksSym = 0;
            ASSERT_EQ(KingSafetyDefects(line.positions[i], ks, ksSym), 0) << ks << " vs " << ksSym;
            checked++;
        }
    EXPECT_GT(checked, 100);
}

// Prepared at a game position, then the game's next moves are made as the
// search makes them: the functions' change stays within the lazy margin, and
// the incremental value stays the table sum.
TEST_F(GamesTest, FunctionsStayWithinTheLazyMarginAlongGames)
{
    long nodes = 0, beyond = 0;
    for (const CGameLine& line : games)
        for (size_t i = 0; i + 1 < line.positions.size(); i += 3) {
            // The search state is rebuilt at position i, then up to five of the game's following
            // moves are made from it, fewer near the end of the game.
            LoadPosition(line.positions[i]);
            for (size_t j = i; j < line.moves.size() && j < i + 5; j++) {
                MakeMove(FromCMove(line.moves[j]));
                ASSERT_FALSE(LastMoveIllegal());
                ASSERT_EQ(hmCurrent->eval, RecomputedEval());
                const int s = hmCurrent->eval + evs.evalOnMove;
                // The full evaluation may differ from the lazy sum by at most evalLazy.
                ASSERT_LE(std::abs(evs.FullEval() - s), evs.evalLazy);
                // raw is the node functions' total without the constant part; for example 20 nodes
                // beyond the margin out of 2500 pass the final check, since 2000 < 2500.
                int raw = -evs.ConstantSum;
                for (int k = 0; k < evs.NodeFunctions; k++)
                    raw += evs.tpfnNode[k]();
                nodes++;
                if (std::abs(raw) > evs.evalLazy)
                    beyond++;
            }
        }
    EXPECT_GT(nodes, 1000);
    // The clamp in the full evaluation is a safety net, seldom used.
    EXPECT_LT(beyond * 100, nodes) << beyond << " of " << nodes;
}

}  // namespace
