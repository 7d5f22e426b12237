// "WindowsAuto232" on a small engine: what each message of the link does to
// the engine and the game, and what it writes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chesslib/enginecursor.h"
#include "chesslib/test_engine_fake.h"
#include "util/clock.h"
#include "win232/winlstnr.h"

using namespace auto232;
namespace fs = std::filesystem;

namespace {

// Builds the chain clock, engine, cursor and auto232 console, each on the one before. Output is
// caught in a string stream, and games are saved to match.pgn in a per-process temporary directory
// that the destructor removes.
class CWindowsAuto232Test : public ::testing::Test {
protected:
    // Members are built in declaration order: chrono, engine, cursor, out, ui. Each initializer
    // takes a pointer to an earlier member, so reordering the fields would pass pointers to
    // objects not yet built.
    CWindowsAuto232Test() : engine(&chrono), cursor(&engine), ui(&cursor, nullptr, CConsoleUI::Permanent)
    {
        cursor.Attach();
        ui.SetOutput(&out);
        ui.Attach();
        dir = fs::temp_directory_path() / ("quarn-winlstnr-" + std::to_string(getpid()));
        fs::create_directories(dir);
        ui.szFile = (dir / "match.pgn").string();
    }
    ~CWindowsAuto232Test() override { fs::remove_all(dir); }

    // Returns everything written since the last call and empties the stream, so each check sees
    // only the output of its own steps.
    std::string Take()
    {
        std::string s = out.str();
        out.str("");
        return s;
    }
    // Runs one console line as typed input, with the prompt off, and returns only what that line
    // wrote.
    std::string Command(const std::string& line)
    {
        std::istringstream in(line + "\n");
        ui.fPrompt = 0;
        ui.ProcessLine(in, out);
        return Take();
    }
    // Sends each pair as a peer move message, with squares counted from a1 = 0 to h8 = 63. For
    // example, {13, 21} is f2-f3.
    void Moves(std::initializer_list<std::pair<int, int>> moves)
    {
        for (auto [from, to] : moves)
            ui.OnLinkMessage(MsgMove, from, to);
    }

    CChrono            chrono;
    CTestEngine        engine;
    CEngineCursor      cursor;
    std::ostringstream out;
    CWindowsAuto232    ui;
    fs::path           dir;
};

// Reads the whole file into a string. A file that cannot be opened yields an empty string, which
// makes the find checks fail.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// A legal peer move is played and sets the engine Active. An illegal one prints both message
// parameters and leaves the gear alone. With memo on, moves are played without starting the
// engine, and memo off starts it.
TEST_F(CWindowsAuto232Test, PeerMoveIsPlayedAndThisSideThinks)
{
    ui.OnLinkMessage(MsgMove, 12, 28);
    EXPECT_EQ(Take(), "MOVE : e4\n");
    EXPECT_EQ(engine.GetGear(), Active);
    EXPECT_EQ(engine.GetPosition().Board[28], Pawn);
    // e2-e4 again: no such move now.
    engine.SetGear(Neutral);
    // Square 12 is empty after e2-e4, so the decoding fails and the engine stays in Neutral.
    ui.OnLinkMessage(MsgMove, 12, 28);
    EXPECT_EQ(Take(), "Error playing move\nwParam = 12\nlParam = 28\n");
    EXPECT_EQ(engine.GetGear(), Neutral);
    // With memo on the engine is not started.
    ui.OnLinkMessage(MsgCommand(CmdMemoOn), 0, 0);
    // 52 to 36 is e7-e5, played for Black.
    ui.OnLinkMessage(MsgMove, 52, 36);
    EXPECT_EQ(Take(), "MEMOON\nMOVE : e5\n");
    EXPECT_EQ(engine.GetGear(), Neutral);
    ui.OnLinkMessage(MsgCommand(CmdMemoOff), 0, 0);
    EXPECT_EQ(engine.GetGear(), Active);
}

// With manual play on, a start-search message asks the user for a move instead of starting the
// engine. "move" takes both coordinate and SAN forms and prints nothing when it succeeds.
TEST_F(CWindowsAuto232Test, ManualPlayAsksForTheMove)
{
    EXPECT_EQ(Command("mplay on"), "on\n");
    ui.OnLinkMessage(MsgCommand(CmdStartSearch), 0, 0);
    EXPECT_EQ(Take(), "STARTSEARCH\nYour turn to enter a move manually\n");
    EXPECT_EQ(engine.GetGear(), Neutral);
    EXPECT_EQ(Command("move zz"), "Impossible to parse move\n");
    EXPECT_EQ(Command("move e2e4"), "");
    EXPECT_EQ(Command("move Nf6"), "");
    // Square 45 is f6 (5 * 8 + 5), so Nf6 was played for Black.
    EXPECT_EQ(engine.GetPosition().Board[45], Knight | BlackBit);
    // Not connected: the match cannot start.
    EXPECT_EQ(Command("startmatch"), "Error starting match\nCommunication port is not open\n");
}

// Every command number is sent except memo off, accept draw and resign, and each prints its name
// in order. The quit message prints CANCELGAME, and the match-over message prints its own line.
TEST_F(CWindowsAuto232Test, CommandsAreNamedAndActedOn)
{
    engine.SetGear(Active);
    for (int n = 1; n <= CommandCount; n++)
        if (n != CmdMemoOff && n != CmdAcceptDraw && n != CmdResign)
            ui.OnLinkMessage(MsgCommand(n), 0, 0);
    ui.OnLinkMessage(MsgQuit, 0, 0);
    ui.OnLinkMessage(MsgMatchOver, 0, 0);
    EXPECT_EQ(Take(),
              "STARTSEARCH\nSTOPSEARCH\nNEWGAME\nTAKEBACK\nMEMOON\nFLIPBOARD\nOFFERDRAW\nREJECTDRAW\n"
              "BOOKON\nBOOKOFF\nCANCELGAME\nThe match is over\n");
    // The engine, set Active at the start, ends in Neutral. No draw offer is left pending after
    // OFFERDRAW and REJECTDRAW.
    EXPECT_EQ(engine.GetGear(), Neutral);
    EXPECT_EQ(ui.fDrawOffered, 0);
}

// Each end-of-game message appends the game to szFile with its round and result, then reports the
// count. The parameters 2, 1 print "game 1 of 2", so the first is the number of games and the
// second the game number.
TEST_F(CWindowsAuto232Test, FinishedGamesAreAppendedToTheFile)
{
    // Fool's mate: the result is recorded with the mate.
    Moves({{13, 21}, {52, 36}, {14, 30}, {59, 31}});
    // Qh4# is mate, so the result is set when the move is played, before any end-of-game message.
    EXPECT_EQ(cursor.game.Roster.Result, ResultBlackWins);
    Take();
    ui.OnLinkMessage(MsgEndOfGame, 2, 1);
    EXPECT_EQ(Take(), "This was game 1 of 2.\nA few seconds of rest before next game...\n");
    ui.OnLinkMessage(MsgCommand(CmdNewGame), 0, 0);
    EXPECT_EQ(Take(), "NEWGAME\n");
    // The second game: the peer resigns after this side's first move.
    EXPECT_EQ(Command("move e2e4"), "");
    // The peer resigns after White's e4, so the second game is saved as 1-0.
    ui.OnLinkMessage(MsgCommand(CmdResign), 0, 0);
    ui.OnLinkMessage(MsgEndOfGame, 2, 2);
    const std::string s = ReadFile(ui.szFile);
    EXPECT_NE(s.find("[Round \"1\"]\n[White \"\"]\n[Black \"\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n"),
              std::string::npos) << s;
    EXPECT_NE(s.find("[Round \"2\"]\n[White \"\"]\n[Black \"\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"), std::string::npos)
        << s;

    // A file that cannot be written: said, and the match goes on.
    ui.szFile = (dir / "no-such-folder" / "x.pgn").string();
    // Earlier output is dropped so that the check holds only what the failing save writes.
    Take();
    ui.OnLinkMessage(MsgEndOfGame, 2, 2);
    // The save error comes first, followed by the same count lines as after a successful save.
    EXPECT_EQ(Take(), "Error saving game\nThis was game 2 of 2.\nA few seconds of rest before next game...\n");
}

TEST_F(CWindowsAuto232Test, HelpAndFlags)
{
    const std::string help = Command("?");
    EXPECT_NE(help.find("Windows auto232 commands\n~~~~~~~~~~~~~~~~~~~~~~~~\n"
                        "params .......... get[set] auto232 parameters\n"),
              std::string::npos);
    EXPECT_NE(help.find("nextgame ........ stop this game and start next game\n\n"), std::string::npos);
    EXPECT_EQ(Command("file"), ui.szFile + "\n");
    // File names are cut to 100 characters, so 150 a's come back as 100.
    EXPECT_EQ(Command("file " + std::string(150, 'a')), std::string(100, 'a') + "\n");
    EXPECT_EQ(Command("ponder"), "off\n");
    EXPECT_EQ(Command("ponder on"), "on\n");
    EXPECT_EQ(Command("mplay"), "off\n");
    EXPECT_EQ(Command("nextgame"), "");
    // "<" redirects the parameters console to a file, and a file that is missing is reported by
    // name.
    EXPECT_EQ(Command("params </nonexistent-file"), "Error: could not open input stream: /nonexistent-file\n");
}
