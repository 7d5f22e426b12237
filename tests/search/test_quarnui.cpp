/*
 * Tests the console interface that CreateSpecialUI builds over a search engine. Each test feeds
 * command lines to that interface and checks two things: the printed answers, and the engine or
 * hash-table state the commands change. The hash table is sized through free functions, so its
 * size outlives a test. Opening books are built from PGN files in a scratch directory and read
 * back by replaying moves from the starting position. The last test runs the built program as a
 * process to check how the nested modal prompts behave.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "chesslib/bkentry.h"
#include "chesslib/notation.h"
#include "chesslib/position.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "search/quarneng.h"
#include "search/quarnui.h"
#include "test_quarnui_util.h"
#include "util/clock.h"

namespace {

class QuarnUITest : public testing::Test {
protected:
    // HashTableSize expects the first "size" to report the default, so each test must leave the
    // table at DefaultHashBytes.
    void TearDown() override { HashSetSize(DefaultHashBytes); }
    // The prompt is turned off, so the transcript holds only the command answers.
    std::string Run(const std::string& input) { return Transcript(*pUI, input); }
    // The book moves of the position after the moves (basic notation).
    std::string BookMoves(const std::string& moves = "")
    {
        // The book is looked up from the starting position, because games set up elsewhere never
        // enter it.
        CPosition pos;
        pos.Reset();
        std::istringstream in(moves);
        std::string word;
        while (in >> word) {
            CMove mv;
            // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions
            // returning void.
            EXPECT_EQ(ParseBasic(word.c_str(), mv), 0);
            pos.Play(mv);
        }
        CBookEntry entry;
        engine.book.Lookup(pos, entry);
        std::string sz;
        // Book moves are joined by single spaces in entry order; the tests expect an empty string
        // where the book has no moves.
        for (int i = 0; i < entry.Moves; i++)
            sz += (i ? " " : "") + MoveToText(entry.tmv[i], StyleBasic);
        return sz;
    }

    // Members are built in declaration order: the engine takes the chrono's address, and the
    // interface is built over the engine.
    CChrono chrono;
    CSearchEngine engine{&chrono};
    std::unique_ptr<CConsoleUI> pUI = CreateSpecialUI(nullptr, engine);
};

TEST_F(QuarnUITest, HelpAfterTheUniversalHelp)
{
    std::ostringstream universal;
    std::istringstream none;
    // The qualified call runs the base class's Command, which gives the generic help. The special
    // help must start with exactly that text and then add its own section.
    pUI->CConsoleUI::Command("?", "", none, universal);
    const std::string help = Run("?\n");
    ASSERT_EQ(help.compare(0, universal.str().size(), universal.str()), 0);
    EXPECT_EQ(help.substr(universal.str().size()),
              "Quarn Commands\n"
              "~~~~~~~~~~~~\n"
              "lowlevel ....... to open the low level function interface\n"
              "size [s] ....... get[set] size of the hash table (in bytes)\n"
              "tblist ......... edit the tablebase list\n"
              "tbdepth ........ set minimal search depth for TB probe\n"
              "pgnbook ........ read an opening book in PGN format\n"
              "eval ........... open the evaluation interface\n"
              "\n"
              "resigneval [n] . get[set] resignation threshold (0 = do not resign)\n"
              "resignplies .... get[set] number of plies to accept resignation\n"
              "\n"
              "name [name] .... get[set] engine name\n"
              "\n"
              "losingcapt <f> . run the losing-capture test of epd file <f>\n"
              "\n");
    EXPECT_EQ(pUI->GetKind(), CConsoleUI::Modal);
}

TEST_F(QuarnUITest, EngineParameters)
{
    // The cases share one engine and run in order, so after an error the current value is echoed.
    // For example, "tbdepth four" prints the error and then 4 from the case before. Out-of-range
    // resigneval is clamped to 2147483647, and a name is trimmed at both ends.
    struct { const char* cmd; const char* answer; } cases[] = {
        {"tbdepth", "0\n"},
        {"tbdepth 4", "4\n"},
        {"tbdepth", "4\n"},
        {"tbdepth four", "Error: four is not a number\n4\n"},
        {"tbdepth -2", "Error: the value must be at least 0\n4\n"},
        {"resigneval", "0\n"},
        {"resigneval 600", "600\n"},
        {"resigneval 99999999999", "2147483647\n"},
        {"resigneval -600", "Error: the value must be at least 0\n2147483647\n"},
        {"resigneval 0", "0\n"},
        {"resignplies", "3\n"},
        {"resignplies 5", "5\n"},
        {"resignplies 5x", "Error: 5x is not a number\n5\n"},
        {"name", "Quarn 0052\n"},
        {"name  Quarn test build  ", "Quarn test build\n"},
        {"name", "Quarn test build\n"},
        {"tblist", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(Run(std::string(c.cmd) + "\n"), c.answer);
    }
    // Final values after the whole case list: the rejected inputs left the earlier settings in
    // place.
    EXPECT_EQ(engine.tbdepth, 4);
    EXPECT_EQ(engine.resigneval, 0);
    EXPECT_EQ(engine.resignplies, 5);
    EXPECT_STREQ(engine.GetName(), "Quarn test build");
}

TEST_F(QuarnUITest, HashTableSize)
{
    // Sizes round down to a multiple of 12 bytes, with at least 12. So 1000 gives 83 × 12 = 996,
    // 1000000 gives 999996, and both 0 and 11 give 12.
    EXPECT_EQ(Run("size\n"), "Hash table = 999996 bytes\n");
    // The third field is the size expected after each command. Refused inputs keep 120, and a
    // refused allocation still reports the unchanged size.
    struct { const char* cmd; const char* answer; unsigned long bytes; } cases[] = {
        {"size 1000", "Hash table = 996 bytes\n", 996},
        {"size", "Hash table = 996 bytes\n", 996},
        {"size 0", "Hash table = 12 bytes\n", 12},
        {"size 11", "Hash table = 12 bytes\n", 12},
        {"size +120", "Hash table = 120 bytes\n", 120},
        {"size abc", "Error: abc is not a size in bytes\n", 120},
        {"size -5", "Error: -5 is not a size in bytes\n", 120},
        {"size 12k", "Error: 12k is not a size in bytes\n", 120},
        {"size 99999999999",
         "Error: not enough memory for 99999999999 bytes; the table is unchanged\nHash table = 120 bytes\n", 120},
        {"size 2000000", "Hash table = 1999992 bytes\n", 1999992},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(Run(std::string(c.cmd) + "\n"), c.answer);
        EXPECT_EQ(HashSizeBytes(), c.bytes);
    }
    // More than the memory allows is refused the same way.
    if (MaxHashBytes() < 0xFFFFFFFFul) {
        // The table still holds 1999992 bytes from the last case above.
        const std::string sz = std::to_string(MaxHashBytes() + 1);
        EXPECT_EQ(Run("size " + sz + "\n"), "Error: not enough memory for " + sz +
                                                " bytes; the table is unchanged\nHash table = 1999992 bytes\n");
    }
}

TEST_F(QuarnUITest, SizeClearsTheTable)
{
    // An entry for the current position is stored so that the probe can show that a bare "size"
    // empties the table.
    HashStore(7, LB, MakeEngineMove(0x64, 0x44, 0, 0), 3);
    ASSERT_NE(HashProbe(), nullptr);
    Run("size\n");
    EXPECT_EQ(HashProbe(), nullptr);
}

// Games from the starting position make the book; a game set up from
// another position is skipped, since nothing could reach its moves.
TEST_F(QuarnUITest, PGNBookFromGames)
{
    // Game c is skipped for its SetUp tag. The variation in game b does enter the book, as the
    // e7e6 reply below shows.
    CScratchDir dir;
    const std::string pgn = dir.Write("book.pgn",
                                      "[Event \"a\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
                                      "[Event \"b\"]\n\n1. e4 c5 (1... e6 2. d4) 2. Nf3 0-1\n\n"
                                      "[Event \"c\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 *\n\n"
                                      "[Event \"d\"]\n\n1. d4 d5 *\n");
    // Ten positions-and-moves at 8 bytes each: e4 and d4 from the start; e5, e6 and c5 after e4;
    // then Nf3, Nc6, Nf3, d4 and d5, one each.
    EXPECT_EQ(Run("pgnbook " + pgn + "\n"), "...80 bytes\n1 game not from the starting position skipped\n");
    EXPECT_EQ(engine.book.Bytes(), 80);
    EXPECT_EQ(BookMoves(), "e2e4 d2d4");   // in the order of the move list
    EXPECT_EQ(BookMoves("e2e4"), "e7e5 e7e6 c7c5");
    EXPECT_EQ(BookMoves("e2e4 e7e6"), "d2d4");
    // A second book replaces the first.
    const std::string other = dir.Write("other.pgn", "[Event \"e\"]\n\n1. c4 *\n");
    // One move at 8 bytes, and none of the first book remains.
    EXPECT_EQ(Run("pgnbook " + other + "\n"), "...8 bytes\n");
    EXPECT_EQ(BookMoves(), "c2c4");
    // An empty file gives an empty book.
    const std::string empty = dir.Write("empty.pgn", "");
    EXPECT_EQ(Run("pgnbook " + empty + "\n"), "...0 bytes\n");
    EXPECT_EQ(BookMoves(), "");
}

TEST_F(QuarnUITest, PGNBookMissingFile)
{
    EXPECT_EQ(Run("pgnbook /nonexistent/book.pgn\n"), "Error: impossible to open /nonexistent/book.pgn.\n");
    EXPECT_EQ(Run("pgnbook\n"), "Error: pgnbook needs a file name\n");
}

// A book entry holds twenty moves: the games that would bring a 21st one
// into a position lose that move (and what follows), not the program.
TEST_F(QuarnUITest, PGNBookWithMoreMovesThanAnEntryHolds)
{
    // There are 23 second moves for White. With the 20-move limit of an entry, three of them and
    // their Nc6 replies are dropped.
    const char* const replies[] = {"a3", "a4", "b3", "b4", "c3", "c4", "d3", "d4", "f3", "f4", "g3", "g4",
                                   "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3", "Be2", "Bd3", "Bc4", "Bb5", "Qe2"};
    std::string games;
    for (const char* reply : replies)
        games += std::string("[Event \"x\"]\n\n1. e4 e5 2. ") + reply + " Nc6 *\n\n";
    CScratchDir dir;
    const std::string pgn = dir.Write("many.pgn", games);
    // 1 + 1 + 20 second moves + 20 replies Nc6, 8 bytes each.
    EXPECT_EQ(Run("pgnbook " + pgn + "\n"), "...336 bytes\n");
    std::istringstream moves(BookMoves("e2e4 e7e5"));
    std::string move;
    int n = 0;
    while (moves >> move)
        n++;
    // The entry after 1. e4 e5 is full, holding exactly CBookEntry::MaxMoves moves.
    EXPECT_EQ(n, CBookEntry::MaxMoves);
}

TEST_F(QuarnUITest, PGNBookOfARealCollection)
{
    const std::string file = std::string(QUARN_DATA_DIR) + "/pgn/kasparov_deep_blue_1997.pgn";
    CScratchDir dir;
    std::ifstream probe(file);
    // The collection lives outside the test tree, so the test is skipped rather than failed when
    // it is absent.
    if (!probe)
        GTEST_SKIP() << "no PGN data in " << QUARN_DATA_DIR;
    const std::string out = Run("pgnbook " + file + "\n");
    EXPECT_EQ(out.substr(0, 3), "...");
    // The reported count must match the byte count the book holds.
    EXPECT_EQ(out, "..." + std::to_string(engine.book.Bytes()) + " bytes\n");
    EXPECT_GT(engine.book.Bytes(), 0);
}

TEST_F(QuarnUITest, LosingCaptureTestSortsThePositions)
{
    CScratchDir dir;
    // Capture cases: on the first line Bxb5 loses the bishop to c6xb5; on the second it wins a
    // free pawn with check; the start position has no capture; and the fourth line has no black
    // king.
    const std::string epd = dir.Write("capts.epd",
                                      "4k3/8/2p5/1p6/8/3B4/8/4K3 w - - id \"defended\";\n"
                                      "4k3/8/8/1p6/8/3B4/8/4K3 w - - id \"free\";\n"
                                      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - id \"none\";\n"
                                      "8/8/8/8/8/8/8/K7 w - - id \"no king\";\n");
    {
        // Losing.epd and Winning.epd are written to the working directory. The block puts the old
        // directory back before the scratch directory is removed.
        CWorkingDir cd(dir.Dir());
        EXPECT_EQ(Run("losingcapt " + epd + "\n"),
                  "1 losing, 1 winning, 1 without captures, 1 unreadable or illegal positions skipped\n");
    }
    EXPECT_EQ(dir.Read("Losing.epd"), "4k3/8/2p5/1p6/8/3B4/8/4K3 w - - bm Bxb5;\n");
    EXPECT_EQ(dir.Read("Winning.epd"), "4k3/8/8/1p6/8/3B4/8/4K3 w - - bm Bxb5+;\n");
}

TEST_F(QuarnUITest, LosingCaptureTestLeavesTheBoardAlone)
{
    CScratchDir dir;
    const std::string epd = dir.Write("capts.epd", "4k3/8/2p5/1p6/8/3B4/8/4K3 w - -;\n");
    CPosition pos;
    ASSERT_EQ(pos.SetFEN("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0), 0);
    // The loaded board's hash is taken so the test can show that running the suite restores the
    // position in use.
    LoadPosition(pos);
    const uint64_t h = hmCurrent->h;
    CWorkingDir cd(dir.Dir());
    Run("losingcapt " + epd + "\n");
    EXPECT_EQ(hmCurrent->h, h);
    // A missing file and a missing argument give their own errors.
    EXPECT_EQ(Run("losingcapt /nonexistent/suite.epd\n"), "Error: impossible to open /nonexistent/suite.epd.\n");
    EXPECT_EQ(Run("losingcapt\n"), "Error: losingcapt needs an EPD file name\n");
}

TEST_F(QuarnUITest, ChildrenOpenAndStay)
{
    // "p" returns to the parent interface, but the lowlevel and eval children stay open, and
    // "children" lists both of them.
    EXPECT_EQ(Run("lowlevel\nisdraw\np\neval\nmode\np\nchildren\n"), "no\nf (full evaluation)\n"
                                                                    " 1: Evaluation\n 2: LowLevel\n");
    EXPECT_EQ(pUI->CountChildren(), 2);
}

TEST_F(QuarnUITest, CommandsThatChangeTheEngineWaitForItToStopThinking)
{
    // Setting the gear to Infinite makes the engine count as thinking without running its loop.
    engine.SetGear(Infinite);
    EXPECT_EQ(Run("size 1000\npgnbook x.pgn\nlosingcapt x.epd\n"),
              "Error: not while the engine is thinking\n"
              "Error: not while the engine is thinking\n"
              "Error: not while the engine is thinking\n");
    // Inside lowlevel, makemove and reset are refused, but perft still runs on the current
    // position and counts the 20 moves of the start.
    EXPECT_EQ(Run("lowlevel\nmakemove e2e4\nreset\nperft 1\np\n"),
              "Error: not while the engine is thinking\n"
              "Error: not while the engine is thinking\n"
              "20\n");
    engine.SetGear(Neutral);
}

TEST(QuarnUIProcess, SpecialOpensTheEngineCommands)
{
    // The interface is modal: `x` leaves it, `p` is refused.
    const CProcessResult r = RunProgram("special\nname\nlowlevel\nperft 2\np\np\nx\nspecial\nx\nx\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("No Special commands available"), std::string::npos);
    EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EngineControl-Quarn>Quarn 0052\n"
                         "EngineControl-Quarn>EngineControl-Quarn/LowLevel>400\n"
                         "EngineControl-Quarn/LowLevel>EngineControl-Quarn>"
                         "Error: parent not accessible to modal interfaces\n"
                         "EngineControl-Quarn>(@n)EngineControl>EngineControl-Quarn>(@n)EngineControl>"),
              std::string::npos)
        << r.out;
}

}  // namespace
