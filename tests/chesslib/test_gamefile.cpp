// PGN and EPD game files and the "GameFile" console.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chesslib/game.h"
#include "chesslib/gamefile.h"
#include "chesslib/gamefileui.h"
#include "chesslib/gameui.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"

namespace {

// QUARN_FIXTURES is a macro that the build supplies. The fixture files (three.pgn and small.epd)
// are read from its games subdirectory.
const std::string kFixtures = std::string(QUARN_FIXTURES) + "/games/";

// Runs the commands through a modal file console and returns what it printed. fPrompt is cleared
// so the output holds only the replies to the commands.
std::string FileConsole(CGameFile& file, const std::string& commands)
{
    CGameFileUI ui(nullptr, CConsoleUI::Modal, &file);
    ui.fPrompt = 0;
    std::istringstream in(commands);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

// FEN of the initial position with GetFEN's second argument set to 1. The EPD tests expect exactly
// this text as the fields before " bm" or " id" on each line.
std::string StartEPD()
{
    CPosition pos;
    pos.Reset();
    char sz[FENBufferSize];
    pos.GetFEN(sz, 1);
    return sz;
}

// Writes the game as PGN with no flags, parses the text back and compares the two with SameGames.
// The ASSERT only returns from this helper, so the calling loop goes on to the next game.
void ExpectRoundTrip(const CGame& game)
{
    std::ostringstream out;
    WritePGN(out, game, 0);
    std::istringstream in(out.str());
    CPGNLexer lex(in);
    CGame again;
    ASSERT_EQ(ReadPGN(lex, again), 0) << out.str();
    EXPECT_TRUE(SameGames(game, again)) << out.str();
}

}  // namespace

TEST(PGNFile, CountLoadRewindAndList)
{
    auto pFile = OpenPGNFile((kFixtures + "three.pgn").c_str());
    ASSERT_TRUE(pFile);
    EXPECT_EQ(OpenPGNFile("/nonexistent/none.pgn"), nullptr);
    EXPECT_EQ(FileConsole(*pFile, "games\nload 5\nload -1\nload 99999999999\nload x\n"),
              "3\nError reading game number 5.\nError reading game number -1.\n"
              "Error reading game number 99999999999.\n");   // "x" reads as game 0
    CGame game;
    // Loading game 2 and then game 0 makes the file go back to its start. Load returns 0 when a
    // game was read and 1 when none could be.
    ASSERT_EQ(pFile->Load(2, game), 0);
    EXPECT_STREQ(game.Roster.Event, "Third");
    ASSERT_EQ(pFile->Load(0, game), 0);   // rewinds
    EXPECT_STREQ(game.Roster.Event, "Club championship of the year");
    EXPECT_EQ(CGame::CountNodes(game.Root), 4u);
    ASSERT_EQ(pFile->Load(1, game), 0);
    EXPECT_STREQ(game.Roster.Event, "Second");
    // Game numbers start at 0, so in a file of three games, 3 is already past the end.
    EXPECT_EQ(pFile->Load(3, game), 1);

    EXPECT_EQ(FileConsole(*pFile, "list\n"),
              "   0 2001.02.03 Aaaaaaaaaabbbbbbb Smith             12 Club championship of 1-0\n"
              "   1 2002.??.?? Smith             Jones             1  Second               1/2\n"
              "   2 ????.??.?? Jones             Smith             3  Third                 * \n");
    // The W+D=L- triple counts finished games only. Smith loses game 0, draws game 1 and is not
    // scored in the unfinished game 2: 0.5 of 2, which is 25%. With no name the totals are 1 win
    // and 1 draw, 1.5 of 2. An unknown name prints no percentage.
    EXPECT_EQ(FileConsole(*pFile, "score\nscore Smith\nscore Nobody\n"),
              "75%: 1.5/2: 1+1=0-\n25%: 0.5/2: 0+1=1-\n0.0/0: 0+0=0-\n");
    // "load 1" opens the game in its own console. There "memory" reports 6800, the figure for one
    // node block, and "x" returns to the file console.
    EXPECT_EQ(FileConsole(*pFile, "load 1\nmemory\nx\n"), "6800\n");
}

TEST(PGNFile, ConvertFilterMergeAndSave)
{
    auto pFile = OpenPGNFile((kFixtures + "three.pgn").c_str());
    ASSERT_TRUE(pFile);
    std::string start = StartEPD();
    // Each game becomes one EPD line: its start position, its first main-line move as bm and its
    // full Event tag as id, which is not cut as in "list".
    EXPECT_EQ(FileConsole(*pFile, "epd\n"),
              start + " bm e4; id \"Club championship of the year\";\n" +
              start + " bm d4; id \"Second\";\n" + start + " bm c4; id \"Third\";\n");
    // pgnw keeps only games where the name is White, which here is game 1. pgnb keeps games 0 and
    // 2, where Smith is Black.
    std::string white = FileConsole(*pFile, "pgnw Smith\n");
    EXPECT_NE(white.find("[Event \"Second\"]"), std::string::npos);
    EXPECT_EQ(white.find("[Event \"Third\"]"), std::string::npos);
    std::string black = FileConsole(*pFile, "pgnb Smith\n");
    EXPECT_NE(black.find("1. e4 (1. d4?) 1... e5 2. Nf3 1-0\n[Event \"Third\"]"), std::string::npos);
    EXPECT_EQ(black.find("[Event \"Second\"]"), std::string::npos);
    // With flags 15 the draw is written without move numbers, as the expected text shows.
    EXPECT_NE(FileConsole(*pFile, "pgn 15\n").find("\n\nd4 d5 1/2-1/2\n"), std::string::npos);

    // Emptying the clipboard first means the merge builds it from the three games alone.
    GameClipboard().Reset();
    EXPECT_EQ(FileConsole(*pFile, "merge with comments\n"), "");
    const CGameNode* p = GameClipboard().Root;
    ASSERT_TRUE(p && p->Child && p->Child->Child);
    // The comment sits on game 0's last move, Nf3, and holds the full White name, not the
    // 17-character column of "list".
    EXPECT_STREQ(p->Child->Child->Comment, "Aaaaaaaaaabbbbbbbbbbcccccccccc-Smith 1-0");
    EXPECT_EQ(CGame::CountNodes(GameClipboard().Root), 6u);   // e4 (d4?) e5 Nf3, d4 d5 merged in, c4

    // Saving appends; the count and reading follow.
    auto path = std::filesystem::temp_directory_path() /
                ("quarn_gamefile_" + std::to_string(::getpid()) + ".pgn");
    // Saving appends to the file, so it works on a copy and leaves the fixture as it is.
    std::filesystem::copy_file(kFixtures + "three.pgn", path,
                               std::filesystem::copy_options::overwrite_existing);
    {
        auto pCopy = OpenPGNFile(path.c_str());
        ASSERT_TRUE(pCopy);
        // Even after a load has moved the read position, save appends the clipboard game at the
        // end. The count goes from 3 to 4, and game 3 reads back as the clipboard.
        EXPECT_EQ(FileConsole(*pCopy, "games\nload 1\nx\nsave\ngames\n"), "3\n4\n");
        CGame game;
        ASSERT_EQ(pCopy->Load(3, game), 0);
        EXPECT_TRUE(SameGames(game, GameClipboard()));
        ASSERT_EQ(pCopy->Load(0, game), 0);
        EXPECT_STREQ(game.Roster.Event, "Club championship of the year");
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // Root can still open a file that is only owner-readable; in that case the failure branch is
    // not run.
    if (!std::ofstream(path, std::ios::app).is_open()) {   // not when running as root
        auto pReadOnly = OpenPGNFile(path.c_str());
        ASSERT_TRUE(pReadOnly);
        // A failed save leaves the count at 4.
        EXPECT_EQ(FileConsole(*pReadOnly, "save\ngames\n"), "Error: the game could not be saved\n4\n");
    }
    std::filesystem::remove(path);
    GameClipboard().Reset();
}

TEST(EPDFile, OperationsAndBadLines)
{
    auto pFile = OpenEPDFile((kFixtures + "small.epd").c_str());
    ASSERT_TRUE(pFile);
    EXPECT_EQ(pFile->Count(), 3);
    CGame game;
    ASSERT_EQ(pFile->Load(0, game), 0);
    EXPECT_STREQ(game.Roster.Event, "first \"one\"");
    std::string moves;
    // The bm and am moves of a record are siblings on the first level of the tree. Moves read as
    // NAG 2 are the ones to avoid, here f2f3 and g2g4.
    for (const CGameNode* p = game.Root; p; p = p->Next)
        moves += MoveToText(p->Move, StyleBasic) + ":" + std::to_string(p->NAG()) + " ";
    EXPECT_EQ(moves, "e2e4:0 d2d4:0 g1f3:0 f2f3:2 g2g4:2 ");
    EXPECT_EQ(pFile->Load(1, game), 1);   // the position cannot be read
    ASSERT_EQ(pFile->Load(2, game), 0);
    ASSERT_TRUE(game.Root);               // "Ra8" is the mate "Ra8#"
    EXPECT_EQ(MoveToText(game.Root->Move, StyleBasic), "a1a8");
    EXPECT_EQ(FileConsole(*pFile, "epd\nload 1\n"),
              StartEPD() + " bm e4 d4 Nf3; id \"first \"one\"\";\n" +
              StartEPD() + " id \"bad\";\n" +   // what was read: only its id
              "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate\";\n"
              "Error reading game number 1.\n");
}

TEST(EPDFile, IdIsAQuotedStringReadWhateverThePosition)
{
    CGame game;
    // Reading the position fails, so the return is 1, yet the quoted id is still stored. An
    // unquoted id (foo) leaves Event empty while its bm move is still read.
    EXPECT_EQ(ReadEPDLine("8/8/8/8/8/8/8/8 x - - id \"broken\";", game), 1);
    EXPECT_STREQ(game.Roster.Event, "broken");
    EXPECT_EQ(ReadEPDLine("4k3/8/8/8/8/8/8/4K3 w - - id foo; bm Kd2;", game), 0);
    EXPECT_STREQ(game.Roster.Event, "");
    ASSERT_TRUE(game.Root);
    EXPECT_EQ(MoveToText(game.Root->Move, StyleBasic), "e1d2");
}

TEST(EPDFile, TestSuitesLoadAsGames)
{
    std::string dir = std::string(QUARN_DATA_DIR) + "/epd/";
    // One probe file stands for the whole data directory: if wac.epd is missing, the test is
    // skipped.
    if (!std::ifstream(dir + "wac.epd").is_open())
        GTEST_SKIP() << "no public data at " << dir;
    // For each suite: the number of records, how many load with no move at all, and how many moves
    // load with NAG 2.
    struct { const char* file; long games; long withoutMoves; long avoid; } suites[] = {
        {"wac.epd", 300, 0, 0}, {"wac_revised_arasan.epd", 300, 0, 1},
        {"bratko_kopec.epd", 24, 0, 0},
        // Invalid SAN is skipped: "Bcx3+" (line 6, its only move), the
        // ambiguous "am Ne5" (line 3) and "am Ne4" for Nxe4 (line 13, its only move).
        {"kaufman_ccr.epd", 25, 2, 6}};
    for (auto& s : suites) {
        auto pFile = OpenEPDFile((dir + s.file).c_str());
        ASSERT_TRUE(pFile) << s.file;
        ASSERT_EQ(pFile->Count(), s.games) << s.file;
        long withoutMoves = 0, avoid = 0;
        CGame game;
        for (long i = 0; i < s.games; i++) {
            // Every record must load, carry a non-empty id and survive a PGN round trip.
            ASSERT_EQ(pFile->Load(i, game), 0) << s.file << " " << i;
            EXPECT_NE(game.Roster.Event[0], 0) << s.file << " " << i;
            if (!game.Root)
                withoutMoves++;
            for (const CGameNode* p = game.Root; p; p = p->Next)
                if (p->NAG() == 2)
                    avoid++;
            ExpectRoundTrip(game);
        }
        EXPECT_EQ(withoutMoves, s.withoutMoves) << s.file;
        EXPECT_EQ(avoid, s.avoid) << s.file;
    }
}

// The whole master collection, as the benchmark reads it.
TEST(PGNFile, MasterCollectionRoundTrip)
{
    // The long run only happens when the environment variable is set, whatever its value.
    if (!std::getenv("QUARN_LONG_TESTS"))
        GTEST_SKIP() << "set QUARN_LONG_TESTS for the whole master collection";
    std::string dir = std::string(QUARN_DATA_DIR) + "/masters/";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no public data at " << dir;
    long read = 0, refused = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        CPGNLexer lex(in);
        CGame game;
        // ReadPGNGame returns 2 at the end of input. Any other non-zero result is a refused game,
        // which is counted and skipped, and reading continues with the next one.
        for (int result; (result = ReadPGNGame(lex, &game, nullptr)) != 2;) {
            if (result) {
                refused++;
                continue;
            }
            read++;
            ExpectRoundTrip(game);
        }
    }
    EXPECT_EQ(read, 17339);
    EXPECT_EQ(refused, 0);
}

// Skipping a game (to count or to reach a later one) ends it where reading it
// would, refused games included, so numbers never shift.
TEST(PGNFile, NumbersAgreeWhetherGamesAreReadOrSkipped)
{
    // The torture file holds one game; the numbers in its prose start none.
    std::string dir = std::string(QUARN_DATA_DIR) + "/pgn/";
    if (!std::ifstream(dir + "twic_odd_results.pgn").is_open())
        GTEST_SKIP() << "no public data at " << dir;
    struct { const char* file; long games; } files[] = {
        {"immortal_games_annotated.pgn", 36}, {"twic_odd_results.pgn", 7},
        {"torture_carlo_wood.pgn", 1}, {"eco_pgn-extract.pgn", 2014}};
    for (auto& f : files) {
        auto pFile = OpenPGNFile((dir + f.file).c_str());
        // A second handle on the same file keeps its own read position, so rosters and full games
        // are reached independently.
        auto pRosters = OpenPGNFile((dir + f.file).c_str());
        ASSERT_TRUE(pFile && pRosters);
        EXPECT_EQ(pFile->Count(), f.games) << f.file;
        CGame game;
        CSevenTagRoster str;
        // The step is 1 + i % 3, so i runs 0, 1, 3, 4, 6, 7, 9 and so on. Some loads skip one game
        // and others skip two.
        for (long i = 0; i < f.games; i += 1 + i % 3) {
            // Results are not checked here: a refused game must still line up with the roster read
            // under the same number.
            pFile->Load(i, game);
            pRosters->LoadRoster(i, str);
            EXPECT_STREQ(str.Event, game.Roster.Event) << f.file << " " << i;
            EXPECT_STREQ(str.White, game.Roster.White) << f.file << " " << i;
            EXPECT_EQ(str.Year, game.Roster.Year) << f.file << " " << i;
        }
        // Asking for the game numbered by the count reads nothing and returns 1.
        EXPECT_EQ(pFile->Load(f.games, game), 1);
    }
}
