#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "chesslib/book.h"
#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/simpbook.h"

// A game of 5,895 moves: every walk over the book and its tree must be as
// deep as the game without running out of stack.
TEST(BookFiles, LongestGameBuildsUnfoldsAndCompresses)
{
    const std::string path = std::string(QUARN_DATA_DIR) + "/pgn/fide_longest_possible_game.pgn";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        GTEST_SKIP() << "public data not found: " << path;
    CPGNLexer lex(in);
    CGame game;
    ASSERT_EQ(ReadPGN(lex, game), 0);
    CGameCursor cursor(&game);
    cursor.ToRoot();
    CBook book;
    book.AddTree(cursor, 1);
    const long entries = book.GetEntries();
    const long good = book.CountGoodMoves();
    EXPECT_GT(entries, 5000);
    EXPECT_LE(good, 2 * 5895);

    CGame tree;
    EXPECT_EQ(book.CreateTree(tree, 0), 0);
    EXPECT_EQ(static_cast<long>(CGame::CountNodes(tree.Root)), good);   // one node per book move
    EXPECT_EQ(book.CreateTree(tree, 1), 0);
    EXPECT_GE(static_cast<long>(CGame::CountNodes(tree.Root)), good);

    book.Reachable();
    EXPECT_EQ(book.CountGoodMoves(), good);
    CSimpleBook simple;
    simple.Build(book);
    EXPECT_EQ(simple.lSize, good);
    CBookEntry found;
    simple.Lookup(game.Start, found);
    ASSERT_EQ(found.Moves, 1);
    EXPECT_EQ(MoveToText(found.tmv[0], StyleCoordinates), "g1f3");
}
