/*
 * Unit tests of the tournament interface in the CFrontEndTest fixture. They feed lines with Lines,
 * fake the engine's events with the Notify calls, and set clocks and node counts through
 * StopClocks and engine.nodes so that the printed thinking lines and move announcements can be
 * compared exactly. The tests cover each verbosity, the gear chosen after each side's move, beeps
 * and prompts, take-backs and the published PGN file.
 */
#include "frontend_fixture.h"
#include "protocols/tournament.h"

namespace {

using TournamentTest = CFrontEndTest<CTournamentUI>;

// 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6
CGame RuyLopez()
{
    // Parses each SAN move at the cursor and steps forward, so the returned game's main line is
    // the fourteen-move variation.
    CGame pv;
    pv.Reset();
    CGameCursor c(&pv);
    for (const char* sz : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7",
                           "Re1", "b5", "Bb3", "d6"}) {
        CMove mv;
        EXPECT_EQ(ParseSAN(c.pos, sz, mv), 0);
        c.AddMove(mv);
        c.Forward();
    }
    return pv;
}

// The same four notifications are given at each verbosity. At 0 nothing is printed; at 1 the
// depth, the clock and one 'o' per NotifyCurrMove are printed; from 2 on the depth line and the
// wrapped variation are printed; and 4 also writes the current move to stderr, ended by a carriage
// return.
TEST_F(TournamentTest, ThinkingLinesAtEachVerbosity)
{
    CGame pv = RuyLopez();
    CMove mvCurrent = Legal("Nf3");
    struct {
        int         verbose;
        std::string out;
        std::string err;
    } tCases[] = {
        {0, "", ""},
        {1, "\n7 00:00:12,34 oo", ""},
        {2,
         "00:00:12,34     12345 ------ Depth = 7\n"
         "00:00:12,34     12345    +25 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O\n"
         "                             Be7 6. Re1 b5 7. Bb3 d6\n",
         ""},
        {3,
         "00:00:12,34     12345 ------ Depth = 7\n"
         "00:00:12,34     12345    +25 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O\n"
         "                             Be7 6. Re1 b5 7. Bb3 d6\n",
         ""},
        {4,
         "00:00:12,34     12345 ------ Depth = 7\n"
         "00:00:12,34     12345    +25 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O\n"
         "                             Be7 6. Re1 b5 7. Bb3 d6\n",
         "Nf3 (2/20)                \rNf3 (2/20)                \r"},
    };
    for (const auto& c : tCases) {
        ui.verbose = c.verbose;
        // Clock values are hundredths of a second: 1234 prints as 00:00:12,34.
        StopClocks(1234, 0);
        engine.nodes = 12345;
        out.str("");
        CCaptureStderr err;
        engine.NotifyDepth(7);
        engine.NotifyCurrMove(mvCurrent, 2, 20);
        engine.NotifyPV(pv, 25);
        engine.NotifyCurrMove(mvCurrent, 2, 20);
        EXPECT_EQ(out.str(), c.out) << "verbose " << c.verbose;
        EXPECT_EQ(err.Text(), c.err) << "verbose " << c.verbose;
    }
}

TEST_F(TournamentTest, VariationFromBlackNumbersItsFirstMoveAndNegativeScoresKeepTheirSign)
{
    CGame pv;
    CPosition pos;
    ASSERT_EQ(pos.SetFEN("4k3/8/8/8/8/8/4P3/4K3 b - - 0 30", 0), 0);
    pv.SetStart(pos);
    CGameCursor c(&pv);
    for (const char* sz : {"Kd7", "e4"}) {
        CMove mv;
        ASSERT_EQ(ParseSAN(c.pos, sz, mv), 0);
        c.AddMove(mv);
        c.Forward();
    }
    // Black is to move, so Black's clock (6000, one minute) is the one shown.
    StopClocks(0, 6000);
    engine.nodes = 7;
    engine.position = pos;
    engine.NotifyPV(pv, -1234);
    // A variation from Black starts with "30..." and the score keeps its minus sign.
    EXPECT_EQ(out.str(), "00:01:00,00         7  -1234 30... Kd7 31. e4\n");
}

TEST_F(TournamentTest, ComputerMoveIsAnnouncedAndPlayedThenTheGearAfterItIsSet)
{
    // gacm p sets Ponder as the gear after the computer's move; gaum a sets Active after the
    // user's move.
    Lines("gacm p\ngaum a\nverbose 0\n");
    StopClocks(500, 0);
    engine.nodes = 42;
    out.str("");
    engine.NotifyProposeMove(Legal("Nf3"));
    // The announcement carries the node count, followed by the mover's clock on the next line.
    EXPECT_EQ(out.str(), "Move played: Nf3 <=============== (42 nodes)\n00:00:05,00\n");
    EXPECT_EQ(engine.gear, Ponder);
    EXPECT_EQ(Moves(), "g1f3 ");

    // The user's move gives the gear after the user's move; + keeps Neutral
    // and leaves gaum as it was.
    EXPECT_EQ(Lines("e5\n"), "");
    // The user's move e5 applies the gaum gear, Active.
    EXPECT_EQ(engine.gear, Active);
    engine.SetGear(Neutral);
    // "+" plays Nc3 without changing the Neutral gear, and gaum still prints Active.
    EXPECT_EQ(Lines("+ Nc3\ngaum\n"), "Active\n");
    EXPECT_EQ(engine.gear, Neutral);
    EXPECT_EQ(Moves(), "g1f3 e7e5 b1c3 ");

    // At verbosity 1 and above the mover's clock comes first; a check mark
    // and a mate sign come from the move's own notation.
    ui.verbose = 1;
    // Black's clock is set to 70 seconds, which shows as Current time 00:01:10,00.
    StopClocks(0, 7000);
    out.str("");
    engine.NotifyProposeMove(Legal("Bb4"));
    EXPECT_EQ(out.str(),
              "\nTime limit = 00:01:01,00\nCurrent time = 00:01:10,00\n"
              "Move played: Bb4 <=============== (42 nodes)\n00:01:10,00\n");
}

TEST_F(TournamentTest, BeepAndPromptAfterTheComputerMoves)
{
    Lines("beep on\npocm on\nverbose 0\n");
    CCaptureStderr err;
    StopClocks(0, 0);
    // The prompt reads to the end of the current line, so the next getline returns "next".
    in.str("rest of the line\nnext\n");
    in.clear();
    out.str("");
    engine.NotifyProposeMove(Legal("d4"));
    EXPECT_EQ(out.str(),
              "Move played: d4 <=============== (0 nodes)\n00:00:00,00\n"
              "Move played. Type 'Enter' to continue >");
    // The beep goes to stderr.
    EXPECT_EQ(err.Text(), "\a");
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next");

    // The user's own moves neither beep nor prompt; the end of the input in
    // the middle of the prompt does not hang.
    EXPECT_EQ(Lines("d5\n"), "");
    // Input with no newline ends in end of file during the prompt, and the call still returns
    // after beeping.
    in.str("no newline");
    in.clear();
    engine.NotifyProposeMove(Legal("c4"));
    EXPECT_EQ(err.Text(), "\a\a");
    EXPECT_TRUE(in.eof());
}

TEST_F(TournamentTest, UserMovesAndRefusals)
{
    // Coordinate or SAN text that is no legal move is refused after "move" or "+"; as a bare word
    // it is an unknown command.
    struct {
        const char* szLine;
        const char* szOut;
    } tCases[] = {
        {"move e2e5", "Could not parse move\n"},
        {"move", "Could not parse move\n"},
        {"move Ke2", "Could not parse move\n"},
        {"+ O-O", "Could not parse move\n"},
        {"e2e5", "Unknown command: e2e5\ntype '?' for help\n"},
        {"e", "Unknown command: e\ntype '?' for help\n"},
        {"xyzzy", "Unknown command: xyzzy\ntype '?' for help\n"},
    };
    for (const auto& c : tCases)
        EXPECT_EQ(Lines(std::string(c.szLine) + "\n"), c.szOut) << c.szLine;
    EXPECT_EQ(Moves(), "");
    // Moves are accepted in both forms, with or without the "move" word.
    EXPECT_EQ(Lines("move e2e4\nNf6\nmove Nc3\nd7d5\n"), "");
    EXPECT_EQ(Moves(), "e2e4 g8f6 b1c3 d7d5 ");
}

TEST_F(TournamentTest, TakeBackCutsTheMovesAfterIt)
{
    // Each "-" takes back one move: two take-backs after three moves leave e2e4, with Black to
    // move.
    Lines("e4\ne5\nNf3\n-\n-\n");
    EXPECT_EQ(Moves(), "e2e4 ");
    EXPECT_EQ(engine.position.Player, 1);
    // The line played after a take-back is the only line left.
    Lines("c5\n");
    EXPECT_EQ(Moves(), "e2e4 c7c5 ");
    // The take-back removed e5 from the tree, so c5 has no sibling.
    EXPECT_EQ(cursor.game.Root->Child->Next, nullptr);
    // More take-backs than there are moves stop at the start.
    Lines("-\n-\n-\n");
    EXPECT_EQ(Moves(), "");
    EXPECT_EQ(engine.position.Player, 0);
}

TEST_F(TournamentTest, GearCommands)
{
    // Without an argument gaum and gacm print the gear; a valid argument sets it and prints it;
    // "gaum x" only prints the current Active.
    EXPECT_EQ(Lines("gaum\ngacm\ngaum a\ngacm ponder\ngaum x\ngacm\n"),
              "Neutral\nNeutral\nActive\nPonder\nActive\nPonder\n");
    EXPECT_EQ(Lines("setgear i\n"), "");
    EXPECT_EQ(engine.gear, Infinite);
    // Neither "s" nor a missing argument changes the Infinite gear.
    EXPECT_EQ(Lines("setgear s\nsetgear\n"), "");
    EXPECT_EQ(engine.gear, Infinite);
    EXPECT_EQ(Lines("setgear n\nm\n"), "");
    EXPECT_EQ(engine.gear, Neutral);
    // After setgear n, m counts one own move.
    EXPECT_EQ(engine.nOwnMoves, 1);
}

TEST_F(TournamentTest, DrawProposals)
{
    // An argument of 1 claims a draw and 0 proposes one.
    engine.NotifyProposeDraw(1);
    engine.NotifyProposeDraw(0);
    EXPECT_EQ(out.str(), "I claim a draw\nI propose a draw\n");
}

TEST_F(TournamentTest, PublishWritesTheWholeGameAfterEveryMove)
{
    CScratch dir;
    std::string szFile = dir.Path("game.pgn");
    // publish echoes "on" and pfile echoes the path.
    EXPECT_EQ(Lines("publish on\npfile " + szFile + "\n"), "on\n" + szFile + "\n");
    Lines("e4\n");
    std::string after1 = dir.Read("game.pgn");
    EXPECT_NE(after1.find("\n1. e4 *\n"), std::string::npos) << after1;
    Lines("c5\nNf3\n");
    std::istringstream text(dir.Read("game.pgn"));
    CPGNLexer lex(text);
    CGame game;
    ASSERT_EQ(ReadPGN(lex, game), 0);
    EXPECT_TRUE(SameGames(game, cursor.game));

    // A publish file that cannot be written costs the game nothing.
    EXPECT_EQ(Lines("pfile " + dir.Path("no/such/dir/game.pgn") + "\nd6\n"),
              dir.Path("no/such/dir/game.pgn") + "\n");
    // An unwritable publish file only echoes its path, and d6 is still played.
    EXPECT_EQ(Moves(), "e2e4 c7c5 g1f3 d7d6 ");
}

}  // namespace
