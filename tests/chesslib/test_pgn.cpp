// PGN lexer, reader and writer, the error report, FBK trees and the "STR"
// and "Game" consoles' reading.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chesslib/game.h"
#include "chesslib/gameui.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/strui.h"

namespace {

// The seven tags ending in a blank line, used as a prefix; its Result tag is 1-0 whatever the
// movetext ends with.
const char kTags[] =
    "[Event \"E\"]\n[Site \"S\"]\n[Date \"1999.01.02\"]\n[Round \"1\"]\n"
    "[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n";

// 0 or 1, and the game.
int Read(const std::string& text, CGame& game, std::string* pReport = nullptr)
{
    // ReadPGN's 0 or 1 is returned unchanged; the error report is taken from the lexer after the
    // read, so it describes where the read stopped.
    std::istringstream in(text);
    CPGNLexer lex(in);
    int result = ReadPGN(lex, game);
    if (pReport) {
        std::ostringstream out;
        lex.PrintError(out);
        *pReport = out.str();
    }
    return result;
}

std::string Write(const CGame& game, int flags = 0)
{
    std::ostringstream out;
    WritePGN(out, game, flags);
    return out.str();
}

// The movetext line(s) of the written game, after the empty line.
std::string Movetext(const CGame& game, int flags = 0)
{
    // Relies on the writer putting a blank line between the tags and the movetext.
    std::string s = Write(game, flags);
    return s.substr(s.find("\n\n") + 2);
}

void ExpectRoundTrip(const CGame& game)
{
    // Write, read back and compare whole trees with SameGames; an ASSERT here ends only this
    // helper, not the calling test.
    CGame again;
    std::string text = Write(game);
    ASSERT_EQ(Read(text, again), 0) << text.substr(0, 2000);
    EXPECT_TRUE(SameGames(game, again)) << text.substr(0, 2000);
}

std::string Basic(const CGameNode* p)
{
    // A missing node prints "-", so a concatenation of several nodes shows a short tree instead of
    // dereferencing null.
    return p ? MoveToText(p->Move, StyleBasic) : "-";
}

}  // namespace

TEST(PGNLexer, Tokens)
{
    // The lines cover a '%' escape at the start of a line, escaped quotes and backslashes in
    // strings, a CRLF inside a comment, a ';' comment running to the end of the line, and bytes
    // outside the PGN alphabet after Nf3.
    std::istringstream in(
        "%escaped first line [\n"
        "[Event \"a\\\"b\\\\\"] ( ) < > . $12 ! !! !? ? ?? ?! * 1-0 0-1 1/2-1/2 "
        "O-O 0-0 0-0-0+ e8=Q# 42 {x\r\ny\nz} ;rest ( of line\n%esc (\nNf3 \xC3\xA9 @");
    CPGNLexer lex(in);
    // The table shows "$12" giving a NAG token with value -1 followed by the integer 12; the
    // suffixes "!" to "?!" becoming NAGs 1 to 6; the four results becoming values 3, 2, 0 and 1;
    // zeros in castling being read as the letter O; and line breaks in a comment becoming single
    // blanks.
    struct { int token; long value; const char* text; } expected[] = {
        {TOK_TagOpen, 0, ""}, {TOK_Symbol, 0, "Event"}, {TOK_String, 0, "a\"b\\"},
        {TOK_TagClose, 0, ""}, {TOK_RAVOpen, 0, ""}, {TOK_RAVClose, 0, ""},
        {TOK_ReservedOpen, 0, ""}, {TOK_ReservedClose, 0, ""}, {TOK_Period, 0, ""},
        {TOK_NAG, -1, ""}, {TOK_Integer, 12, ""}, {TOK_NAG, 1, ""}, {TOK_NAG, 3, ""},
        {TOK_NAG, 5, ""}, {TOK_NAG, 2, ""}, {TOK_NAG, 4, ""}, {TOK_NAG, 6, ""},
        {TOK_GameTermination, 3, ""}, {TOK_GameTermination, 2, ""},
        {TOK_GameTermination, 0, ""}, {TOK_GameTermination, 1, ""},
        {TOK_Symbol, 0, "O-O"}, {TOK_Symbol, 0, "O-O"}, {TOK_Symbol, 0, "O-O-O+"},
        {TOK_Symbol, 0, "e8=Q#"}, {TOK_Integer, 42, ""}, {TOK_Comment, 0, "x y z"},
        {TOK_Symbol, 0, "Nf3"}, {TOK_EOF, 0, ""}, {TOK_EOF, 0, ""}};
    // ASSERT on the token, since once the stream is out of step every later row would fail too;
    // EOF must repeat on a second call.
    for (auto& e : expected) {
        ASSERT_EQ(lex.NextToken(), e.token) << e.text;
        EXPECT_EQ(lex.Value, e.value) << e.text;
        EXPECT_EQ(lex.Text, e.text);
    }
}

TEST(PGNRead, TagsFENAndVariations)
{
    CGame game;
    // The variation "(1... c5 2. Nf3)" is an alternative to e5, so c5 becomes e5's Next, with Nf3
    // as its own Child.
    ASSERT_EQ(Read(std::string(kTags) + "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 1-0", game), 0);
    const CSevenTagRoster& str = game.Roster;
    EXPECT_STREQ(str.Event, "E");
    EXPECT_STREQ(str.Site, "S");
    EXPECT_EQ(str.Year, 1999);
    EXPECT_EQ(str.Month, 1);
    EXPECT_EQ(str.Day, 2);
    EXPECT_STREQ(str.Round, "1");
    EXPECT_STREQ(str.White, "W");
    EXPECT_STREQ(str.Black, "B");
    EXPECT_EQ(str.Result, ResultWhiteWins);
    // In the tree, Root is the first move, Child the next ply and Next an alternative at the same
    // ply.
    EXPECT_EQ(Basic(game.Root) + Basic(game.Root->Child) + Basic(game.Root->Child->Child), "e2e4e7e5g1f3");
    const CGameNode* c5 = game.Root->Child->Next;
    EXPECT_EQ(Basic(c5) + Basic(c5->Child), "c7c5g1f3");
    // A variation's Parent is the move before it, here e4, not the move it replaces.
    EXPECT_EQ(c5->Parent, game.Root);

    // The seven tags, then SetUp and FEN; and FEN wherever it stands, as
    // files put their tags in any order.
    const char szFEN[] = "[FEN \"8/8/8/8/8/8/4k3/K7 b - - 3 40\"]\n";
    // The same game twice: FEN after SetUp following the seven tags, and FEN before SetUp among
    // only some of the tags.
    for (std::string text : {std::string(kTags) + "[SetUp \"1\"]\n" + szFEN + "40... Kd2 *",
                             std::string("[Event \"E\"]\n[Site \"S\"]\n") + szFEN + "[SetUp \"1\"]\n40... Kd2 *"}) {
        ASSERT_EQ(Read(text, game), 0) << text;
        // Board[0] is a1, where the FEN puts the white king; the game starts at move 40 with black
        // to move, so "40... Kd2" is e2d2.
        EXPECT_EQ(game.Start.Board[0], King);
        EXPECT_EQ(game.Start.MoveNumber, 40);
        EXPECT_EQ(Basic(game.Root), "e2d2");
        ExpectRoundTrip(game);
    }
    // Tagless movetext, odd tags and the Result tag's text.
    ASSERT_EQ(Read("1.e4 e6 2.d4 d5\n", game), 0);
    EXPECT_EQ(CGame::CountNodes(game.Root), 4u);
    EXPECT_EQ(game.Roster.Result, ResultUnknown);
    ASSERT_EQ(Read("[Event]\n[Result \"1-0 ff\"]\n[Date \"19??.??.??\"][Foo \"x\"]\n1. g1f3 e7e5 0-1", game), 0);
    EXPECT_STREQ(game.Roster.Event, "");
    EXPECT_EQ(game.Roster.Result, ResultUnknown);
    EXPECT_EQ(game.Roster.Year, 19);
    EXPECT_EQ(game.Roster.Month, 0);
    EXPECT_EQ(Basic(game.Root->Child), "e7e5");
}

TEST(PGNRead, TextBetweenGamesIsNoGame)
{
    // Numbers in prose before, between and after games start no game; a
    // tagless movetext still does.
    std::istringstream in("Round 3 of the club championship, 12 players.\n\n" + std::string(kTags) +
                          "1. e4 e5 1-0\n\nRound 4. The second game:\n" + kTags +
                          "1. d4 1-0\n\n2 boards left\n1. c4 *\n\n7 . The end\n");
    CPGNLexer lex(in);
    CGame game;
    std::string moves;
    // ReadPGNGame returns 2 once the input is used up; 0 is a game read, and the prose lines in
    // between must yield no extra games.
    for (int result; (result = ReadPGNGame(lex, &game, nullptr)) != 2;) {
        EXPECT_EQ(result, 0);
        moves += Basic(game.Root) + " ";
    }
    EXPECT_EQ(moves, "e2e4 d2d4 c2c4 ");
}

TEST(PGNRead, NAGsCommentsAndVariationOrder)
{
    CGame game;
    // The first text is refused because white cannot castle at move 2; the same text with Nf3
    // reads, which isolates the castling move as the cause.
    ASSERT_EQ(Read(std::string(kTags) + "{dropped} 1. e4 $1 {one} {two} e5 !? (1... c5) (1... e6 {x}) (1... d5) 2. 0-0 *", game), 1);
    ASSERT_EQ(Read(std::string(kTags) + "{dropped} 1. e4 $1 {one} {two} e5 !? (1... c5) (1... e6 {x}) (1... d5) 2. Nf3 *", game), 0);
    // The leading comment has no move to attach to and is dropped; "$1" is NAG 1, the two comments
    // join with one blank, and "!?" becomes NAG 5.
    EXPECT_EQ(game.Root->NAG(), 1u);
    EXPECT_STREQ(game.Root->Comment, "one two");
    EXPECT_EQ(game.Root->Child->NAG(), 5u);
    // Variations keep the order of the text; the writer nests the later ones.
    const CGameNode* p = game.Root->Child;
    // The sibling chain after e5 keeps the order of the text: c5, then e6, then d5.
    EXPECT_EQ(Basic(p) + Basic(p->Next) + Basic(p->Next->Next) + Basic(p->Next->Next->Next),
              "e7e5c7c5e7e6d7d5");
    // The writer shows NAG 1 as "!", gives the black move after a comment its "1..." number, and
    // nests each later variation inside the one before.
    EXPECT_EQ(Movetext(game),
              "1. e4! {one two} 1... e5!? (1... c5 (1... e6 {x} (1... d5))) 2. Nf3 1-0\n");
    ExpectRoundTrip(game);
    // A comment opening a variation joins the comment of the move before it.
    ASSERT_EQ(Read("1. e4 {a} e5 ({b} 1... c5) *", game), 0);
    // A comment opening a variation is appended, after a blank, to the comment of the move before
    // that variation.
    EXPECT_STREQ(game.Root->Comment, "a b");
    // An empty comment stays, with the move number that follows a comment.
    ASSERT_EQ(Read("1. e4 {} e5 {} {x} 2. Nf3 *", game), 0);
    // An empty comment is kept as an empty string and written as "{}", while "{} {x}" on e5 yields
    // just "x" with no leading blank.
    EXPECT_STREQ(game.Root->Comment, "");
    EXPECT_STREQ(game.Root->Child->Comment, "x");
    EXPECT_EQ(Movetext(game), "1. e4 {} 1... e5 {x} 2. Nf3 *\n");
    ExpectRoundTrip(game);
    // Castling with zeros is a move, not a result.
    ASSERT_EQ(Read("1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0 5. d3 *", game), 0);
    // All nine moves are read, including both "0-0" castles, rather than ending the game at "0-0".
    EXPECT_EQ(CGame::CountNodes(game.Root), 9u);
}

TEST(PGNWrite, FlagsNumbersDateAndWrap)
{
    CGame game;
    ASSERT_EQ(Read("1. e4 $1 {c} e5 (1... c5 2. Nf3 $146) 2. Nf3 Nc6 *", game), 0);
    game.Roster.Year = game.Roster.Month = game.Roster.Day = 0;
    std::string text = Write(game);
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2),
              "[Event \"\"]\n[Site \"\"]\n[Date \"????.??.??\"]\n[Round \"\"]\n[White \"\"]\n"
              "[Black \"\"]\n[Result \"*\"]\n\n");
    // A numeric NAG is written straight after its move with no blank, while NAG 1 is written as
    // "!".
    EXPECT_EQ(Movetext(game), "1. e4! {c} 1... e5 (1... c5 2. Nf3$146) 2. Nf3 Nc6 *\n");
    EXPECT_EQ(Movetext(game, 15), "e4 e5 Nf3 Nc6 *\n");
    // PGNNoNumbers drops move numbers inside variations as well.
    EXPECT_EQ(Movetext(game, PGNNoNumbers), "e4! {c} e5 (c5 Nf3$146) Nf3 Nc6 *\n");
    EXPECT_EQ(Movetext(game, PGNNoComments | PGNNoNAGs), "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 Nc6 *\n");
    // Quotes and backslashes in tag values are escaped and read back.
    game.Roster.SetWhite("a \"b\" \\c");
    // The escaped form has a backslash before each quote and each backslash; the round trip below
    // proves it reads back.
    EXPECT_NE(Write(game).find("[White \"a \\\"b\\\" \\\\c\"]"), std::string::npos);
    ExpectRoundTrip(game);
    CGame empty;
    // A game with no moves writes only the termination.
    EXPECT_EQ(Movetext(empty), "*\n");

    // Lines break at the last blank within the width.
    std::string moves;
    // Sixty knight moves going back and forth make a movetext long enough to need several lines.
    for (int k = 0; k < 15; k++)
        moves += "Nc3 Nc6 Nb1 Nb8 ";
    ASSERT_EQ(Read("1. Nf3 Nf6 2. Ng1 Ng8 " + moves + "*", game), 0);
    std::istringstream lines(Movetext(game));
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        // Each line stays within 79 characters and no line ends in a blank, because breaks fall at
        // blanks.
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_NE(line.back(), ' ');
        n++;
    }
    EXPECT_GT(n, 2);
    ExpectRoundTrip(game);

    std::ostringstream wide;
    // A width of 500 holds the whole movetext, so the only newline is the one EndLine adds at the
    // end.
    CWrapWriter w(wide, 500);
    WriteMovetext(w, game, 0, 0);
    w.EndLine();
    EXPECT_EQ(wide.str().find('\n'), wide.str().size() - 1);
}

TEST(PGNWrite, LongCommentsStayWhole)
{
    CGame game;
    std::string comment(100000, 'x');
    // A blank every 97 characters from position 50 gives the writer many places to break the
    // comment.
    for (size_t k = 50; k < comment.size(); k += 97)
        comment[k] = ' ';
    comment[500] = comment[501] = comment[502] = ' ';   // runs of blanks survive wrapping
    ASSERT_EQ(Read("1. e4 {" + comment + "} e5 {" + std::string(5000, 'y') + "} *", game), 0);
    // The comment reads back exactly, including the run of three blanks, and wrapping must not
    // change it.
    EXPECT_EQ(std::string(game.Root->Comment), comment);
    EXPECT_EQ(std::string(game.Root->Child->Comment), std::string(5000, 'y'));
    ExpectRoundTrip(game);
    // One word of 100,000 characters: a line of its own, written at once.
    ASSERT_EQ(Read("1. e4 {" + std::string(100000, 'z') + "} e5 {a b} *", game), 0);
    std::string text = Movetext(game);
    EXPECT_EQ(text, "1. e4\n{" + std::string(100000, 'z') + "}\n1... e5 {a b} *\n");
    ExpectRoundTrip(game);
}

TEST(PGNRead, BadInputIsRefusedAndTheNextGameReads)
{
    // fNext: the same text followed by a good game, which must then read.
    struct { const char* text; const char* why; int fNext; } cases[] = {
        {"1. e4 Ke3 *", "move not understood", 1},
        {"1. e4 $ e5 *", "$ without a number", 1},
        {"[Event \"x\"] $1 1. e4 *", "NAG before any move", 1},
        {"1. e4 $2000000 *", "NAG out of range", 1},
        {"1. e4 e5 2. O-O *", "castling not possible", 1},
        {"1. e4 (1. d4 *", "result inside a variation", 0},
        {"1. e4 ((((((((1. d4", "unterminated variation", 0},
        {"1. e4 (1. d4 ", "unterminated variation", 0},
        {"1. e4 (1. d4 ", "unterminated variation", 1},
        {"1. e4 {never closed", "input ends inside a string or comment", 0},
        {"[Event \"never closed", "input ends inside a tag", 0},
        {"[Event \"x\"] [Site", "input ends inside a tag", 0},
        {"[FEN \"not a fen\"] [Site \"s\"] 1. e4 *", "FEN not understood", 1},
        {"", "no game", 0},
        {"  {only a comment} ) ", "no game", 0},
    };
    for (auto& c : cases) {
        // When fNext is set, a good game follows the damaged one, and its tag must end the damaged
        // game so that the next ReadPGN gets it.
        std::istringstream in(std::string(c.text) + (c.fNext ? "\n[Event \"next\"]\n1. d4 *\n" : ""));
        CPGNLexer lex(in);
        CGame game;
        // The first read is refused with the reason given; after the good game, or straight away
        // when there is none, a further read must also return 1.
        EXPECT_EQ(ReadPGN(lex, game), 1) << c.text;
        EXPECT_STREQ(lex.pszReason, c.why) << c.text;
        if (c.fNext) {
            ASSERT_EQ(ReadPGN(lex, game), 0) << c.text;
            EXPECT_STREQ(game.Roster.Event, "next");
        }
        EXPECT_EQ(ReadPGN(lex, game), 1) << c.text;
    }
    // Stray ")" and words between games do no harm.
    std::istringstream in("1. e4 ) e5 1-0 ff ) [Event \"2\"] 1. d4 *");
    CPGNLexer lex(in);
    CGame game;
    EXPECT_EQ(ReadPGN(lex, game), 0);
    EXPECT_EQ(CGame::CountNodes(game.Root), 2u);
    EXPECT_EQ(ReadPGN(lex, game), 0);
    EXPECT_STREQ(game.Roster.Event, "2");
    EXPECT_EQ(ReadPGN(lex, game), 1);
}

TEST(PGNRead, ErrorReportShowsTheLastCharacters)
{
    CGame game;
    std::string report;
    // The refused game keeps what was read before the bad move, one node here.
    ASSERT_EQ(Read("[Event \"x\"]\n1. e4 Ke3 e5 *", game, &report), 1);
    // The report is the input up to and including the bad token, then that token's kind, value and
    // text.
    EXPECT_EQ(report, "[Event \"x\"]\n1. e4 Ke3\nToken : TOK_Symbol\nValue : 0\nString : Ke3\n");
    EXPECT_EQ(CGame::CountNodes(game.Root), 1u);   // what was read stays
    std::string text = std::string(60, ' ') + "1. e4 $ e5 *";
    ASSERT_EQ(Read(text, game, &report), 1);
    // Of 60 leading blanks the report keeps only 30, so it shows a tail of the text, not all of
    // it. The token named is e5, the one after the bare "$".
    EXPECT_EQ(report, std::string(30, ' ') + "1. e4 $ e5\nToken : TOK_Symbol\nValue : 0\nString : e5\n");
}

// Nesting far beyond any sane file reads, writes and reads again.
TEST(PGNRead, ThousandsOfNestedVariations)
{
    std::string text = "1. e4";
    const int depth = 20000;
    // Each "(1. d4" is a variation of the d4 before it, so 20,000 d4 nodes plus e4 and e5 give
    // depth + 2 nodes.
    for (int k = 0; k < depth; k++)
        text += " (1. d4";
    for (int k = 0; k < depth; k++)
        text += ")";
    text += " e5 *";
    CGame game;
    ASSERT_EQ(Read(text, game), 0);
    EXPECT_EQ(CGame::CountNodes(game.Root), static_cast<uint32_t>(depth + 2));
    ExpectRoundTrip(game);

    // Each level varies the first move of the one around it and goes on
    // after the inner variation closes.
    text = "1. e4 e5";
    for (int k = 0; k < depth; k++)
        text += k % 2 ? " (1... c6" : " (1... c5";
    for (int k = 0; k < depth; k++)
        text += " 2. Nf3)";
    ASSERT_EQ(Read(text + " *", game), 0);
    ExpectRoundTrip(game);
    // Unclosed parentheses to that depth are refused rather than read as a game.
    ASSERT_EQ(Read(std::string(kTags) + "1. e4 " + std::string(depth, '(') + " *", game), 1);

    // As many variations side by side on one move.
    text = "1. e4 e5";
    for (int k = 0; k < depth * 5; k++)
        text += k % 2 ? " (1... c5)" : " (1... c6 2. d4)";
    ASSERT_EQ(Read(text + " 2. Nf3 *", game), 0);
    EXPECT_EQ(CGame::CountNodes(game.Root), static_cast<uint32_t>(3 + depth * 5 + depth * 5 / 2));
    const CGameNode* p = game.Root->Child;
    // The chain starts e5, c6, c5, c6, the order of the text.
    EXPECT_EQ(Basic(p) + Basic(p->Next) + Basic(p->Next->Next) + Basic(p->Next->Next->Next),
              "e7e5c7c6c7c5c7c6");
    ExpectRoundTrip(game);
}

namespace {

// Each record is two bytes: the from square with bit 64 marking the last sibling and bit 128 no
// children, and the to square with a two-bit code shifted into the top bits; squares up to 63 fit
// in the low six bits.
std::string Record(int from, int to, int fLast, int fNoChildren, int nagCode)
{
    std::string s;
    s.push_back(static_cast<char>(from | (fLast ? 64 : 0) | (fNoChildren ? 128 : 0)));
    s.push_back(static_cast<char>(to | (nagCode << 6)));
    return s;
}

}  // namespace

TEST(FBK, TreesNAGsAndSpecialMoves)
{
    // e4 (e5!?) ; d4 (Nf6?!) -- two first-level moves with one reply each.
    std::string data = Record(12, 28, 0, 0, 0) + Record(52, 36, 1, 1, 1) +
                       Record(11, 27, 1, 0, 0) + Record(62, 45, 1, 1, 3);
    std::istringstream in(data);
    CGame game;
    ASSERT_EQ(ReadFBK(in, game), 0);
    EXPECT_EQ(Basic(game.Root) + Basic(game.Root->Child) + Basic(game.Root->Next) +
                  Basic(game.Root->Next->Child),
              "e2e4e7e5d2d4g8f6");
    EXPECT_EQ(game.Root->Child->NAG(), 5u);
    EXPECT_EQ(game.Root->Next->Child->NAG(), 6u);
    EXPECT_EQ(game.Root->Child->Next, nullptr);

    // Castling, en passant and promotion come from the board.
    auto line = [](std::initializer_list<std::pair<int, int>> moves) {
        std::string s;
        size_t k = 0;
        for (auto [from, to] : moves)
            s += Record(from, to, 1, ++k == moves.size(), 2);
        return s;
    };
    // The final record moves the king from e1 to g1 with no castling mark; the reader must
    // recognise castling from the board.
    std::istringstream castle(line({{12, 28}, {52, 36}, {6, 21}, {57, 42}, {5, 26}, {61, 34}, {4, 6}}));
    ASSERT_EQ(ReadFBK(castle, game), 0);
    const CGameNode* p = game.Root;
    while (p->Child) p = p->Child;
    EXPECT_EQ(p->Move.Special, SpecialKingSide);
    EXPECT_EQ(p->NAG(), 2u);
    // The fifth record, e5 to d6, captures en passant after d7-d5; the last, c7 to b8, promotes,
    // and since a record names no piece the reader promotes to a queen.
    std::istringstream ep(line({{12, 28}, {48, 40}, {28, 36}, {51, 35}, {36, 43}, {40, 32}, {43, 50},
                                {32, 24}, {50, 57}}));
    ASSERT_EQ(ReadFBK(ep, game), 0);
    p = game.Root->Child->Child->Child->Child;
    EXPECT_EQ(p->Move.Special, SpecialEnPassant);
    while (p->Child) p = p->Child;
    EXPECT_EQ(p->Move.Special, SpecialPromotion + static_cast<int>(Queen));
    ExpectRoundTrip(game);

    // A record that moves nothing of the side to move is a damaged file.
    std::istringstream bad(Record(12, 28, 1, 0, 0) + Record(12, 20, 1, 1, 0));
    EXPECT_EQ(ReadFBK(bad, game), 1);
    // Truncated files end where they end.
    std::istringstream cut(data.substr(0, 5));
    EXPECT_EQ(ReadFBK(cut, game), 0);
    EXPECT_EQ(CGame::CountNodes(game.Root), 2u);
}

TEST(FBK, RandomBytesNeverCrash)
{
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 3000; trial++) {
        std::string data(rng() % 600, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        // Valid first moves keep the reader going further into the data.
        if (data.size() >= 2 && trial % 2) {
            // The top two bits are kept and the low six set to e2 and e4, so the first record is
            // legal and the rest of the random data gets read.
            data[0] = static_cast<char>(12 | (data[0] & 0xC0));
            data[1] = static_cast<char>(28 | (data[1] & 0xC0));
        }
        std::istringstream in(data);
        CGame game;
        int result = ReadFBK(in, game);
        EXPECT_TRUE(result == 0 || result == 1);
        // A copy of whatever partial tree was built must equal the original.
        CGame copy(game);
        EXPECT_TRUE(SameGames(copy, game));
    }
}

TEST(STRConsole, DisplayAndSetters)
{
    CSevenTagRoster str;
    // Modal console over the roster with the prompt turned off, so the output holds only replies.
    CSTRUI ui(nullptr, CConsoleUI::Modal, &str);
    ui.fPrompt = 0;
    std::istringstream in(
        "setevent World Championship\nsetsite Moscow\nsetdate 1985.11.09\nsetround 16\n"
        "setwhite " + std::string(100, 'K') + "\nsetblack Karpov\nsetresult 2\nsetresult 7\ndisp\n"
        "setdate 1985\ndisp\n");
    std::ostringstream out;
    ui.Run(in, out);
    // "setresult 7" produces the only error, which comes first because nothing is displayed before
    // it; White is cut to 63 characters, and "setdate 1985" leaves month and day unknown.
    EXPECT_EQ(out.str(),
              "Error: the result is 0 (0-1), 1 (1/2-1/2), 2 (1-0) or 3 (*)\n"
              "Event  : World Championship\nSite   : Moscow\nDate   : 1985.11.09\nRound  : 16\n"
              "White  : " + std::string(63, 'K') + "\nBlack  : Karpov\nResult : 2\n"
              "Event  : World Championship\nSite   : Moscow\nDate   : 1985.??.??\nRound  : 16\n"
              "White  : " + std::string(63, 'K') + "\nBlack  : Karpov\nResult : 2\n");
}

TEST(GameConsoleRead, ReadPGNFromTheConsoleLeavesTheNextLines)
{
    CGame game;
    // readpgn reads the game from the console's own input, so the lines after it must be left as
    // commands.
    CGameUI ui(nullptr, CConsoleUI::Modal, &game);
    ui.fPrompt = 0;
    std::istringstream in(
        "readpgn\n[Event \"x\"]\n1. e4 e5\n2. Nf3 1-0\nmemory\n"
        "readpgn\n1. e4 Kd7 Ke2 *\nmemory\nreadfbk /nonexistent/file.fbk\n");
    std::ostringstream out;
    ui.Run(in, out);
    // After a refused game (Kd7 is blocked by the pawn on d7), memory prints the same figure as
    // after the good game; a missing FBK file gives an error line, not a failure.
    EXPECT_EQ(out.str(),
              "6800\n"
              "Error reading PGN file at:\n1. e4 Kd7\nToken : TOK_Symbol\nValue : 0\nString : Kd7\n"
              "6800\n"
              "Error opening FBK file\n");
}

// Every real game that reads writes back to the same tree.
TEST(PGNRealFiles, SmallCollectionsRoundTrip)
{
    std::string dir = std::string(QUARN_DATA_DIR) + "/pgn/";
    std::ifstream probe(dir + "utf8_bom.pgn");
    // The probe file stands for the whole directory: without it the test is skipped, but with it
    // every listed file must open.
    if (!probe.is_open())
        GTEST_SKIP() << "no public data at " << dir;
    struct { const char* file; int read; int refused; } files[] = {
        {"calgames_05_variations_nags.pgn", 1, 0}, {"chessbase_empty_line_in_tags.pgn", 1, 0},
        {"eco_pgn-extract.pgn", 2014, 0}, {"fide_longest_possible_game.pgn", 1, 0},
        // Four games write ambiguous moves ("Nd7" with two knights able to go).
        {"immortal_games_annotated.pgn", 32, 4}, {"kasparov_deep_blue_1997.pgn", 6, 0},
        {"lichess_study_beautiful_chess_studies_1.pgn", 64, 0}, {"mate_in_2_setup_fen.pgn", 166, 0},
        {"molinari_bordais_1979.pgn", 1, 0}, {"notnil_0003.pgn", 1, 0}, {"notnil_0005.pgn", 1, 0},
        {"notnil_0008.pgn", 1, 0}, {"notnil_0009.pgn", 1, 0}, {"notnil_0010.pgn", 1, 0},
        {"notnil_0012.pgn", 1, 0}, {"notnil_0013.pgn", 3, 0}, {"notnil_0014.pgn", 5, 0},
        {"notnil_0015.pgn", 1, 0}, {"stockfish_learning_engine_comments.pgn", 1, 0},
        // Deliberately broken PGN: one game, and prose that starts none.
        {"torture_carlo_wood.pgn", 0, 1},
        // One game promotes without a piece ("b1").
        {"twic_odd_results.pgn", 6, 1}, {"utf8_bom.pgn", 2, 0}, {"variations_nags_comments.pgn", 1, 0},
    };
    for (auto& f : files) {
        std::ifstream in(dir + f.file, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << f.file;
        CPGNLexer lex(in);
        CGame game;
        int read = 0, refused = 0;
        // A refused game is counted and reading goes on, so one bad game does not hide the rest of
        // the file.
        for (int result; (result = ReadPGNGame(lex, &game, nullptr)) != 2;) {
            if (result) {
                refused++;
                continue;
            }
            read++;
            ExpectRoundTrip(game);
        }
        EXPECT_EQ(read, f.read) << f.file;
        EXPECT_EQ(refused, f.refused) << f.file;
    }
}

// The writer annotates one move at a time; it must agree with the
// generator's annotation of the whole list.
TEST(PGNWrite, SingleMoveAnnotationAgreesWithTheGenerator)
{
    const char* tszFEN[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "1N2k3/P1P5/8/3N1N2/8/3N1N2/1Q5Q/4K2Q w - - 0 1",
        "6k1/5ppp/8/8/8/8/1R6/R5K1 w - - 0 1",
        "4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 2",
        "3qk3/8/8/8/8/8/8/R3K2R w KQ - 0 1"};
    // One generator is reused across all positions, so a result left over from an earlier position
    // would show up as a mismatch.
    CMoveGenerator gen;
    for (const char* szFEN : tszFEN) {
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(szFEN, 0), 0) << szFEN;
        CMoveGenerator all(pos);
        for (CMoveNode* p = all.GenerateAnnotated(); p; p = p->pNext) {
            char sz[MoveTextSize];
            CMove bare = p->mv;
            // With the flags cleared, the writer must work out capture, check, mate and
            // disambiguation itself, and its text is compared with the SAN of the generator's
            // annotated move.
            bare.Flags = 0;
            MoveTextInPosition(gen, pos, bare, sz);
            EXPECT_EQ(std::string(sz), MoveToText(p->mv, StyleSAN)) << szFEN;
        }
    }
}

// Damaged text of every kind: whatever is read, refused games included, is
// a tree that writes and reads back unchanged.
TEST(PGNRead, DamagedTextNeverBreaksTheReader)
{
    // The sample covers FEN setup, castling, variations with NAGs, a ';' comment, a '%' line and a
    // second game, so random edits reach every part of the reader.
    const std::string sample =
        "[Event \"E\"]\n[Site \"S\"]\n[Date \"1999.01.02\"]\n[Result \"1-0\"]\n"
        "[FEN \"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\"]\n"
        "1. O-O-O {castles} Bxe2 (1... b3 $14 2. a3 (2. cxb3) Nxd5!?) 2. Nxe2 ; rest\n"
        "%escape\n2... Nc4 3. Nd3 e5 1-0\n\n[Event \"two\"]\n1. e4 e5 2. Nf3 (2. f4 exf4) Nc6 *\n";
    std::mt19937 rng(2024);
    const char tcNoise[] = "[](){}<>.$!?*\";%\n 0123456789-/abcdefghKQRBNPOx=+#";
    for (int trial = 0; trial < 1500; trial++) {
        std::string text = sample;
        // One to six edits: erase up to 8 characters, insert a noise character, or overwrite one.
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits && !text.empty(); e++) {
            size_t at = rng() % text.size();
            char c = tcNoise[rng() % (sizeof tcNoise - 1)];
            switch (rng() % 3) {
            case 0: text.erase(at, 1 + rng() % 8); break;
            case 1: text.insert(at, 1, c); break;
            default: text[at] = c; break;
            }
        }
        std::istringstream in(text);
        CPGNLexer lex(in);
        CGame game;
        int games = 0;
        // Refused games are also round-tripped, since the result is not checked; the cap of 100
        // stops a reader that keeps returning games without using up the input.
        for (int result; (result = ReadPGNGame(lex, &game, nullptr)) != 2 && games < 100; games++)
            ExpectRoundTrip(game);
        ASSERT_LT(games, 100) << text;
    }
}
