// Game tree, node pool, cursor and the tree tools, and the "GameCursor",
// "Game" and "ConstGame" consoles.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chesslib/game.h"
#include "chesslib/gameui.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"

namespace {

CMove Basic(const char* sz)
{
    CMove mv{};
    EXPECT_EQ(ParseBasic(sz, mv), 0) << sz;
    return mv;
}

CGame FromPGN(const std::string& text)
{
    std::istringstream in(text);
    CPGNLexer lex(in);
    CGame game;
    EXPECT_EQ(ReadPGN(lex, game), 0) << text;
    return game;
}

std::string MainLine(const CGame& game)
{
    std::string s;
    for (const CGameNode* p = game.Root; p; p = p->Child)
        s += MoveToText(p->Move, StyleBasic) + " ";
    return s;
}

template <class UI>
std::string Transcript(UI& ui, const std::string& commands)
{
    ui.fPrompt = 0;
    std::istringstream in(commands);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

std::string CursorTranscript(CGame& game, const std::string& commands)
{
    CGameCursorUI ui(nullptr, CConsoleUI::Modal, &game);
    return Transcript(ui, commands);
}

}  // namespace

TEST(GamePool, MemoryFiguresFollowBlocksOf200)
{
    CGame game;
    EXPECT_EQ(game.MemoryUsed(), 396);
    CGameCursor cursor(&game);
    cursor.AddMove(Basic("e2e4"));
    EXPECT_EQ(game.MemoryUsed(), 6800);
    for (int k = 1; k < 200; k++)
        cursor.AddMove(Basic("d2d4"));
    EXPECT_EQ(game.MemoryUsed(), 6800);
    cursor.AddMove(Basic("c2c4"));
    EXPECT_EQ(game.MemoryUsed(), 396 + 2 * 6404);
    // Freed nodes are reused before a new block is taken.
    cursor.FirstVariation();
    cursor.NextVariation();
    cursor.Cut();
    EXPECT_EQ(CGame::CountNodes(game.Root), 1u);
    for (int k = 0; k < 300; k++)
        cursor.AddMove(Basic("g1f3"));
    EXPECT_EQ(game.MemoryUsed(), 396 + 2 * 6404);
    game.Clear();
    EXPECT_EQ(game.MemoryUsed(), 396);
    EXPECT_EQ(CursorTranscript(game, "memory\n"), "Unknown command: memory\ntype '?' for help\n");
    CConstGameUI ui(nullptr, CConsoleUI::Modal, &game);
    EXPECT_EQ(Transcript(ui, "memory\n"), "396\n");
}

TEST(GameCursor, AddUpNextPrevAndName)
{
    CGame game;
    EXPECT_EQ(CursorTranscript(game, "add e2e4\nadd d2d4\nup\nadd xx\n"),
              "Error: could not parse move xx.\n");
    EXPECT_EQ(MainLine(game), "d2d4 ");
    ASSERT_TRUE(game.Root->Next);
    EXPECT_EQ(MoveToText(game.Root->Next->Move, StyleBasic), "e2e4");
    EXPECT_EQ(game.Root->Next->Parent, nullptr);

    CGameCursorUI ui(nullptr, CConsoleUI::Modal, &game);
    std::ostringstream name;
    ui.PrintName(name);
    EXPECT_EQ(name.str(), "GameCursor 1. d2d4");
    // prev at the root and next at the end of a line do nothing.
    EXPECT_EQ(Transcript(ui, "prev\nnext 5\nnext\nnext -3\nprev\nnag 5\n"), "");
    name.str("");
    ui.PrintName(name);
    EXPECT_EQ(name.str(), "GameCursor 1. d2d4!?");
    EXPECT_EQ(Transcript(ui, "nag\nnag 146\nnag\nnag 300\nnag\n"), "!?\n$146\n$44\n");
}

TEST(GameCursor, BackReplaysToTheSamePlace)
{
    CGame game = FromPGN("[Event \"x\"]\n1. e4 e5 (1... c5 2. Nf3 d6 (2... Nc6 3. d4)) 2. Nf3 *");
    CGameCursor cursor(&game);
    // Down the c5 line to Nc6, then back step by step.
    cursor.Forward();
    cursor.NextVariation();
    cursor.Forward();
    cursor.Forward();
    cursor.NextVariation();
    cursor.Forward();
    CPosition posNc6 = cursor.pos;
    CGameNode* pNc6 = cursor.pLast;
    cursor.Forward();
    cursor.Back();
    EXPECT_TRUE(cursor.pos.IsEqual(posNc6));
    EXPECT_EQ(cursor.pLast, pNc6);
    cursor.Back();
    EXPECT_EQ(cursor.pSelected, pNc6);
    cursor.Back();
    cursor.Back();
    cursor.Back();
    EXPECT_EQ(cursor.pSelected, game.Root);
    EXPECT_EQ(cursor.pLast, nullptr);
    cursor.Back();   // at the root: nothing
    EXPECT_EQ(cursor.pSelected, game.Root);
}

TEST(GameCursor, CutAndSwap)
{
    CGame game = FromPGN("[Event \"x\"]\n1. e4 e5 (1... c5) (1... e6) (1... d5) *");
    CGameCursor cursor(&game);
    cursor.Forward();
    cursor.NextVariation();
    cursor.SwapDown();   // e5 c5 e6 d5 -> e5 e6 c5 d5
    EXPECT_EQ(MoveToText(cursor.pSelected->Prev->Move, StyleBasic), "e7e6");
    cursor.SwapUp();
    cursor.SwapUp();     // c5 becomes the main line below e4
    EXPECT_EQ(game.Root->Child, cursor.pSelected);
    EXPECT_EQ(MoveToText(game.Root->Child->Move, StyleBasic), "c7c5");
    cursor.SwapDown();
    cursor.NextVariation();   // back to e5 c5 e6 d5: e6, the third of four
    EXPECT_EQ(MoveToText(cursor.pSelected->Move, StyleBasic), "e7e6");
    // Cut on the third of four frees it and the fourth and selects the second.
    cursor.Cut();
    EXPECT_EQ(MoveToText(cursor.pSelected->Move, StyleBasic), "c7c5");
    EXPECT_EQ(CGame::CountNodes(game.Root), 3u);
    // Cut on a first sibling below the first level leaves nothing selected.
    cursor.FirstVariation();
    cursor.Cut();
    EXPECT_EQ(cursor.pSelected, nullptr);
    EXPECT_EQ(game.Root->Child, nullptr);
    cursor.Cut();   // nothing selected: nothing happens
    // At the first level the whole tree goes.
    cursor.Back();
    cursor.Cut();
    EXPECT_EQ(game.Root, nullptr);
    EXPECT_EQ(cursor.pSelected, nullptr);
}

TEST(GameCursor, GenTree)
{
    CGame game;
    std::string help = CursorTranscript(game, "?\n");
    EXPECT_EQ(help.substr(help.size() - 41), "treemap .......... open treemap window\n\n\n");
    EXPECT_EQ(CursorTranscript(game, "gentree 0\ngentree x\ngentree\n"),
              "Bad depth\nBad depth\nBad depth\n");
    EXPECT_EQ(CursorTranscript(game, "gentree 2\n"), "");
    uint32_t first = 0, second = 0;
    for (CGameNode* p = game.Root; p; p = p->Next) {
        first++;
        for (CGameNode* q = p->Child; q; q = q->Next)
            second++;
    }
    EXPECT_EQ(first, 20u);
    EXPECT_EQ(second, 400u);
    EXPECT_EQ(CGame::CountNodes(game.Root), 420u);
}

TEST(GameCursor, GenTreeStoppedAtItsLimitKeepsTheCursorAtItsLevel)
{
    // Below the root and at the root: the selection stays a move of the
    // cursor's own level, played from the cursor's position.
    for (int fAfterE4 : {0, 1}) {
        CGame game;
        CGameCursor cursor(&game);
        if (fAfterE4) {
            CMove e4{};
            ASSERT_EQ(ParseBasic("e2e4", e4), 0);
            cursor.AddMove(e4);
            cursor.Forward();
        }
        const CPosition before = cursor.pos;
        CGameNode* pLast = cursor.pLast;
        EXPECT_EQ(GenerateTree(cursor, 5, 1000), 1);
        ASSERT_NE(cursor.pSelected, nullptr);
        EXPECT_EQ(cursor.pSelected->Parent, pLast);
        EXPECT_EQ(cursor.pLast, pLast);
        EXPECT_TRUE(cursor.pos.IsEqual(before));
        // A move added now hangs from the same parent.
        CMove mv{};
        ASSERT_EQ(ParseBasic(fAfterE4 ? "e7e5" : "d2d4", mv), 0);
        EXPECT_EQ(cursor.AddMove(mv)->Parent, pLast);
        // Forward plays the selected move in the cursor's position.
        cursor.Forward();
        CPosition after = before;
        after.Play(mv);
        EXPECT_TRUE(cursor.pos.IsEqual(after));
    }
}

TEST(GameCursor, AddTreeMergeAndComments)
{
    CGame a = FromPGN("[Event \"a\"]\n1. e4 e5 2. Nf3 *");
    CGame b = FromPGN("[Event \"b\"]\n1. e4 c5 (1... e5 2. Bc4) 2. Nf3 (2. c3) d6 *");
    CGameCursor cursor(&a);
    cursor.Merge(b);
    // e4 is shared; c5 joins after e5 with its subtree; e5 Bc4 joins below e5.
    std::ostringstream out;
    WritePGN(out, a, PGNNoNumbers);
    EXPECT_NE(out.str().find("e4 e5 (c5 Nf3 (c3) d6) Nf3 (Bc4) *"), std::string::npos) << out.str();
    uint32_t before = CGame::CountNodes(a.Root);
    cursor.Merge(a);   // with itself: nothing new
    cursor.Merge(b);   // again: nothing new
    EXPECT_EQ(CGame::CountNodes(a.Root), before);
    EXPECT_TRUE(cursor.pos.IsEqual(a.Start));

    CGame c;
    CGameCursor other(&c);
    other.AddTree(b);
    other.AddTree(b);
    EXPECT_EQ(CGame::CountNodes(c.Root), 2 * CGame::CountNodes(b.Root));
    EXPECT_EQ(c.Root->Next->Child->Parent, c.Root->Next);

    EXPECT_EQ(CursorTranscript(a, "comment\nsetcomment a good move\ncomment\nsetcomment a}b\ncomment\n"
                                  "setcomment\ncomment\n"),
              "a good move\nError: a comment cannot contain '}'\na good move\n");
}

TEST(GameCursor, TreeViewLayout)
{
    CGame game = FromPGN("[Event \"x\"]\n1. e4 {best} (1. d4 d5) e5 (1... c5 $2) 2. Nf3 (2. f4!?) (2. Nc3) *");
    EXPECT_EQ(CursorTranscript(game, "treeview 1\n"), "______e4\n      d4\n");
    EXPECT_EQ(CursorTranscript(game, "treeview\n"),
              "______e4______e5_____Nf3\n"
              "       |       |    f4!?\n"
              "       |       |     Nc3\n"
              "       |     c5?\n"
              "      d4______d5\n");
    // The comment of e4 shows where nothing follows, or always in statview.
    EXPECT_EQ(CursorTranscript(game, "statview 1\n"),
              "______e4 {best} (5,!=0,?=0,+=0,-=0,~=0,H=0,#=0)\n"
              "      d4 (1,!=0,?=0,+=0,-=0,~=0,H=0,#=0)\n");
    EXPECT_EQ(CursorTranscript(game, "next 1\nnext\nprev\ntreeview 0\n"),
              "______e5_____Nf3\n       |    f4!?\n       |     Nc3\n     c5?\n");
    game.Root->Child->Annotation = AnnBetaCutoff | AnnHash;
    EXPECT_EQ(CursorTranscript(game, "next\ntreeview 1\n"), "____!He5\n     c5?\n");
}

TEST(GameCursor, NagTreeBadBadAndStats)
{
    CGame game = FromPGN("[Event \"x\"]\n1. e4 e5 2. Nf3 Nc6 (2... d6 3. d4) *");
    CGameCursor cursor(&game);
    NAGTree(cursor, 1, 0);   // even plies from here: e4, Nf3
    EXPECT_EQ(game.Root->NAG(), 1u);
    EXPECT_EQ(game.Root->Child->NAG(), 0u);
    EXPECT_EQ(game.Root->Child->Child->NAG(), 1u);
    EXPECT_EQ(game.Root->Child->Child->Child->Next->NAG(), 0u);
    EXPECT_EQ(game.Root->Child->Child->Child->Next->Child->NAG(), 1u);
    NAGTree(cursor, 258, 2);
    EXPECT_EQ(game.Root->Child->NAG(), 2u);

    CGame bad = FromPGN("[Event \"x\"]\n1. e4? e5 2. Nf3 Nc6? (2... d6) 3. Bb5 *");
    CGameCursor c2(&bad);
    MarkBadBad(c2);
    const CGameNode* nc6 = bad.Root->Child->Child->Child;
    EXPECT_FALSE(bad.Root->Annotation & AnnBadBad);
    EXPECT_TRUE(nc6->Annotation & AnnBadBad);            // both sides annotated
    EXPECT_TRUE(nc6->Child->Annotation & AnnBadBad);     // and its leaf
    EXPECT_FALSE(nc6->Next->Annotation & AnnBadBad);     // d6: only White's

    for (CGameNode* p = bad.Root; p; p = p->Child)
        p->Annotation = AnnFutile | AnnWasted;
    CConstGameUI ui(nullptr, CConsoleUI::Modal, &bad);
    EXPECT_EQ(Transcript(ui, "stats\n"),
              "\nNodes: 6\nFutiles: 5\n\nBeta cutoff: 0\nWasted: 5\n\nRe-search: 0\n"
              "Wasted re-search: 0\n\n");
}

TEST(GameConsole, CopyPasteCursorOnCopyAndTreemap)
{
    CGame game = FromPGN("[Event \"x\"]\n1. e4 e5 *");
    CConstGameUI ui(nullptr, CConsoleUI::Modal, &game);
    EXPECT_EQ(Transcript(ui, "cursor\nadd d2d4\nx\ncopy\n"), "Cursor on a copy\n");
    EXPECT_EQ(CGame::CountNodes(game.Root), 2u);   // the copy took the change
    EXPECT_TRUE(SameGames(GameClipboard(), game));

    CGame other;
    CGameUI gui(nullptr, CConsoleUI::Modal, &other);
    EXPECT_EQ(Transcript(gui, "paste\ncursor\ntreemap\nx\nmemory\n"),
              "Error: windows are not available in this build\n6800\n");
    EXPECT_TRUE(SameGames(other, game));
    EXPECT_EQ(Transcript(gui, "str\nsetwhite Tal\nx\nreset\nstr\ndisp\nx\n").substr(0, 10), "Event  : \n");
    EXPECT_EQ(other.Root, nullptr);
    Transcript(gui, "str\nsetwhite Tal\nx\n");
    EXPECT_STREQ(other.Roster.White, "Tal");
    GameClipboard().Reset();
}

TEST(GameConsole, PosSetsTheStartAndClearsTheTree)
{
    CGame game = FromPGN("[Event \"x\"]\n1. e4 e5 *");
    CGameUI ui(nullptr, CConsoleUI::Modal, &game);
    Transcript(ui, "pos\nsetfen 8/8/8/8/8/8/8/K1k5 w - - 0 1\nx\n");
    EXPECT_EQ(game.Root, nullptr);
    EXPECT_EQ(game.Start.Board[0], King);
    std::string pgn = Transcript(ui, "pgn\n");
    EXPECT_NE(pgn.find("[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 1\"]\n\n*\n"), std::string::npos) << pgn;
}

// Trees far deeper than any call stack allows: every walk is iterative.
TEST(GameDeep, LongLinesAndDeepNestingWalkWithoutRecursion)
{
    const int plies = 40000;
    CGame game;
    CGameCursor cursor(&game);
    CMove there = Basic("g1f3"), back = Basic("f3g1"), there2 = Basic("g8f6"), back2 = Basic("f6g8");
    for (int k = 0; k < plies; k++) {
        const CMove& mv = (k % 4 == 0) ? there : (k % 4 == 1) ? there2 : (k % 4 == 2) ? back : back2;
        cursor.AddMove(mv);
        // A variation at every ply nests the whole rest of the game in PGN.
        if (k % 2 == 0) {
            cursor.AddMove(Basic("null"));
            cursor.PreviousVariation();
        }
        cursor.Forward();
    }
    EXPECT_EQ(CGame::CountNodes(game.Root), static_cast<uint32_t>(plies + plies / 2));
    CGame copy(game);
    EXPECT_TRUE(SameGames(copy, game));
    std::ostringstream out;
    WritePGN(out, copy, 0);
    std::istringstream in(out.str());
    CPGNLexer lex(in);
    CGame again;
    ASSERT_EQ(ReadPGN(lex, again), 0);
    EXPECT_TRUE(SameGames(again, game));
    cursor.Back();
    EXPECT_EQ(cursor.pSelected->Child, nullptr);
    CGameCursor top(&copy);
    MarkBadBad(top);
    NAGTree(top, 0, 2);
    EXPECT_EQ(CGame::CountFlag(copy.Root, AnnBadBad), 0u);
    std::ostringstream view;
    TreeView(view, top, 0, 1);   // printing stops at depth 1000
    EXPECT_GT(view.str().size(), 8000u);
}
