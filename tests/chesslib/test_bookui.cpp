/*
 * Drives the book console interface with text commands and checks its printed replies. Books are
 * built from PGN text held in the process-wide game clipboard, and moves are asked for at the
 * position clipboard. The fixture keeps one book, and every Run call wraps it in a fresh modal
 * interface, so entries added by one Run are still there for the next. Positions are reached by
 * walking a parsed game to the end of its main line.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chesslib/book.h"
#include "chesslib/bookui.h"
#include "chesslib/game.h"
#include "chesslib/gameui.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/posui.h"

namespace {

// The interface works on the process-wide clipboards: each test starts
// them afresh and drives its own book.
class BookUITest : public testing::Test {
protected:
    // Both clipboards are shared by every test, so leftovers from an earlier test would change
    // what add and moves see.
    void SetUp() override
    {
        GameClipboard().Reset();
        PositionClipboard().Reset();
    }

    std::string Run(const std::string& input)
    {
        // Each call builds a fresh interface with the prompt off, so the output holds only the
        // commands' replies; Run returns when the input runs out.
        CBookUI ui(nullptr, CConsoleUI::Modal, book);
        ui.fPrompt = 0;
        std::istringstream in(input);
        std::ostringstream out;
        ui.Run(in, out);
        return out.str();
    }

    static void ToClipboard(const char* szPGN)
    {
        std::istringstream in(szPGN);
        CPGNLexer lex(in);
        // An ASSERT in a void helper only leaves the helper, so the caller goes on with whatever
        // was read.
        ASSERT_EQ(ReadPGN(lex, GameClipboard()), 0) << szPGN;
    }

    static void ClipboardPosition(const char* szPGN)
    {
        CGame game;
        std::istringstream in(szPGN);
        CPGNLexer lex(in);
        ASSERT_EQ(ReadPGN(lex, game), 0);
        CGameCursor cursor(&game);
        cursor.ToRoot();
        // Follows the selected child at each step until none is left, so the copied position is
        // the one after the last main-line move.
        while (cursor.pSelected)
            cursor.Forward();
        PositionClipboard() = cursor.pos;
    }

    CBook book;
};

}  // namespace

TEST_F(BookUITest, AddCountsEntriesGoodMovesAndMemory)
{
    ToClipboard("1. e4 e5 *");
    // There are two entries, the start position and the one after 1. e4, each with one good move.
    // The memory is the empty-book figure seen in the last test plus 132 for each of the two
    // entries.
    EXPECT_EQ(Run("add\nentries\nngoodmoves\nmemory\nmoves\n"),
              "2\n2\n" + std::to_string(16 * 1024 + 2 * 132 + 12) + "\ne2e4\n");
    ClipboardPosition("1. e4 *");
    EXPECT_EQ(Run("moves\n"), "e7e5\n");
    ClipboardPosition("1. d4 *");
    EXPECT_EQ(Run("moves\n"), "No book entry\n");
}

TEST_F(BookUITest, UnexpectedMovesComeInMarkedAndAddChangesNAGs)
{
    ToClipboard("1. e4 e5 *");
    Run("add\n");
    ToClipboard("1. d4 *");
    // addu brings d4 in marked with ?, so the good moves stay at two: e4 and e5.
    EXPECT_EQ(Run("addu\nngoodmoves\nmoves\n"), "2\nd2d4?\ne2e4\n");
    ToClipboard("1. e4 *");
    EXPECT_EQ(Run("addu\nmoves\n"), "d2d4?\ne2e4\n");  // known move left alone
    ToClipboard("1. e4? *");
    // Adding a move that is already in the book with a new NAG replaces the old one: e4 turns bad
    // and only e5 is left good.
    EXPECT_EQ(Run("add\nngoodmoves\nmoves\n"), "1\nd2d4?\ne2e4?\n");
    ToClipboard("1. d4 $14 *");
    EXPECT_EQ(Run("add\nmoves\n"), "d2d4$14\ne2e4?\n");
}

TEST_F(BookUITest, BadBadNodeIsSkippedButNotItsContinuation)
{
    ToClipboard("1. e4? e5? 2. Nf3 *");
    // Marks the reply 1... e5 as very bad, so add leaves it out while its continuation 2. Nf3
    // still goes in. The two entries are the start position and the one after 1. e4 e5.
    GameClipboard().Root->Child->Annotation |= AnnBadBad;
    Run("add\n");
    ClipboardPosition("1. e4 *");
    EXPECT_EQ(Run("moves\n"), "No book entry\n");
    ClipboardPosition("1. e4 e5 *");
    EXPECT_EQ(Run("moves\nentries\n"), "g1f3\n2\n");
}

TEST_F(BookUITest, ReadPGNAddsFromTheInputAndGoesOn)
{
    // readpgn reads one game from the same input, and command reading resumes after it. That gives
    // four entries (start, after 1. d4, after 1... d5, after 1... Nf6) and five good moves (d4,
    // d5, Nf6 and the two c4 moves).
    EXPECT_EQ(Run("readpgn\n1. d4 d5 (1... Nf6 2. c4) 2. c4 *\nentries\nngoodmoves\n"), "4\n5\n");
    ClipboardPosition("1. d4 *");
    EXPECT_EQ(Run("moves\n"), "g8f6\nd7d5\n");
    // A broken game adds what was read before the fault.
    book.Reset();
    // 2. Qh8 is illegal, so only the entries for the start and for 1. e4 are kept.
    EXPECT_EQ(Run("readpgn\n1. e4 e5 2. Qh8 *\nentries\n"), "2\n");
    // End of input: nothing read, nothing added, no hang.
    book.Reset();
    EXPECT_EQ(Run("readpgn\n"), "");
    EXPECT_EQ(book.GetEntries(), 0);
}

TEST_F(BookUITest, ReducedTreeExpandsATranspositionOnce)
{
    ToClipboard("1. Nf3 Nf6 2. c4 e6 *");
    Run("add\n");
    ToClipboard("1. c4 Nf6 2. Nf3 e6 *");
    Run("add\n");
    // Both move orders reach the same position after two moves. The reduced tree writes e6 once
    // under the main line, giving 7 nodes; createtree repeats it under the variation, giving 8.
    EXPECT_EQ(Run("reducedtree\n"), "");
    EXPECT_EQ(CGame::CountNodes(GameClipboard().Root), 7u);
    std::ostringstream pgn;
    WritePGN(pgn, GameClipboard(), 0);
    EXPECT_NE(pgn.str().find("1. Nf3 (1. c4 Nf6 2. Nf3) 1... Nf6 2. c4 e6 *"), std::string::npos)
        << pgn.str();
    EXPECT_EQ(Run("createtree\n"), "");
    EXPECT_EQ(CGame::CountNodes(GameClipboard().Root), 8u);
}

TEST_F(BookUITest, AddTreeStartsAtTheCursorsLevel)
{
    ToClipboard("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *");
    CGameCursor cursor(&GameClipboard());
    cursor.ToRoot();
    cursor.Forward();                 // at Black's first move, e5 and c5
    // AddTree begins at the cursor's node, so White's 1. e4 from the start position is not stored,
    // and the reset position clipboard later finds no entry.
    book.AddTree(cursor, 1);
    EXPECT_EQ(book.GetEntries(), 3);  // after 1. e4, 1... e5 and 1... c5
    ClipboardPosition("1. e4 *");
    EXPECT_EQ(Run("moves\n"), "c7c5\ne7e5\n");
    PositionClipboard().Reset();
    EXPECT_EQ(Run("moves\n"), "No book entry\n");
}

TEST_F(BookUITest, TreeRoundTripKeepsNAGs)
{
    ToClipboard("1. e4 (1. d4? d5) 1... c5 *");
    Run("add\n");
    Run("createtree\n");
    CBook copy;
    CGameCursor cursor(&GameClipboard());
    cursor.ToRoot();
    copy.AddTree(cursor, 1);
    // NAGs survive the trip through the game tree: d4? stays bad, leaving e4, c5 and d5 as the
    // three good moves.
    EXPECT_EQ(copy.GetEntries(), book.GetEntries());
    EXPECT_EQ(copy.CountGoodMoves(), 3);
}

TEST_F(BookUITest, ReachableAndSimplifiedMoves)
{
    // Book moves come from the generator, not yet annotated, so both
    // listings write them in basic notation.
    ToClipboard("1. e4 e5 2. Nf3 (2. Qh5? Nc6 3. Bc4 Nf6) 2... Nc6 *");
    Run("add\n");
    // Seven of the eight moves are good, all but 2. Qh5?.
    EXPECT_EQ(Run("ngoodmoves\nsmoves\n"), "7\ne2e4\n");
    ClipboardPosition("1. e4 e5 *");
    // The simplified book leaves out the bad Qh5, while the full book lists it.
    EXPECT_EQ(Run("smoves\nmoves\n"), "g1f3\nd1h5?\ng1f3\n");
    // After White's bad move Black's good moves still count; after a bad
    // move by each side the line is cut.
    ToClipboard("1. e4 e5 2. Bc4? Nf6? 3. d3 *");
    Run("add\n");
    ClipboardPosition("1. e4 e5 2. Bc4 *");
    EXPECT_EQ(Run("moves\n"), "g8f6?\n");
    // The three commands together print only the count 8.
    EXPECT_EQ(Run("reachable\nmoves\nngoodmoves\n"), "8\n");
    ClipboardPosition("1. e4 e5 *");
    EXPECT_EQ(Run("moves\n"), "f1c4?\nd1h5?\ng1f3\n");
    book.Reset();
    EXPECT_EQ(Run("smoves\n"), "");
}

TEST_F(BookUITest, SimplifiedMovesOfAnUnprunedBookAreFatal)
{
    ToClipboard("1. e4 e5 2. Bc4? Nf6? 3. d3 *");
    Run("add\nreachable\n");
    // EXPECT_EXIT runs the call in a child process and expects it to end with exit code 1 and any
    // message.
    EXPECT_EXIT(Run("smoves\n"), testing::ExitedWithCode(1), "");
}

TEST_F(BookUITest, HelpEndsWithTheBookBlock)
{
    std::string s = Run("?\n");
    const std::string szOwn =
        "Book commands\n"
        "~~~~~~~~~~~~~\n"
        "entries ....... get the number of book entries\n"
        "ngoodmoves .... count number of good moves\n"
        "memory ........ get the number of bytes used by the book\n"
        "createtree .... create a game tree in the game clipboard\n"
        "reducedtree ... create a reduced (without transpositions) tree\n"
        "reachable ..... remove moves to unreachable entries\n"
        "moves ......... list book moves for the clipboard position\n"
        "smoves ........ moves from simplified book\n"
        "add ........... add the game clipboard (change NAGs)\n"
        "addu .......... add only unexpected moves\n"
        "reset ......... empty the book\n"
        "readpgn ....... read in moves in PGN format\n"
        "\n"
        "\n";
    ASSERT_GT(s.size(), szOwn.size());
    // Only the tail of the help is fixed here; the universal block before it is checked only for
    // its heading.
    EXPECT_EQ(s.substr(s.size() - szOwn.size()), szOwn);
    EXPECT_NE(s.find("Universal commands"), std::string::npos);
    EXPECT_EQ(Run("bogus\n"), "Unknown command: bogus\ntype '?' for help\n");
}

TEST(BookClipboard, HasTenBitsAndOwningInterfaceWorks)
{
    EXPECT_EQ(BookClipboard().Bits, 10);
    // Even with an empty pointer for the book, the interface reports memory, and the figure is the
    // empty-book one used in the first test.
    CBookUI ui(nullptr, CConsoleUI::Child, std::unique_ptr<CBook>());
    ui.fPrompt = 0;
    std::istringstream in("memory\n");
    std::ostringstream out;
    ui.Run(in, out);
    EXPECT_EQ(out.str(), std::to_string(16 * 1024 + 12) + "\n");
}
