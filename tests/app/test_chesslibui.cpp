/*
 * Drives a CChessLibUI with scripted input and compares its output. The tests cover children that
 * stay open between runs, the clipboard and file commands, the length limit on tablebase names and
 * the end of the help text. Transcript feeds the lines to Run and returns what was written. Within
 * a test the same ui is reused across calls, so the state carried from one transcript to the next
 * is part of what is checked.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "chesslib/chesslibui.h"
#include "chesslib/posui.h"

namespace {

std::string Transcript(CChessLibUI& ui, const std::string& lines)
{
    std::istringstream in(lines);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

TEST(ChessLibUI, ChildrenPersistUntilClosed)
{
    CChessLibUI ui(nullptr);
    // Hiding prompts leaves only command output in the transcript.
    ui.fPrompt = 0;
    // Each command opens a child and p climbs back to the parent; the list shows the most recent
    // child first.
    EXPECT_EQ(Transcript(ui, "pos\np\nstr\np\ngame\np\ntcontrol\np\nbook\np\nchildren\n"),
              " 1: Book\n 2: TimeControl\n 3: Game\n 4: STR\n 5: Position\n");
    // child 3 selects the Game interface and x closes it. The final x, at the permanent root, is
    // refused.
    EXPECT_EQ(Transcript(ui, "child 3\nx\nchildren\nx\n"),
              " 1: Book\n 2: TimeControl\n 3: STR\n 4: Position\n"
              "Error: impossible to close a permanent interface\n");
    EXPECT_EQ(ui.CountChildren(), 4);
}

TEST(ChessLibUI, ClipboardsAndFiles)
{
    CChessLibUI ui(nullptr);
    ui.fPrompt = 0;
    EXPECT_EQ(Transcript(ui, "cbpos\nsetfen 4k3/8/8/8/8/8/8/4K3 w - - 0 7\nx\n"), "");
    EXPECT_EQ(PositionClipboard().MoveNumber, 7);
    // PositionClipboard() outlives this ui, so it is reset for later tests.
    PositionClipboard().Reset();
    EXPECT_EQ(Transcript(ui, "pgnfile /nonexistent/games.pgn\nepdfile /nonexistent/suite.epd\n"),
              "Error: impossible to open /nonexistent/games.pgn.\n"
              "Error: impossible to open /nonexistent/suite.epd.\n");
    // Commands print one line or none, in input order: the failed open, isgood's 0, nothing for
    // the empty list, the signature, and num's 0.
    EXPECT_EQ(Transcript(ui, "tb /nonexistent/kqk.tbw\nisgood\nx\ntblist\nlist\nx\ntbbd\nsignature\nx\n"
                             "nalimov\nnum\nx\n"),
              "Error opening tablebase file: /nonexistent/kqk.tbw\n0\nKQRRBBNNPPPPPPPPKQRRBBNNPPPPPPPP\n0\n");
}

TEST(ChessLibUI, TablebaseNamesTooLongAreRefused)
{
    CChessLibUI ui(nullptr);
    const std::string name(200, 'k');
    const std::string refusal = "Error: a tablebase file name has at most 199 characters\n";
    // Prompts stay on here, so each line read prints the current interface's prompt first. list
    // prints nothing because the too-long add was refused.
    EXPECT_EQ(Transcript(ui, "tb " + name + "\ntblist\nadd " + name + "\nlist\nx\n"),
              "ChessLib>" + refusal + "ChessLib>ChessLib-TBList>" + refusal +
                  "ChessLib-TBList>ChessLib-TBList>ChessLib>");
}

TEST(ChessLibUI, HelpText)
{
    CChessLibUI ui(nullptr);
    ui.fPrompt = 0;
    std::string help = Transcript(ui, "?\n");
    const std::string block =
        "myself <n> ...... call recursively this interface <n> times\n"
        "\n"
        "Main Commands Summary\n"
        "~~~~~~~~~~~~~~~~~~~~~\n"
        "pos ............. new position\n"
        "str ............. new str\n"
        "game ............ new game\n"
        "tcontrol ........ new time control\n"
        "book ............ new opening book\n"
        "movegen ......... move generator on the position clipboard\n"
        "tbbd ............ TB board data of the position clipboard\n"
        "\n"
        "cbpos ........... edit the position clipboard\n"
        "cbgame .......... edit the game clipboard\n"
        "cbbook .......... edit the book clipboard\n"
        "\n"
        "pgnfile <file> .. open a PGN file\n"
        "epdfile <file> .. open an EPD file\n"
        "tb <file> ....... open a tablebase file\n"
        "tblist .......... open a tablebase list\n"
        "nalimov ......... interface to the Nalimov tablebases\n"
        "\n";
    // Only the tail is compared, because the universal help from the base class comes first.
    ASSERT_GT(help.size(), block.size());
    EXPECT_EQ(help.substr(help.size() - block.size()), block);
}

}  // namespace
