/*
 * Exercises the low-level console commands on the engine's global board, search line and hash
 * table, and compares the printed text with exact expectations. SetUp loads the starting position
 * and sets the default hash size, so each test starts from the same state. Because the board, the
 * line (thmLine, iCurrent, hmRoot) and the hash are globals, tests that corrupt them on purpose
 * restore them before asserting. The view and line commands serve as snapshots: bad input must
 * leave both unchanged, and a long random walk must never make view print an error mark. The last
 * test runs the built program as a separate process to show that loading a position without both
 * kings is refused rather than fatal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/position.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "search/lowlevelui.h"
#include "test_quarnui_util.h"
#include "util/random.h"

namespace {

// Shared by the perft table and by the random walk, which starts from it.
const char kszKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Keeps every line except those that start with "Pieces[", each with its newline, for comparing
// views where only the order of the piece lists may differ.
std::string WithoutLists(const std::string& view)
{
    std::istringstream in(view);
    std::string line, result;
    while (std::getline(in, line))
        if (line.compare(0, 7, "Pieces[") != 0)
            result += line + "\n";
    return result;
}

class LowLevelUITest : public testing::Test {
protected:
    void SetUp() override
    {
        CPosition start;
        start.Reset();
        LoadPosition(start);
        // Sets the hash table to its default size before every test, whatever size an earlier test
        // left.
        HashSetSize(DefaultHashBytes);
    }
    std::string Run(const std::string& input) { return Transcript(ui, input); }
    CLowLevelUI ui{nullptr, CConsoleUI::Modal, nullptr};
};

TEST_F(LowLevelUITest, HelpListsEveryCommandAfterTheUniversalHelp)
{
    // A fresh console gives the generic help without any state that ui may have.
    CLowLevelUI bare(nullptr, CConsoleUI::Modal, nullptr);
    std::ostringstream universal;
    std::istringstream none;
    bare.CConsoleUI::Command("?", "", none, universal);
    const std::string help = Run("?\n");
    ASSERT_EQ(help.compare(0, universal.str().size(), universal.str()), 0);
    EXPECT_EQ(help.substr(universal.str().size()),
              "Low level test commands\n"
              "~~~~~~~~~~~~~~~~~~~~~~~\n"
              "reset [<FEN>] ... Reset the search line with a FEN position\n"
              "sym ............. Reverse board and colors on the starting position\n"
              "view ............ View the current position data\n"
              "pos ............. test conversion to CPosition\n"
              "attacks w|b ..... View attacks by white|black\n"
              "maycheck <m> .... Test whether <m> may be a checking move\n"
              "sd <sq> <v> ..... Find smallest defender of square sq\n"
              "perfattacks <n> . Attacks performance test\n"
              "movegen ......... Generate moves\n"
              "captgen ......... Generate captures\n"
              "seegen .......... Generate captures with SEE\n"
              "seeeval ......... Test SEE move evaluation\n"
              "perfgen <n> ..... Move generation performance test\n"
              "perfcapt <n> .... Capture generation performance test\n"
              "perft <depth> ... perft command\n"
              "line ............ Display current playing line\n"
              "isdraw .......... Test for a draw by repetition or 50 move rule\n"
              "makemove <m> .... Make a move in the line\n"
              "makeroot <m> .... Make a move at the root of the line\n"
              "unmakemove ...... Unmake a move\n"
              "perfmake <n> .... Make/Unmake performance test\n"
              "store <m> ....... Store move in hash table\n"
              "probe ........... Hash table proble\n"
              "\n");
}

TEST_F(LowLevelUITest, PerftGivesThePublishedCounts)
{
    // Each expected count carries its newline because perft prints nothing but the count; depth 0
    // counts the position itself, so it gives 1.
    struct { const char* fen; int depth; const char* count; } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, "197281\n"},
        {kszKiwipete, 3, "97862\n"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, "43238\n"},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, "9467\n"},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, "62379\n"},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, "89890\n"},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 0, "1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(Run(std::string("reset ") + c.fen + "\nperft " + std::to_string(c.depth) + "\n"), c.count);
    }
}

// The counts of the suites in the shared data, at depths that stay fast.
TEST_F(LowLevelUITest, PerftAgreesWithTheSuitesInTheData)
{
    std::ifstream f(std::string(QUARN_DATA_DIR) + "/perft/perftsuite.epd");
    if (!f)
        GTEST_SKIP() << "no perft suite in " << QUARN_DATA_DIR;
    std::string line;
    int records = 0;
    // At most 60 records are tested, which keeps the run short even for a long suite.
    while (std::getline(f, line) && records < 60) {
        const size_t semi = line.find(';');
        if (semi == std::string::npos)
            continue;
        const std::string fen = line.substr(0, semi);
        // The deepest depth with a count below 30000.
        std::string depth, count;
        // The text from the ';' splits into pairs such as ";D1" "20", ";D2" "400"; only tags of
        // three characters, depths 1 to 9, are considered. For ";D1 20 ;D2 400 ;D3 8902 ;D4
        // 197281" the later smaller counts overwrite the earlier ones, giving depth 3 with count
        // 8902.
        std::istringstream fields(line.substr(semi));
        std::string tag, n;
        while (fields >> tag >> n)
            if (tag.size() == 3 && tag[0] == ';' && tag[1] == 'D' && std::stoll(n) < 30000) {
                depth = tag.substr(2);
                count = n;
            }
        // A record with no count below the limit is skipped and not counted.
        if (depth.empty())
            continue;
        SCOPED_TRACE(line);
        EXPECT_EQ(Run("reset " + fen + "\nperft " + depth + "\n"), count + "\n");
        records++;
    }
    // Fails when fewer than 51 records were usable.
    EXPECT_GT(records, 50);
}

TEST_F(LowLevelUITest, BadInputGivesClearMessagesAndChangesNothing)
{
    // One move above the root gives the snapshot a non-root entry that a wrong command could
    // disturb.
    Run("makemove e2e4\n");
    std::ostringstream before;
    before << Run("view\nline\n");
    // After e2e4 it is Black's turn, so e2e4 and e1e2 are refused as illegal; an empty move is
    // echoed as an empty string, and numbers too large for an int are reported clamped to
    // 2147483647 or refused by the range check.
    struct { const char* cmd; const char* answer; } cases[] = {
        {"makemove xyz", "Error: could not parse move xyz.\n"},
        {"makemove e7e4", "Error: e7e4 is not a legal move here.\n"},
        {"makemove e8g8c", "Error: e8g8c is not a legal move here.\n"},
        {"makemove e2e4", "Error: e2e4 is not a legal move here.\n"},
        {"makeroot zz", "Error: could not parse move zz.\n"},
        {"makeroot Ke2", "Error: could not parse move Ke2.\n"},   // no such SAN move
        {"makeroot e1e2", "Error: e1e2 is not a legal move here.\n"},
        {"store Qxd7", "Error: Qxd7 is not a legal move here.\n"},
        {"store", "Error: could not parse move .\n"},
        {"maycheck a1a1", "Error: could not parse move a1a1.\n"},
        {"sd 8 100", "Error: square 8 is not on the board\n"},
        {"sd 120 100", "Error: square 120 is not on the board\n"},
        {"sd -1 100", "Error: square -1 is not on the board\n"},
        {"sd 99999999999 100", "Error: square 2147483647 is not on the board\n"},
        {"sd e4", "Error: sd needs a square number and a value\n"},
        {"perft", "Error: perft needs a depth\n"},
        {"perft x", "Error: perft needs a depth\n"},
        {"perft -1", "Error: the depth must be from 0 to 10\n"},
        {"perft 11", "Error: the depth must be from 0 to 10\n"},
        {"perft 99999999999", "Error: the depth must be from 0 to 10\n"},
        {"reset rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "Error: invalid FEN string\n"},
        {"reset 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1", "Error: the king of the side not to move is in check\n"},
        {"perfgen", "Error: give a number of iterations from 1 to 10000000\n"},
        {"perfmake 0", "Error: give a number of iterations from 1 to 10000000\n"},
        {"perfcapt 10000001", "Error: at most 10000000 iterations\n"},
        {"perfattacks 99999999999", "Error: at most 1000000 iterations\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(Run(std::string(c.cmd) + "\n"), c.answer);
        // After every refused command, both the board view and the line must be exactly as before.
        EXPECT_EQ(Run("view\nline\n"), before.str());
    }
}

TEST_F(LowLevelUITest, UnmakeStopsAtTheRoot)
{
    EXPECT_EQ(Run("unmakemove\n"), "Error: no move to unmake above the root\n");
    // makeroot moves the root up to the new move, so there is still nothing above the root to
    // unmake.
    EXPECT_EQ(Run("makeroot e2e4\nunmakemove\n"), "Error: no move to unmake above the root\n");
    // After makeroot e2e4 the root is entry 1; e7e5 and a null move go to entries 2 and 3, two
    // unmakes return to the root, and only the third is refused, so line shows entries 0 and 1.
    EXPECT_EQ(Run("makemove e7e5\nmakemove\nunmakemove\nunmakemove\nunmakemove\nline\n"),
              "Error: no move to unmake above the root\n"
              "  0 0 none    aef2d4f4:1f496892\n"
              "  1 1 e2e4    1ae4a270:301d4a1d (hmRoot)\n");
}

TEST_F(LowLevelUITest, NullMoveIsRefusedInCheck)
{
    // The rook on h1 checks the king on e1 along the empty f1 and g1, so the null move is refused
    // and the line keeps only its root.
    const std::string out = Run("reset 4k3/8/8/8/8/8/8/3QK2r w - - 0 1\nmakemove\nline\n");
    EXPECT_EQ(out, "Error: no null move while in check\n"
                   "  0 0 none    " + KeyText(hmCurrent->h) + " (hmRoot)\n");
}

// Null moves fill the line to its last entry; then every move and every
// command that needs an entry more is refused instead of writing past it.
TEST_F(LowLevelUITest, AFullLineRefusesMoreMoves)
{
    // LineLength - 1 null moves from entry 0 reach the last entry, the 200th, which the error
    // message names.
    std::string input;
    for (int i = 0; i < LineLength - 1; i++)
        input += "makemove\n";
    EXPECT_EQ(Run(input), "");
    EXPECT_EQ(iCurrent, LineLength - 1);
    const std::string full = "Error: the line is full (200 entries)\n";
    EXPECT_EQ(Run("makemove\n"), full);
    EXPECT_EQ(Run("makemove e7e5\n"), full);
    EXPECT_EQ(Run("store e7e5\n"), full);
    EXPECT_EQ(Run("maycheck e7e5\n"), full);
    EXPECT_EQ(Run("perfmake 1\n"), full);
    // perft's allowed depth shrinks to the entries left in the line, here none, so only depth 0
    // remains.
    EXPECT_EQ(Run("perft 1\n"), "Error: the depth must be from 0 to 0\n");
    EXPECT_EQ(Run("perft 0\n"), "1\n");
    EXPECT_EQ(iCurrent, LineLength - 1);
    // A root move first unwinds the null moves, so it has room again.
    EXPECT_EQ(Run("makeroot e2e4\n"), "");
    EXPECT_EQ(iCurrent, 1);
    EXPECT_EQ(Run("line\n").find("Player error"), std::string::npos);
}

TEST_F(LowLevelUITest, MovesInBasicNotationAndSAN)
{
    // Castling and en passant without their marks, promotion to a queen
    // unless another piece is named.
    const std::string out = Run("reset r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1\n"
                                "makemove e5d6\nunmakemove\nmakemove e1g1\nunmakemove\nmakemove O-O-O\nunmakemove\n"
                                "makemove b7a8\nline\nunmakemove\nmakemove b7b8=N\nline\n");
    // The root entry as line prints it, with the key of entry 0.
    const std::string root = "  0 0 none    " + KeyText(thmLine[0].h) + " (hmRoot)\n";
    // The b7a8=Q entry is overwritten by b7b8=N after the unmake, so its key is cut from the
    // output itself: 14 characters of prefix after the root text, then 17 characters of key.
    EXPECT_EQ(out, root + "  1 1 b7a8=Q  " + out.substr(root.size() + 14, 17) + "\n" + root +
                   "  1 1 b7b8=N  " + KeyText(thmLine[1].h) + "\n");
    // Four-character SAN is not mistaken for basic notation.
    EXPECT_NE(Run("reset 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1\nmakemove exd6\nline\n").find("\n  1 1 e5d6e "),
              std::string::npos);
}

TEST_F(LowLevelUITest, RepetitionInTheLineIsADraw)
{
    // Only after Ng8 does the position of the start come back, so the three checks give no, no,
    // yes.
    EXPECT_EQ(Run("isdraw\nmakemove Nf3\nmakemove Nf6\nmakemove Ng1\nisdraw\nmakemove Ng8\nisdraw\n"),
              "no\nno\nyes\n");
}

TEST_F(LowLevelUITest, AttacksOfTheStartingPosition)
{
    // Rows run from rank 8 down to rank 1; in the starting position nothing of White's attacks a1
    // or h1.
    EXPECT_EQ(Run("attacks w\n"),
              "........\n........\n........\n........\n........\nXXXXXXXX\nXXXXXXXX\n.XXXXXX.\n");
    EXPECT_EQ(Run("attacks b\n"),
              ".XXXXXX.\nXXXXXXXX\nXXXXXXXX\n........\n........\n........\n........\n........\n");
}

TEST_F(LowLevelUITest, GeneratorListsAndExchangeFigures)
{
    EXPECT_EQ(Run("movegen\n"),
              "20 moves\n"
              "h2h3    h2h4    g2g3    g2g4    f2f3    f2f4    e2e3    e2e4\n"
              "d2d3    d2d4    c2c3    c2c4    b2b3    b2b4    a2a3    a2a4\n"
              "g1f3    g1h3    b1a3    b1c3\n");
    EXPECT_EQ(Run("captgen\n"), "0 moves\n");
    // The bishop takes a pawn defended by a pawn: losing; the queen takes an
    // undefended knight.
    Run("reset 4k3/8/2p5/1p6/6n1/3B4/8/3QK3 w - - 0 1\n");
    // Captures are listed with the values of the captured piece, the mover and the cheapest
    // defender; the bishop taking a pawn guarded by a pawn is marked losing.
    EXPECT_EQ(Run("seegen\n"),
              "2 captures\n"
              "d3b5     victim  100  mover  350  defender  100  losing\n"
              "d1g4     victim  350  mover  900  defender none  not losing\n");
    // Sorted from best to worst: d1g4 wins the undefended 350, while d3b5 gives 100 - 350 = -250
    // after the c6 pawn retakes.
    EXPECT_EQ(Run("seeeval\n"), "d1g4       350\nd3b5      -250  losing\n");
    // sd prints the smallest defender's value, or the given value when the square has no defender.
    EXPECT_EQ(Run("sd 49 4096\nsd 70 4096\n"), "100\n4096\n");   // b5 is defended by c6, g4 by nothing
    // From g6 the bishop would see e8 through f7, so d3g6 may check, while d3c2 cannot.
    EXPECT_EQ(Run("maycheck d3g6\nmaycheck d3c2\n"), "Yes\nNo\n");
}

TEST_F(LowLevelUITest, StoreAndProbe)
{
    // The table is emptied first so that the probe before the store finds nothing.
    HashClear();
    EXPECT_EQ(Run("probe\n"), "No hash entry for this position\n");
    // The age is read from HashAge rather than fixed, since it is whatever the table holds at this
    // point.
    EXPECT_EQ(Run("store Nf3\nprobe\n"),
              "eval = 12\n"
              "depth = 34\n"
              "move = g1f3 (to 55, from 76, flags 0, captured 0)\n"
              "LB = 8\n"
              "UB = 1024\n"
              "MT = 0\n"
              "Age = " + std::to_string(HashAge()) + "\n");
    // After e2e4 the position differs, and so does its key, so the stored entry is not found.
    EXPECT_EQ(Run("makemove e2e4\nprobe\n"), "No hash entry for this position\n");
}

TEST_F(LowLevelUITest, ViewOfTheStartingPosition)
{
    const std::string view = Run("view\n");
    EXPECT_NE(view.find(" -- 41 44 42 43 50 42 44 41 -- -- -- -- -- -- --\n"), std::string::npos);
    EXPECT_NE(view.find("Pieces[0] = 16: e1 a1 b1 c1 d1 f1 g1 h1 a2 b2 c2 d2 e2 f2 g2 h2\n"), std::string::npos);
    EXPECT_NE(view.find("eval = 0, player = 0, sqEnPassant = 0, Reversibles = 0\n"
                        "CastlingFlags = 1, 1, 1, 1\n"
                        "move = none (to 0, from 0, flags 3f, captured 0)\n"),
              std::string::npos);
    EXPECT_NE(view.find("hWhiteToMove = " + KeyText(hWhiteToMove) + "\n"), std::string::npos);
    // view marks bad data with "Error" and "!", as the next test shows; a clean position must show
    // neither.
    EXPECT_EQ(view.find("Error"), std::string::npos);
    EXPECT_EQ(view.find("!"), std::string::npos);
    // An en-passant square is shown in hex.
    EXPECT_NE(Run("makemove e2e4\nmakemove a7a6\nmakemove e4e5\nmakemove d7d5\nview\n")
                  .find("sqEnPassant = 33,"),
              std::string::npos);
}

TEST_F(LowLevelUITest, ViewShowsCorruptedKeysAndLists)
{
    // A key bit and one piece index are corrupted, then restored before any expectation, so a
    // failing check cannot leave broken globals for later tests.
    hmCurrent->h ^= 1;
    tIndex[tsqPiece[3]] = 5;
    const std::string view = Run("view\n");
    hmCurrent->h ^= 1;
    tIndex[tsqPiece[3]] = 3;
    // After the restore, hmCurrent->h is the correct key again, and that is the value view printed
    // beside its error mark.
    EXPECT_NE(view.find(" h Error: " + KeyText(hmCurrent->h) + "\n"), std::string::npos);
    // Piece 3 of the white list stands on c1 in the starting position, and its index mismatch is
    // marked with "!".
    EXPECT_NE(view.find(" !c1"), std::string::npos);
    // The line checks the alternation of all its entries, not only the used ones.
    thmLine[150].player ^= 1;
    const std::string line = Run("line\n");
    thmLine[150].player ^= 1;
    EXPECT_EQ(line, "  0 0 none    " + KeyText(hmCurrent->h) + " (hmRoot)\nPlayer error !\n");
}

// A random walk of moves, null moves and unmakes through the console: the
// incremental keys never disagree with the recomputed ones, and unwinding
// gives back the starting data exactly.
TEST_F(LowLevelUITest, ViewFindsNoKeyErrorAfterMakeAndUnmake)
{
    Run(std::string("reset ") + kszKiwipete + "\n");
    const std::string start = Run("view\n");
    CRandom random;
    // In each step, about two in ten unmake when above the root, one in ten plays a null move when
    // not in check, and the rest play a random legal move while the line is shorter than 40;
    // otherwise they unmake.
    for (int step = 0; step < 600; step++) {
        const unsigned r = random.NextWord() % 10;
        std::string cmd;
        if (r < 2 && iCurrent > hmRoot) {
            cmd = "unmakemove";
        } else if (r == 2 && !InCheck()) {
            cmd = "makemove";
        } else if (iCurrent < 40) {
            uint32_t moves[MaxMoves], legal[MaxMoves];
            const int n = GenerateMoves(hmCurrent->player, moves);
            int k = 0;
            for (int i = 0; i < n; i++)
                if (IsLegalEngineMove(moves[i]))
                    legal[k++] = moves[i];
            // With no legal move (mate or stalemate) the step is spent and nothing is sent.
            if (k == 0)
                continue;
            cmd = "makemove " + EngineMoveText(legal[random.NextWord() % k]);
        } else {
            cmd = "unmakemove";
        }
        SCOPED_TRACE(cmd);
        const std::string out = Run(cmd + "\nview\n");
        // ASSERT stops at the first bad step, and the scoped trace names the command that caused
        // it.
        ASSERT_EQ(out.find("Error"), std::string::npos) << out;
        ASSERT_EQ(out.find("!"), std::string::npos) << out;
    }
    // Unwinds the line to the root so that the final view can be compared with the first one.
    while (iCurrent > hmRoot)
        Run("unmakemove\n");
    // Captures reorder the piece lists; the rest must be as it was.
    EXPECT_EQ(WithoutLists(Run("view\n")), WithoutLists(start));
}

TEST_F(LowLevelUITest, RootMovesAreTrimmedAndKeepThePlayersAlternating)
{
    std::string input;
    // 120 root moves cycle the knights out and back; the line must stay within 130 entries, its
    // players must alternate, and the repeated cycle must still count as a draw.
    for (int i = 0; i < 30; i++)
        input += "makeroot Nf3\nmakeroot Nf6\nmakeroot Ng1\nmakeroot Ng8\n";
    EXPECT_EQ(Run(input), "");
    EXPECT_LE(iCurrent, 120 + 10);
    const std::string line = Run("line\n");
    EXPECT_EQ(line.find("Player error"), std::string::npos);
    EXPECT_NE(line.find(" (hmRoot)\n"), std::string::npos);
    EXPECT_EQ(Run("isdraw\n"), "yes\n");
    // A move refused at the root leaves the moves above it in place.
    Run("makemove e2e4\nmakemove e7e5\n");
    const std::string before = Run("line\n");
    // The refused root move leaves e2e4 and e7e5 above the root in place.
    EXPECT_EQ(Run("makeroot e2e5\n"), "Error: e2e5 is not a legal move here.\n");
    EXPECT_EQ(Run("line\n"), before);
}

TEST_F(LowLevelUITest, SymMirrorsThePosition)
{
    // Mirroring after e2e4 gives the starting position with the pawn on e5 and White to move.
    Run("makemove e2e4\nsym\n");
    CPosition pos, expected;
    ToCPosition(pos);
    EXPECT_TRUE(expected.SetFEN("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0) == 0);
    // The move number is copied over because the comparison should cover only the board, side and
    // rights.
    pos.MoveNumber = expected.MoveNumber;
    EXPECT_TRUE(pos.IsEqual(expected));
}

TEST_F(LowLevelUITest, PosOpensAPositionInterfaceOnTheConversion)
{
    Run("makemove e2e4\n");
    // Only the FEN of the converted position is printed, with Black to move after e2e4.
    const std::string out = Run("pos\nfen\np\n");
    EXPECT_EQ(out, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n");
    EXPECT_EQ(ui.CountChildren(), 1);
}

TEST_F(LowLevelUITest, PerformanceLoopsReportTheirCounts)
{
    EXPECT_EQ(Run("perfgen 100\n").find("100 generations in "), 0u);
    // 100 generations of the 20 starting moves give 2000.
    EXPECT_NE(Run("perfgen 100\n").find("\n2000 moves\n"), std::string::npos);
    EXPECT_EQ(Run("perfcapt 10\n").find("10 generations in "), 0u);
    // 10 iterations over the 20 starting moves give 200 make/unmake pairs.
    EXPECT_EQ(Run("perfmake 10\n").find("200 make/unmake pairs in "), 0u);
    EXPECT_EQ(Run("perfattacks 10\n").find("1280 attack tests in "), 0u);
    const std::string view = Run("view\n");
    EXPECT_EQ(view.find("Error"), std::string::npos);
    // The performance loops leave the line at the root and the view without errors.
    EXPECT_EQ(iCurrent, 0);
}

// A position without a king would end the program in the load: it is
// refused and the session goes on.
TEST(LowLevelUIProcess, ResetWithoutAKingIsRefusedAndTheSessionGoesOn)
{
    // In a separate process a fatal exit cannot end the test binary. Both resets lack a black
    // king; then reset with no FEN gives the starting position, whose perft 2 is 400.
    const CProcessResult r = RunProgram("special\nlowlevel\nreset 8/8/8/8/8/8/8/K7 w - - 0 1\n"
                                        "reset 8/2p4P/8/Kr6/6R1/8/8/1K6 w - - 0 1\nreset\nperft 2\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("Fatal error"), std::string::npos) << r.out;
    const std::string refused = "Error: the position needs a king of each colour\n";
    const size_t at = r.out.find(refused);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching again from just past the first match requires the refusal to appear twice, once
    // for each reset.
    EXPECT_NE(r.out.find(refused, at + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("400\n"), std::string::npos) << r.out;
}

}  // namespace
