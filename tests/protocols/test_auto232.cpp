/*
 * Unit tests of the Auto232 listener in the CFrontEndTest fixture: Lines feeds input lines and
 * returns the console output, and the effects are checked on the engine's gear and clocks, the
 * played moves and files in a scratch folder. Engine moves are simulated by calling
 * NotifyProposeMove directly.
 */
#include "frontend_fixture.h"
#include "protocols/auto232.h"

namespace {

using Auto232Test = CFrontEndTest<CAuto232Listener>;

TEST(Auto232Text, MoveTexts)
{
    // Squares are numbered rank by rank from a1: 12 is e2, 28 is e4, 52 is e7 and 36 is e5. A side
    // of 1 puts a tab before the move.
    CMove mv{12, 28, 0, 0};
    EXPECT_EQ(Auto232MoveText(mv, 0), " e2-e4");
    mv = CMove{52, 36, 0, 0};
    EXPECT_EQ(Auto232MoveText(mv, 1), "\t e7-e5");
    // A promotion adds the piece to SpecialPromotion in the third field, and the text ends in "/Q"
    // or "/N".
    mv = CMove{48, 56, uint8_t(int(SpecialPromotion) + int(Queen)), 0};
    EXPECT_EQ(Auto232MoveText(mv, 0), " a7-a8/Q");
    mv = CMove{9, 0, uint8_t(int(SpecialPromotion) + int(Knight)), 0};
    EXPECT_EQ(Auto232MoveText(mv, 1), "\t b2-a1/N");
}

TEST_F(Auto232Test, UserMovesStartTheEngineUnlessInMemoMode)
{
    EXPECT_EQ(Lines("e2e4\n"), "Move played:  e2-e4\n");
    EXPECT_EQ(engine.gear, Active);
    EXPECT_EQ(engine.clocks.fStopped, 0);
    engine.gear = Neutral;
    // MZ toggles memo mode: the move is still played, but the gear stays Neutral.
    EXPECT_EQ(Lines("MZ\ne7e5\n"), "Memo mode on\nMove played: \t e7-e5\n");
    EXPECT_EQ(engine.gear, Neutral);
    EXPECT_EQ(Lines("g1f3\nMZ\n"), "Move played:  g1-f3\nMemo mode off\n");
    EXPECT_EQ(Moves(), "e2e4 e7e5 g1f3 ");
    // Words that are no move, or a move in another form, are commands.
    EXPECT_EQ(Lines("Nc6\nb8c6x\n"),
              "Unknown command: Nc6\ntype '?' for help\nUnknown command: b8c6x\ntype '?' for help\n");
    // ZU prints nothing and takes back one move, so White (Player 0) is to move again after e4 e5
    // Nf3.
    EXPECT_EQ(Lines("ZU\n"), "");
    EXPECT_EQ(engine.position.Player, 0);
    // AN clears the moves and leaves the clocks stopped.
    Lines("AN\n");
    EXPECT_EQ(Moves(), "");
    EXPECT_EQ(engine.clocks.fStopped, 1);
}

TEST_F(Auto232Test, APawnReachingTheLastRankBecomesAQueen)
{
    SetFEN("8/4P3/8/8/8/2k5/8/K7 w - - 0 50");
    EXPECT_EQ(Lines("e7e8q\ne7e8Q\n"),
              "Unknown command: e7e8q\ntype '?' for help\nUnknown command: e7e8Q\ntype '?' for help\n");
    // Auto232 words carry no promotion letter: the bare e7e8 promotes to a queen, and forms with a
    // letter are unknown commands.
    EXPECT_EQ(Lines("e7e8\n"), "Move played:  e7-e8/Q\n");
    EXPECT_EQ(Moves(), "e7e8q ");
}

TEST_F(Auto232Test, EngineMovesGoToTheConsoleAndTheMoveOutput)
{
    CScratch dir;
    std::string szMoves = dir.Path("moves.txt");
    EXPECT_EQ(Lines("DR " + szMoves + "\n"), "Auto232 mode turned on\n");
    EXPECT_EQ(Lines("e2e4\n"), "Move played:  e2-e4\n");
    out.str("");
    // After the user's move, an engine move is echoed with a tab, appended to the move file, and
    // the gear turns to Ponder.
    engine.NotifyProposeMove(Legal("c5"));
    EXPECT_EQ(out.str(), "Move played: \t c7-c5\n");
    EXPECT_EQ(engine.gear, Ponder);
    EXPECT_EQ(dir.Read("moves.txt"), " e2-e4\n\t c7-c5\n");
    EXPECT_EQ(Lines("DR\n"), "Auto232 mode turned off\n");
    // With DR off, g1f3 is played but not written to the file.
    Lines("g1f3\n");
    EXPECT_EQ(dir.Read("moves.txt"), " e2-e4\n\t c7-c5\n");
    // DR again starts the file afresh.
    EXPECT_EQ(Lines("DR " + szMoves + "\nDR\n"), "Auto232 mode turned on\nAuto232 mode turned off\n");
    // Reopening the same file truncates it.
    EXPECT_EQ(dir.Read("moves.txt"), "");
}

TEST_F(Auto232Test, MoveOutputThatCannotBeOpened)
{
    CScratch dir;
    std::string szBad = dir.Path("no/such/dir");
    EXPECT_EQ(Lines("DR " + szBad + "\n"), "Error: Impossible to open " + szBad + "\n");
    EXPECT_FALSE(ui.IsAuto232Mode());
    // Without a name the moves go to a file named PRN in the current folder.
    std::filesystem::path saved = std::filesystem::current_path();
    // The working folder is switched so PRN lands in the scratch folder, and restored before the
    // file is read.
    std::filesystem::current_path(dir.Path(""));
    EXPECT_EQ(Lines("DR\nd2d4\nDR\n"), "Auto232 mode turned on\nMove played:  d2-d4\nAuto232 mode turned off\n");
    std::filesystem::current_path(saved);
    EXPECT_EQ(dir.Read("PRN"), " d2-d4\n");
}

TEST_F(Auto232Test, BlankMovesNowAndTheEngineThenRests)
{
    Lines("e2e4\n");
    ASSERT_EQ(engine.gear, Active);
    EXPECT_EQ(Lines("BLANK\n"), "");
    // BLANK in the Active gear forces a move at once, counted in nForced.
    EXPECT_EQ(engine.nForced, 1);
    engine.NotifyProposeMove(Legal("e5"));
    EXPECT_EQ(engine.gear, Neutral);
    // The next move goes back to pondering.
    Lines("SP\n");
    EXPECT_EQ(engine.gear, Active);
    engine.NotifyProposeMove(Legal("Nf3"));
    EXPECT_EQ(engine.gear, Ponder);
    // Outside the Active gear BLANK only stops.
    EXPECT_EQ(Lines("BLANK\n"), "");
    EXPECT_EQ(engine.gear, Neutral);
    // After the engine's Nf3 the gear was Ponder, so BLANK stopped it without forcing: nForced
    // stays 1.
    EXPECT_EQ(engine.nForced, 1);
}

TEST_F(Auto232Test, SaveReadsTheFileNameFromTheNextLine)
{
    CScratch dir;
    Lines("MZ\ne2e4\ne7e5\n");
    // SR takes the next input line as the file name and prints nothing on success; BD prints
    // nothing here either.
    EXPECT_EQ(Lines("SR\n" + dir.Path("game.pgn") + "\nBD\n"), "");
    std::istringstream text(dir.Read("game.pgn"));
    CPGNLexer lex(text);
    CGame game;
    ASSERT_EQ(ReadPGN(lex, game), 0);
    EXPECT_TRUE(SameGames(game, cursor.game));

    std::string szBad = dir.Path("no/such/dir/game.pgn");
    EXPECT_EQ(Lines("SR\n" + szBad + "\n"), "Error: impossible to open " + szBad + "\n");
    // At the end of the input there is no name to open.
    EXPECT_EQ(Lines("SR\n"), "Error: impossible to open \n");
}

}  // namespace
