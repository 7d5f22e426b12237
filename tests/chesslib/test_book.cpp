/*
 * Exercises the opening book at three levels: single entries holding up to MaxMoves moves with a
 * NAG byte each, the CBook hash table that maps positions to entries and prunes them with
 * Reachable, and the compact sorted CSimpleBook built from a book's good moves. Positions come
 * from playing coordinate moves from the start with After, and Put adds one move to the entry of a
 * position, creating that entry when needed. Moves renders an entry's list with "?" after any move
 * whose NAG is non-zero. Fatal checks are tested as death tests after StdoutToStderr, so the
 * report reaches the stream that EXPECT_EXIT matches.
 */
#include <unistd.h>

#include <initializer_list>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "chesslib/bkentry.h"
#include "chesslib/book.h"
#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/position.h"
#include "chesslib/simpbook.h"

namespace {

CMove Coord(const char* sz)
{
    CMove mv{};
    // ParseBasic returns 0 on success; on failure the test is marked failed but an empty move is
    // still returned.
    EXPECT_EQ(ParseBasic(sz, mv), 0) << sz;
    return mv;
}

CPosition After(std::initializer_list<const char*> line)
{
    CPosition pos;
    pos.Reset();
    for (const char* sz : line)
        pos.Play(Coord(sz));
    // An empty line gives the start position that Reset sets up.
    return pos;
}

// Adds one move to the entry of the position reached by the line.
void Put(CBook& book, std::initializer_list<const char*> line, const char* szMove, uint8_t nag)
{
    CPosition pos = After(line);
    CBookEntry* p = book.Find(pos);
    // Find comes first, so repeated Puts on the same line add to one entry instead of creating
    // duplicates.
    if (!p)
        p = book.Create(pos);
    p->AddMove(Coord(szMove), nag);
}

std::string Moves(const CBookEntry* p)
{
    std::string s;
    // A null entry gives an empty string, so the result of Find can be passed straight in even
    // when no entry exists.
    for (int i = 0; p && i < p->Moves; i++)
        s += MoveToText(p->tmv[i], StyleCoordinates) + (p->tNAG[i] ? "?" : "") + " ";
    return s;
}

// The fatal report goes to standard output; death tests match standard error.
void StdoutToStderr()
{
    std::cout.flush();
    // Flushing first sends text already buffered in cout to the old standard output before
    // descriptor 1 is made to point at standard error.
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

TEST(BookEntry, AddWithAndWithoutChange)
{
    CBookEntry e;
    EXPECT_EQ(e.MoveNumber, 30000);
    // With MarkChange set, a known move takes the new NAG; with Marks 0, a known move is left
    // alone and an unknown one is appended with NAG 2.
    e.Marks = CBookEntry::MarkChange;
    e.AddMove(Coord("e2e4"), 0);
    e.AddMove(Coord("d2d4"), 5);
    e.AddMove(Coord("e2e4"), 2);        // a known move takes the new byte
    EXPECT_EQ(e.Moves, 2);
    EXPECT_EQ(e.tNAG[0], 2);
    e.Marks = 0;
    e.AddMove(Coord("e2e4"), 0);        // known: left alone
    e.AddMove(Coord("c2c4"), 0);        // unknown: appended as "?"
    EXPECT_EQ(e.tNAG[0], 2);
    EXPECT_EQ(e.tNAG[2], 2);
    // All three moves now have a non-zero NAG (2, 5 and 2), so none counts as good.
    EXPECT_EQ(e.CountGoodMoves(), 0);
    CMove flagged = Coord("d2d4");
    flagged.Flags = 0x25;               // notation flags are no part of identity
    EXPECT_EQ(e.FindMove(flagged), 1);
    // Removing index 0 shifts the later moves down, so d2d4 and c2c4 become indices 0 and 1.
    e.RemoveMove(0);
    EXPECT_EQ(Moves(&e), "d2d4? c2c4? ");
    e.RemoveMove(7);                    // out of range: nothing
    EXPECT_EQ(e.Moves, 2);
}

TEST(BookEntryDeathTest, TwentyFirstMoveIsFatal)
{
    CBookEntry e;
    e.Marks = CBookEntry::MarkChange;
    for (int i = 0; i < CBookEntry::MaxMoves; i++)
        e.AddMove(CMove{static_cast<uint8_t>(i), static_cast<uint8_t>(i + 40), 0, 0}, 0);
    EXPECT_EQ(e.Moves, 20);
    // The regex accepts any line number in the report; the exit code must be 1.
    EXPECT_EXIT((StdoutToStderr(), e.AddMove(CMove{63, 0, 0, 0}, 0)), testing::ExitedWithCode(1),
                "Fatal error: Moves == MaxMoves\nFile: chesslib/bkentry\nLine: [0-9]+\n");
}

TEST(Book, FindCreateCountAndMemory)
{
    CBook book;
    EXPECT_EQ(book.Bits, 10);
    EXPECT_EQ(book.MemoryUsed(), 16 * 1024 + 12);
    Put(book, {}, "e2e4", 0);
    Put(book, {"e2e4"}, "e7e5", 0);
    Put(book, {"e2e4"}, "c7c5", 2);
    EXPECT_EQ(book.GetEntries(), 2);
    // Only e2e4 and e7e5 have NAG 0; c7c5 with NAG 2 does not count.
    EXPECT_EQ(book.CountGoodMoves(), 2);
    EXPECT_EQ(book.MemoryUsed(), 16 * 1024 + 2 * 132 + 12);
    EXPECT_EQ(book.Find(After({"d2d4"})), nullptr);
    CBookEntry* p = book.Find(After({"e2e4"}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Moves(p), "e7e5 c7c5? ");
    // Reset empties the entries but keeps the bucket array, so memory falls back to the empty
    // figure.
    book.Reset();
    EXPECT_EQ(book.GetEntries(), 0);
    EXPECT_EQ(book.Find(After({"e2e4"})), nullptr);
    EXPECT_EQ(book.MemoryUsed(), 16 * 1024 + 12);
}

TEST(Book, LargeBookStaysFindable)
{
    // Many more entries than buckets: every one must still be found.
    CBook book;
    CPosition pos;
    pos.Clear();
    int n = 0;
    // 64 times 63 king placements give 4032 entries for 1024 buckets, so several entries must
    // share a bucket.
    for (int sqW = 0; sqW < 64; sqW++)
        for (int sqB = 0; sqB < 64; sqB++) {
            if (sqW == sqB)
                continue;
            pos.Clear();
            pos.Board[sqW] = King;
            pos.Board[sqB] = King | BlackBit;
            // MoveNumber works as a tag, so the lookups below prove that each position finds its
            // own entry and not another in the same bucket.
            book.Create(pos)->MoveNumber = sqW * 64 + sqB;
            n++;
        }
    EXPECT_EQ(book.GetEntries(), n);
    for (int sqW = 0; sqW < 64; sqW++)
        for (int sqB = 0; sqB < 64; sqB++) {
            if (sqW == sqB)
                continue;
            pos.Clear();
            pos.Board[sqW] = King;
            pos.Board[sqB] = King | BlackBit;
            CBookEntry* p = book.Find(pos);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->MoveNumber, sqW * 64 + sqB);
        }
    EXPECT_EQ(book.MemoryUsed(), 16L * (1L << book.Bits) + 132L * n + 12);
}

TEST(Book, ReachableKeepsWhatOneSideReachesWithGoodMoves)
{
    CBook book;
    Put(book, {}, "e2e4", 0);
    Put(book, {}, "d2d4", 2);                      // bad for White: Black may still meet it
    Put(book, {}, "c2c4", 2);                      // bad, and nothing follows: removed
    Put(book, {}, "g1f3", 0);                      // good leaf: kept
    Put(book, {"e2e4"}, "e7e5", 0);
    Put(book, {"d2d4"}, "d7d5", 0);
    Put(book, {"d2d4"}, "f7f5", 4);                // both sides bad after this
    Put(book, {"d2d4", "f7f5"}, "g2g4", 0);
    Put(book, {"h2h3"}, "h7h6", 0);                // no book move leads here
    book.Reachable();
    // c2c4 (NAG 2, no entry after it) is removed, while d2d4 keeps its "?" because an entry
    // follows it; the good leaf g1f3 stays.
    EXPECT_EQ(Moves(book.Find(After({}))), "e2e4 d2d4? g1f3 ");
    // f7f5 with NAG 4 is removed from the entry after d2d4, and d7d5 stays.
    EXPECT_EQ(Moves(book.Find(After({"d2d4"}))), "d7d5 ");
    // The pruned entries stay, with their own moves.
    EXPECT_EQ(Moves(book.Find(After({"d2d4", "f7f5"}))), "g2g4 ");
    EXPECT_EQ(Moves(book.Find(After({"h2h3"}))), "h7h6 ");
    // The test expects bits 2 and 4 of Marks set after e2e4, only bit 4 after d2d4, and neither
    // after d2d4 f7f5.
    EXPECT_EQ(book.Find(After({"e2e4"}))->Marks & 6, 6u);
    EXPECT_EQ(book.Find(After({"d2d4"}))->Marks & 6, 4u);
    EXPECT_EQ(book.Find(After({"d2d4", "f7f5"}))->Marks & 6, 0u);
}

TEST(Book, AddTreeLeavesOutWhatAFullEntryCannotTake)
{
    // Every legal first move fills the start's entry.
    CGame all;
    CGameCursor cursor(&all);
    for (const char* sz : {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                           "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"})
        cursor.AddMove(Coord(sz));
    cursor.ToRoot();
    CBook book;
    EXPECT_EQ(book.AddTree(cursor, 1), 0);
    EXPECT_EQ(book.Find(After({}))->Moves, 20);

    // A 21st first move (the book does not test legality) with a reply is
    // left out; the known move and its reply go in.
    CGame more;
    CGameCursor c2(&more);
    c2.AddMove(Coord("e2e4"));
    c2.Forward();
    c2.AddMove(Coord("e7e5"));
    c2.ToRoot();
    c2.AddMove(Coord("f2f5"));
    c2.Forward();
    c2.AddMove(Coord("e7e6"));
    c2.ToRoot();
    EXPECT_EQ(book.AddTree(c2, 1), 1);
    EXPECT_EQ(book.Find(After({}))->Moves, 20);
    EXPECT_EQ(Moves(book.Find(After({"e2e4"}))), "e7e5 ");
    // Because f2f5 is left out, no entry is created for the position after it, even though the
    // tree holds a reply.
    EXPECT_EQ(book.Find(After({"f2f5"})), nullptr);
}

TEST(Book, ReachableFollowsTranspositionsOnce)
{
    CBook book;
    Put(book, {}, "g1f3", 0);
    Put(book, {"g1f3"}, "g8f6", 0);
    Put(book, {"g1f3", "g8f6"}, "f3g1", 0);
    Put(book, {"g1f3", "g8f6", "f3g1"}, "f6g8", 0);   // back to the start: a cycle
    book.Reachable();
    // The four moves lead back to the start; Reachable still ends and keeps all four as good.
    EXPECT_EQ(book.CountGoodMoves(), 4);
}

TEST(SimpleBook, OneGameGivesOneRecordPerGoodMove)
{
    CBook book;
    Put(book, {}, "e2e4", 0);
    Put(book, {"e2e4"}, "e7e5", 0);
    CSimpleBook sb;
    sb.Build(book);
    EXPECT_EQ(sb.lSize, 2);
    EXPECT_EQ(sb.lIndex, 2);
    // Two good moves give two records, and lIndex ends equal to lSize; Bytes counts 8 per record.
    EXPECT_EQ(sb.Bytes(), 16);
    CBookEntry found;
    sb.Lookup(After({}), found);
    EXPECT_EQ(Moves(&found), "e2e4 ");
    sb.Lookup(After({"e2e4"}), found);
    EXPECT_EQ(Moves(&found), "e7e5 ");
    sb.Lookup(After({"d2d4"}), found);
    // Lookup fills the entry it is given, and for an unknown position the result has zero moves.
    EXPECT_EQ(found.Moves, 0);
}

TEST(SimpleBook, RecordsAreSortedAndBadMovesLeftOut)
{
    CBook book;
    const char* tszFirst[] = {"e2e4", "d2d4", "c2c4", "g1f3", "b2b3", "f2f4"};
    for (const char* sz : tszFirst)
        Put(book, {}, sz, 0);
    Put(book, {}, "a2a4", 2);
    for (const char* sz : tszFirst)
        Put(book, {sz}, "g8f6", 0);
    CSimpleBook sb;
    sb.Build(book);
    // Six good first moves plus one g8f6 reply after each make 12 records; a2a4 with NAG 2 is left
    // out.
    ASSERT_EQ(sb.lSize, 12);
    for (int i = 1; i < sb.lSize; i++) {
        const auto& a = sb.tRecords[i - 1];
        const auto& b = sb.tRecords[i];
        // Records must rise strictly by ul1 and then by ul2.
        EXPECT_TRUE(a.ul1 < b.ul1 || (a.ul1 == b.ul1 && a.ul2 < b.ul2)) << i;
    }
    CBookEntry found;
    sb.Lookup(After({}), found);
    EXPECT_EQ(found.Moves, 6);
    for (int i = 0; i < found.Moves; i++)
        EXPECT_EQ(found.tNAG[i], 0);
    sb.Lookup(After({"a2a4"}), found);
    EXPECT_EQ(found.Moves, 0);
    // Rebuilding replaces the contents.
    book.Reset();
    sb.Build(book);
    // Building from the emptied book leaves zero records, so the earlier contents are gone.
    EXPECT_EQ(sb.lSize, 0);
    sb.Lookup(After({}), found);
    EXPECT_EQ(found.Moves, 0);
}

TEST(SimpleBookDeathTest, UnreachableGoodMoveIsFatal)
{
    CBook book;
    Put(book, {}, "e2e4", 0);
    Put(book, {"h2h3"}, "h7h6", 0);
    book.Reachable();                 // does not remove an entry's own moves
    CSimpleBook sb;
    // The good move h7h6 stays in an entry that no book move reaches, and Build stops with the
    // lIndex != lSize report and exit code 1.
    EXPECT_EXIT((StdoutToStderr(), sb.Build(book)), testing::ExitedWithCode(1),
                "Fatal error: lIndex != lSize\nFile: chesslib/simpbook\nLine: [0-9]+\n");
}
