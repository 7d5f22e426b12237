/*
 * Drives the evaluation console through Transcript and compares its printed text with exact
 * expectations. Each test starts from full evaluation mode and the starting position, loaded into
 * the engine's board through LoadPosition; TearDown sets the mode back so a test that switches
 * modes cannot change the next one. A second console, lowlevel, makes moves and takes snapshots of
 * the same board with view and line, so the tests can prove that the file diagnostics (testsym,
 * ks) leave the user's position as they found it. Tests that need files under QUARN_DATA_DIR skip
 * when those files are absent, and the whole master collection runs only when QUARN_LONG_TESTS is
 * set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/position.h"
#include "eval/eval.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "search/evalui.h"
#include "search/lowlevelui.h"
#include "test_quarnui_util.h"

namespace {

// evs is not a member of the fixture, so its mode outlives a test; SetUp and TearDown both set it
// to 'f' so that no test depends on the order in which the tests run.
class EvaluationUITest : public testing::Test {
protected:
    void SetUp() override
    {
        evs.SetMode('f');
        Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    }
    void TearDown() override { evs.SetMode('f'); }
    // ASSERT_EQ inside this void helper returns only from Load, not from the calling test, so a
    // FEN that fails to parse skips LoadPosition and the test goes on with the previous board.
    static void Load(const char* szFEN)
    {
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(szFEN, 0), 0);
        LoadPosition(pos);
    }
    // Returns everything ui printed while it handled the given command lines, one command per
    // input line.
    std::string Run(const std::string& input) { return Transcript(ui, input); }
    // Both consoles act on the one global board, which lets a test make moves through lowlevel and
    // then evaluate them through ui.
    CEvaluationUI ui{nullptr, CConsoleUI::Modal, nullptr};
    CLowLevelUI lowlevel{nullptr, CConsoleUI::Modal, nullptr};
};

TEST_F(EvaluationUITest, HelpListsEveryCommandAndTheModes)
{
    std::ostringstream universal;
    std::istringstream none;
    // The generic help comes from calling the base class directly, so the test does not hard-code
    // it; the evaluation help must follow it exactly.
    ui.CConsoleUI::Command("?", "", none, universal);
    const std::string help = Run("?\n");
    // ASSERT rather than EXPECT, because the substr below is only meaningful once the generic
    // prefix is known to match.
    ASSERT_EQ(help.compare(0, universal.str().size(), universal.str()), 0);
    EXPECT_EQ(help.substr(universal.str().size()),
              "Evaluation commands\n"
              "~~~~~~~~~~~~~~~~~~~\n"
              "mode <NewMode> .. change evaluation mode\n"
              "   0 ............ no evaluation (mate only)\n"
              "   m ............ material evaluation\n"
              "   w ............ Woody Wood Pusher\n"
              "   f ............ full evaluation\n"
              "   k ............ King safety only\n"
              "table <piece> ... print linear table for <piece>\n"
              "perm <piece> .... print permanent linear table for <piece>\n"
              "list ............ list evaluation terms\n"
              "pawns ........... print pawn structure analysis\n"
              "race wtm bk wp wk evaluate pawn race\n"
              "counts .......... print piece counts\n"
              "eval ............ compute static evaluation\n"
              "vars ............ display some evaluation variables\n"
              "testsym ......... test evaluation symmetry (read pgn file)\n"
              "ks .............. count King-safety defects (read epd file)\n"
              "\n");
}

TEST_F(EvaluationUITest, ModesChangeTheTermsAndTheScore)
{
    // mode with no argument prints the current mode, and an unknown mode on the next line leaves
    // it at f.
    EXPECT_EQ(Run("mode\n"), "f (full evaluation)\n");
    EXPECT_EQ(Run("list\n"), "Material\nBishop position\nKnight\nRook file\nOld Quarn\nKing safety\nPawn race\n");
    EXPECT_EQ(Run("mode x\nmode\n"), "Error: unknown mode x (one of 0 m w f k)\nf (full evaluation)\n");
    EXPECT_EQ(Run("mode k\nlist\n"), "Material\nKing safety\n");
    // With no terms, the evaluation of the starting position is 0 within the window -30000..30000.
    EXPECT_EQ(Run("mode 0\nlist\neval\n"), "No evaluation terms\nEvaluation(-30000, 30000) = 0\n");
    // An extra white knight is worth 325 in material mode, without tempo.
    Load("4k3/p7/8/8/8/8/P7/1N2K3 w - - 0 1");
    // The list shows that "material" selected the material mode; the vars that follow show
    // evaluation variables with no constant parts.
    EXPECT_EQ(Run("mode material\nlist\neval\nvars\n"),
              "Material\n"
              "Evaluation(-30000, 30000) = 325\n"
              "evs.evalOnMove = 0\n"
              "evs.evalLazy = 0\n"
              "evs.ConstantSum = 0\n"
              "evs.StaticAdjustment = 0\n"
              "evs.PrepDepth = 5\n");
    // The same position with Black to move gives -325, so the score is taken from the side to
    // move.
    Load("4k3/p7/8/8/8/8/P7/1N2K3 b - - 0 1");
    EXPECT_EQ(Run("eval\n"), "Evaluation(-30000, 30000) = -325\n");
    // Alone with the king, the knight cannot win: a tenth of it.
    Load("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
    // A tenth of 325 is 32.5, printed as 32.
    EXPECT_EQ(Run("eval\n"), "Evaluation(-30000, 30000) = 32\n");
}

TEST_F(EvaluationUITest, TablesOfAPiece)
{
    Run("mode m\n");
    // Each row is 51 characters with its newline, the same length as the file-letter footer, so
    // substr(size() - 51) isolates the footer and substr(0, 51) the rank-8 row.
    const std::string rows = "8    325   325   325   325   325   325   325   325\n";
    const std::string knight = Run("table n\n");
    EXPECT_EQ(knight.substr(0, rows.size()), rows);
    EXPECT_NE(knight.find("\n1    325   325"), std::string::npos);
    EXPECT_EQ(knight.substr(knight.size() - 51), "       a     b     c     d     e     f     g     h\n");
    // In material mode the king's permanent table is zero on every square.
    EXPECT_EQ(Run("perm K\n").substr(0, 51), "8      0     0     0     0     0     0     0     0\n");
    // The full mode's pawn table rewards the advanced centre pawns.
    Run("mode f\n");
    // White's rank-7 row and Black's rank-2 row are equal, so the black table is the white one
    // mirrored from top to bottom.
    EXPECT_NE(Run("perm P\n").find("\n7    135   140   145   148   148   145   140   135\n"), std::string::npos);
    EXPECT_NE(Run("perm p\n").find("\n2    135   140   145   148   148   145   140   135\n"), std::string::npos);
    // Missing piece, unknown letter, two letters, a digit and a dash must each begin with the
    // unknown-piece error.
    for (const char* bad : {"table", "table x", "table Kn", "perm 7", "perm -"}) {
        SCOPED_TRACE(bad);
        const std::string out = Run(std::string(bad) + "\n");
        EXPECT_EQ(out.find("Error: unknown piece '"), 0u) << out;
    }
}

TEST_F(EvaluationUITest, CountsAndPawnStructure)
{
    Load("4k3/p7/8/8/8/8/PPP5/RN1QK3 w - - 0 1");
    // Index 0 holds White's counts and index 1 Black's, as the three white pawns against one black
    // pawn show.
    EXPECT_EQ(Run("counts\n"),
              "Pieces[0] = 17   Pieces[1] = 0\n"
              "Pawns[0] = 3   Pawns[1] = 1\n"
              "Knights[0] = 1   Knights[1] = 0\n"
              "Bishops[0] = 0   Bishops[1] = 0\n"
              "Rooks[0] = 1   Rooks[1] = 0\n"
              "Queens[0] = 1   Queens[1] = 0\n");
    const std::string pawns = Run("pawns\n");
    // The labels must appear in this order: each search starts at the previous match, so a label
    // printed out of order is not found.
    const char* labels[] = {"hPawns = ", "\neval = ", "\nOpenFiles = ", "\ntFirstPP[] = {", "\ntDist[] = {",
                            "\ntSingleFirstP[] = {", "\nIsPawnEnding() = 0\n", "\nt88PawnStruct[] = {\n",
                            "\nDistToQueen = "};
    size_t at = 0;
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        const size_t found = pawns.find(label, at);
        ASSERT_NE(found, std::string::npos) << pawns;
        at = found;
    }
    // The key printed is the pawn key, not the whole position key; the first check relies on the
    // two keys being different here.
    EXPECT_EQ(pawns.find("hPawns = " + KeyText(hmCurrent->h)), std::string::npos);
    EXPECT_EQ(pawns.find("hPawns = " + KeyText(hmCurrent->hPawns)), 0u);
    EXPECT_NE(pawns.find("\nOpenFiles = f8\n"), std::string::npos);   // files d..h
    // c2 has no black pawn ahead of it on the b, c or d file, whereas b2 is watched by a7 and a2
    // is blocked by it, so c2 is White's only passed pawn and Black has none.
    EXPECT_NE(pawns.find("\ntFirstPP[] = {c2, none}\n"), std::string::npos);
}

TEST_F(EvaluationUITest, PawnRace)
{
    // Pawn on h5, black king far away on a8: promotes in three moves.
    EXPECT_EQ(Run("race 1 a8 h5 e1\n"), "race = 3 (the pawn promotes in 3 moves)\n");
    // With the black king on g7, the king stands in reach of the h5 pawn and stops it.
    EXPECT_EQ(Run("race 1 g7 h5 e1\n"), "race = 0 (the king catches the pawn)\n");
    // Each of these is refused: missing arguments, a side to move other than 0 or 1, an off-board
    // square, a pawn on the last rank, a pawn and a king on one square, and an extra token.
    for (const char* bad : {"race", "race 1 a8 h5", "race 2 a8 h5 e1", "race 1 a9 h5 e1", "race 1 a8 h8 e1",
                            "race 1 a8 a8 e1", "race 1 a8 h5 e1 x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(std::string(bad) + "\n").find("Error: race needs"), 0u);
    }
}

std::string DataFile(const std::string& name)
{
    // QUARN_DATA_DIR is a compile-time macro; the name is relative to it.
    return std::string(QUARN_DATA_DIR) + "/" + name;
}

// Every position of real games against its mirror: no asymmetry, and the
// user's board is there again afterwards.
TEST_F(EvaluationUITest, TestsymFindsNoAsymmetryInRealGames)
{
    if (!std::filesystem::exists(DataFile("pgn/kasparov_deep_blue_1997.pgn")))
        GTEST_SKIP() << "no PGN data in " << QUARN_DATA_DIR;
    // Two moves above the root make the snapshot more than the bare root, so restoring only the
    // root position would not pass.
    Transcript(lowlevel, "makemove e2e4\nmakemove c7c5\n");
    const std::string before = Transcript(lowlevel, "view\nline\n");
    const std::string eval = Run("eval\n");
    for (const char* name : {"pgn/kasparov_deep_blue_1997.pgn", "pgn/lichess_study_beautiful_chess_studies_1.pgn"}) {
        SCOPED_TRACE(name);
        const std::string out = Run(std::string("testsym ") + DataFile(name) + "\n");
        // The report must begin with the first game's header line.
        EXPECT_EQ(out.find("Game 1 ...\n"), 0u);
        EXPECT_EQ(out.find("Bug found"), std::string::npos) << out;
        EXPECT_NE(out.find(" positions, 0 asymmetries"), std::string::npos) << out;
    }
    EXPECT_EQ(Transcript(lowlevel, "view\nline\n"), before);
    EXPECT_EQ(Run("eval\n"), eval);
}

TEST_F(EvaluationUITest, TestsymOverTheMastersCollection)
{
    // Only the presence of the variable counts, not its value.
    if (!std::getenv("QUARN_LONG_TESTS"))
        GTEST_SKIP() << "set QUARN_LONG_TESTS to run the whole collection";
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overload leaves a missing directory as an empty range instead of throwing,
    // which then leads to the skip below.
    for (const auto& entry : std::filesystem::directory_iterator(DataFile("masters"), ec))
        if (entry.path().extension() == ".pgn")
            files.push_back(entry.path().string());
    if (files.empty())
        GTEST_SKIP() << "no master games in " << QUARN_DATA_DIR;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ostringstream out;
        // TestSymmetry is called directly, without the console, with its report written into out.
        EXPECT_EQ(TestSymmetry(file.c_str(), out), 0);
        EXPECT_EQ(out.str().find("Bug found"), std::string::npos);
    }
}

TEST_F(EvaluationUITest, KingSafetyDefectsOfATestSuite)
{
    if (!std::filesystem::exists(DataFile("epd/bratko_kopec.epd")))
        GTEST_SKIP() << "no EPD data in " << QUARN_DATA_DIR;
    const std::string before = Transcript(lowlevel, "view\n");
    // The board snapshot before and after proves that loading the suite's positions leaves the
    // user's board unchanged.
    EXPECT_EQ(Run("ks " + DataFile("epd/bratko_kopec.epd") + "\n"), "24 positions, 0 king-safety defects\n");
    EXPECT_EQ(Transcript(lowlevel, "view\n"), before);
}

TEST_F(EvaluationUITest, FileCommandsWithoutAFile)
{
    // Both commands run in one transcript, and each one reports its own error.
    EXPECT_EQ(Run("testsym\nks\n"), "Error: testsym needs a file name\nError: ks needs a file name\n");
    EXPECT_EQ(Run("testsym /nonexistent/games.pgn\n"), "Error: impossible to open /nonexistent/games.pgn.\n");
    EXPECT_EQ(Run("ks /nonexistent/suite.epd\n"), "Error: impossible to open /nonexistent/suite.epd.\n");
}

// Positions the engine cannot take (no king, or a king that can be taken)
// are skipped rather than stopping the program.
TEST_F(EvaluationUITest, FilesWithBrokenPositionsAreSurvived)
{
    CScratchDir dir;
    // Only the last line counts: the first has no black king, the second leaves the black king
    // attacked by the queen on e2 with White to move, and the third does not parse, so three are
    // skipped.
    const std::string epd = dir.Write("broken.epd",
                                      "8/8/8/8/8/8/8/K7 w - - bm Ka2;\n"
                                      "4k3/8/8/8/8/8/4Q3/4K3 w - - bm Qe7;\n"
                                      "not a position at all\n"
                                      "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2;\n");
    EXPECT_EQ(Run("ks " + epd + "\n"),
              "1 positions, 0 king-safety defects, 3 unreadable or illegal positions skipped\n");
    const std::string pgn = dir.Write("broken.pgn",
                                      "[FEN \"8/8/8/8/8/8/8/K7 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. Ka2 *\n\n"
                                      "[Event \"x\"]\n\n1. e4 e5 2. Nf3 *\n");
    // Game 1's FEN has no black king, so its position and the one after Ka2 are the 2 skipped;
    // game 2 gives the start and the positions after e4, e5 and Nf3, which makes 4.
    const std::string out = Run("testsym " + pgn + "\n");
    EXPECT_NE(out.find("Game 2 ...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("4 positions, 0 asymmetries, 2 illegal positions skipped\n"), std::string::npos) << out;
}

// The diagnostics load every position of a file; afterwards the user's
// position is back, move number included.
TEST_F(EvaluationUITest, UsersPositionComesBackAfterAFile)
{
    // The FEN carries move number 30 and halfmove clock 2, so comparing the whole FEN afterwards
    // also checks the counters.
    const char* szFEN = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 30";
    Load(szFEN);
    CScratchDir dir;
    const std::string pgn = dir.Write("one.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *\n");
    Run("testsym " + pgn + "\n");
    CPosition pos;
    // Converts the engine's board back to a CPosition so that it can be written as a FEN.
    ToCPosition(pos);
    char szBack[FENBufferSize];
    pos.GetFEN(szBack, 0);
    EXPECT_STREQ(szBack, szFEN);
}

}  // namespace
