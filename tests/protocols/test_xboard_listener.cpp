// The xboard front end on a small engine that never thinks: command lines
// through string streams, and the engine's events called directly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/test_engine_fake.h"
#include "protocols/xboard.h"
#include "util/clock.h"
#include "util/userflag.h"

namespace {

// ForceMove only counts the request to move now, so tests can see when the listener asks for one.
// GetName supplies the name that protover 2 reports in its myname feature.
class CCountingEngine : public CTestEngine {
public:
    using CTestEngine::CTestEngine;
    void ForceMove() override { nForced++; }
    const char* GetName() override { return "Quarn 0052"; }
    int nForced = 0;
};

class XboardListener : public ::testing::Test {
protected:
    // The members are declared in the order chrono, engine, cursor, listener, so each is built
    // after the object it is given. The listener is constructed as a permanent interface, which is
    // why closing it with "x" is refused.
    XboardListener() : engine(&chrono), cursor(&engine), xb(&cursor, nullptr, CConsoleUI::Permanent)
    {
        cursor.Attach();
        xb.Attach();
        xb.fPrompt = 0;
        // Engine events, such as proposed moves and thinking lines, go to events, kept apart from
        // the command output that Lines returns.
        xb.SetOutput(&events);
    }

    // Runs the lines as the listener reads them and returns what it wrote.
    std::string Lines(const std::string& text)
    {
        std::istringstream in(text);
        std::ostringstream out;
        // ProcessLine handles one line per call. The loop runs until it returns something other
        // than Continue, as at the end of the stream. Each call gets fresh streams, while the
        // listener's state carries over between calls.
        while (xb.ProcessLine(in, out) == CConsoleUI::Continue) {
        }
        return out.str();
    }

    std::string Fen()
    {
        char sz[FENBufferSize];
        engine.GetPosition().GetFEN(sz, 0);
        return sz;
    }

    // Parses and checks a move in the engine's current position. EXPECT is used rather than ASSERT
    // because the helper returns a value.
    CMove Move(const char* szText)
    {
        CMove mv;
        EXPECT_EQ(ParseSAN(engine.GetPosition(), szText, mv), 0) << szText;
        CMoveGenerator gen(engine.GetPosition());
        EXPECT_EQ(gen.FindMove(mv), 0) << szText;
        return mv;
    }

    CChrono          chrono;
    CCountingEngine  engine;
    CEngineCursor    cursor;
    CXboardListener  xb;
    std::ostringstream events;
};

// Standard input becomes a pipe the test writes to, so that the listener's
// test for pending input answers as the test wants; restored afterwards.
class CFakeStdin {
public:
    CFakeStdin()
    {
        // Standard input is saved with dup, and the read end of a new pipe is put in its place. If
        // pipe fails, descriptor 0 is left as it was.
        saved = dup(0);
        if (pipe(fds) == 0)
            dup2(fds[0], 0);
    }
    ~CFakeStdin()
    {
        // The saved descriptor goes back onto 0 before the pipe is closed. The write end is
        // skipped when End has already closed it.
        dup2(saved, 0);
        close(saved);
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
    // One byte in the pipe makes input look pending. The "(void)!" discards write's result.
    void MakePending() { (void)!write(fds[1], "x", 1); }
    void End()
    {
        // Closing the write end makes the pipe read as ended. fds[1] is set to -1 so the
        // destructor does not close it twice.
        close(fds[1]);
        fds[1] = -1;
    }

private:
    int saved = -1;
    int fds[2] = {-1, -1};
};

const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(XboardListener, MovesAreEchoedWithTheirNumberAndAnythingElseIsAnIllegalMove)
{
    struct {
        const char* szLine;
        const char* szOut;
    } tCases[] = {
        {"e2e4", "1. e2e4\n"},
        {"e2e4", "Illegal move:e2e4\n"},     // no longer legal
        {"e7e5", "1. e7e5\n"},
        {"Nf3", "2. Nf3\n"},                  // SAN as well as coordinates
        {"d8d6", "Illegal move:d8d6\n"},     // through its own pawn
        {"foo", "Illegal move:foo\n"},
        {"null", "Illegal move:null\n"},
        {"O-O", "Illegal move:O-O\n"},       // castling through pieces
        {"b8c6", "2. b8c6\n"},
        {"x", "Error: impossible to close a permanent interface\n"},
        {"echo hi", "hi\n"},
    };
    // Force mode first, so legal moves are only recorded and the engine never replies.
    Lines("force\n");
    for (auto& c : tCases)
        EXPECT_EQ(Lines(std::string(c.szLine) + "\n"), c.szOut) << c.szLine;
    // The four legal moves e4, e5, Nf3 and Nc6 must leave White to move on move 3.
    EXPECT_EQ(Fen(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    EXPECT_EQ(engine.gear, Neutral);   // force mode: the engine never starts
}

TEST_F(XboardListener, CastlingPromotionAndEnPassantInCoordinates)
{
    // The board holds an en passant square on d6, so e5d6 is an en passant capture.
    Lines("force\nsetboard r3k2r/6P1/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1\n");
    EXPECT_EQ(Lines("e5d6\n"), "1. e5d6\n");
    EXPECT_EQ(Lines("e8g8\n"), "Illegal move:e8g8\n");   // through the pawn's guard
    EXPECT_EQ(Lines("e8c8\n"), "1. e8c8\n");
    EXPECT_EQ(Lines("g7h8\n"), "Illegal move:g7h8\n");   // a promotion needs its piece
    EXPECT_EQ(Lines("g7h8n\n"), "2. g7h8n\n");
    // The knight took the rook on h8. Black's rights are gone after castling, and White keeps KQ.
    EXPECT_EQ(Fen(), "2kr3N/8/3P4/8/8/8/8/R3K2R b KQ - 0 2");
    // White castling kingside drops both of White's rights, so the field becomes "-".
    EXPECT_EQ(Lines("c8b8\ne1g1\n"), "2. c8b8\n3. e1g1\n");
    EXPECT_EQ(Fen(), "1k1r3N/8/3P4/8/8/8/8/R4RK1 b - - 0 3");
}

TEST_F(XboardListener, MateAndStalemateAreAnnouncedAfterTheMove)
{
    // The announcement is written right after the move's echo, in the same call's output.
    // Stalemate is announced as "Draw".
    Lines("force\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n");
    EXPECT_EQ(Lines("Ra8\n"), "1. Ra8\nWhite mates\n");
    Lines("setboard r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1\n");
    EXPECT_EQ(Lines("a8a1\n"), "1. a8a1\nBlack mates\n");
    Lines("setboard 7k/8/6Q1/8/8/8/8/K7 w - - 0 1\n");
    EXPECT_EQ(Lines("g6f7\n"), "1. g6f7\nDraw\n");
}

TEST_F(XboardListener, ProtocolAnswers)
{
    struct {
        const char* szLine;
        const char* szOut;
    } tCases[] = {
        {"protover 1", ""},
        {"protover 2",
         "feature done=0\nfeature ping=1\nfeature playother=1\nfeature setboard=1\n"
         "feature myname=\"Quarn 0052\"\nfeature variants=\"normal,nocastle\"\nfeature colors=0\n"
         "feature pause=1\nfeature done=1\n"},
        {"ping 7", "pong 7\n"},
        {"ping", "pong \n"},
        {"ping a  b", "pong a  b\n"},
        {"sd", "0\n"},
        {"sd 3", "3\n"},
        {"sd", "3\n"},
        {"sd abc", "3\n"},      // no number: the old limit stays
        {"sd -4", "0\n"},       // no limit rather than a limit below depth 1
        {"nodelimit 5000", "5000\n"},
        {"nodelimit", "5000\n"},
        {"nodelimit -1", "0\n"},
        {"nodelimit 99999999999", "4294967295\n"},
        {"interrupt", "off\n"},
        {"interrupt on", "on\n"},
        {"interrupt", "on\n"},
        {".", "stat01: 0 0 0 0 0 \n"},
        {"random", ""}, {"otim 100", ""}, {"result 1-0 {White mates}", ""}, {"hint", ""},
        {"bk", ""}, {"computer", ""}, {"name Fairy-Max", ""}, {"rating 2000 1500", ""},
        {"xboard", ""}, {"accepted ping", ""}, {"rejected colors", ""}, {"acknowledged", ""},
        {"noise 100", ""}, {"draw", ""}, {"post", ""}, {"nopost", ""}, {"easy", ""}, {"hard", ""},
    };
    for (auto& c : tCases)
        EXPECT_EQ(Lines(std::string(c.szLine) + "\n"), c.szOut) << c.szLine;
    // "sd -4" left depth 0. "hard" came after "easy" in the table, so fEasy ends at 0.
    EXPECT_EQ(xb.depthLimit, 0);
    EXPECT_EQ(xb.fInterrupt, 1);
    EXPECT_EQ(xb.fEasy, 0);

    engine.nodes = 123456;
    // The stat01 line carries the engine's node count and the depth last passed to InfoDepth. The
    // other fields stay 0 here.
    xb.InfoDepth(7);
    EXPECT_EQ(Lines(".\n"), "stat01: 0 123456 7 0 0 \n");
}

TEST_F(XboardListener, HelpAfterTheListenerHelp)
{
    std::string s = Lines("help\n");
    // The listener's own help comes first, then the xboard section. The text must end with the sd
    // line and a blank line.
    EXPECT_NE(s.find("Engine Listener Commands\n~~~~~~~~~~~~~~~~~~~~~~~~\nwait [on|off] ... set wait mode\n\n"
                     "xboard interface commands\n~~~~~~~~~~~~~~~~~~~~~~~~~\nxboard .......... start xboard mode\n"),
              std::string::npos);
    EXPECT_NE(s.find("? ............... force the engine to move when it is active\n"), std::string::npos);
    EXPECT_TRUE(s.ends_with("sd [n] .......... set [get] search depth\n\n"));
    EXPECT_EQ(engine.nForced, 0);
    // Here "?" only forces a move: it prints nothing and adds one to nForced.
    EXPECT_EQ(Lines("?\n"), "");   // "?" is move-now here, not help
    EXPECT_EQ(engine.nForced, 1);
}

TEST_F(XboardListener, LevelAndSearchTime)
{
    struct {
        const char* szParams;
        int moves;
        uint32_t total, perMove;
    } tCases[] = {
        {"40 5:30 2", 40, 33000, 200},
        {"0 2 12", 0, 12000, 1200},
        {"0 1 0.1", 0, 6000, 10},       // the fractional increment xboard writes
        {"0 1 1.55", 0, 6000, 155},
        {"0 0:30 0.125", 0, 3000, 12},
        {"", 0, 0, 0},
        {"40", 40, 0, 0},
        {"-5 -1 -3", 0, 0, 0},
        {"x y z", 0, 0, 0},
        {"0 99999999999 99999999999", 0, 100000000, 1000000},
    };
    // The used times are preset, so the test can show that level leaves them alone.
    engine.clocks.clock[0] = 77;
    engine.clocks.clock[1] = 88;
    for (auto& c : tCases) {
        EXPECT_EQ(Lines(std::string("level ") + c.szParams + "\n"), "");
        for (int side = 0; side < 2; side++) {
            const CTimeControl& tc = engine.clocks.tc[side];
            EXPECT_EQ(tc.moves, c.moves) << c.szParams;
            EXPECT_EQ(tc.fResetClock, 0) << c.szParams;
            EXPECT_EQ(tc.total, c.total) << c.szParams;
            EXPECT_EQ(tc.perMove, c.perMove) << c.szParams;
            EXPECT_FALSE(tc.next) << c.szParams;
        }
    }
    EXPECT_EQ(engine.clocks.clock[0], 77u);   // used times stay
    EXPECT_EQ(engine.clocks.clock[1], 88u);

    struct {
        const char* szParams;
        uint32_t total;
    } tSt[] = {{"5", 500}, {"0.5", 50}, {"", 0}, {"-3", 0}, {"abc", 0}};
    for (auto& c : tSt) {
        Lines(std::string("st ") + c.szParams + "\n");
        for (int side = 0; side < 2; side++) {
            const CTimeControl& tc = engine.clocks.tc[side];
            EXPECT_EQ(tc.moves, 1);
            EXPECT_EQ(tc.fResetClock, 1);
            EXPECT_EQ(tc.total, c.total) << c.szParams;
            EXPECT_EQ(tc.perMove, 0u);
        }
    }
}

TEST_F(XboardListener, TimeLeavesTheEngineItsShareAfterTheMargin)
{
    struct {
        const char* szTime;
        uint32_t left;
    } tCases[] = {
        {"3000", 1500}, {"2001", 501}, {"2000", 1400}, {"1500", 900}, {"1201", 601},
        {"1200", 100}, {"700", 100}, {"601", 100}, {"600", 1}, {"500", 1}, {"1", 1},
        {"0", 1}, {"-50", 1},           // out of time: move at once
        {"99999", 30000},               // more than the control gives: the used time is 0
    };
    for (auto& c : tCases) {
        Lines("new\nforce\nlevel 0 5 0\n");
        // The used time is preset to 4321, yet every expected value depends only on the time sent,
        // so time replaces the used time.
        engine.clocks.clock[0] = 4321;
        Lines(std::string("time ") + c.szTime + "\ngo\n");
        uint32_t limit = engine.clocks.tc[0].TimeLimit(1);
        EXPECT_EQ(limit - engine.clocks.clock[0], c.left) << c.szTime;
        EXPECT_EQ(engine.gear, Active);
        EXPECT_EQ(xb.computerColour, 0);
        // Each time is applied once.
        engine.clocks.clock[0] = 10;
        engine.SetGear(Neutral);
        Lines("go\n");
        EXPECT_EQ(engine.clocks.clock[0], 10u) << c.szTime;
        engine.SetGear(Neutral);
    }
    // A time without a number leaves nothing pending.
    Lines("new\nforce\ntime\ngo\n");
    EXPECT_EQ(xb.ownTime, 0);
}

TEST_F(XboardListener, OpponentMoveStartsTheEngineWithTheBoardsTime)
{
    // 40 moves in 1 minute is a 6000 control. A time of 700 falls in the band that leaves 100.
    Lines("new\nlevel 40 1 0\ntime 700\n");
    EXPECT_EQ(engine.gear, Neutral);
    EXPECT_EQ(Lines("e2e4\n"), "1. e2e4\n");
    EXPECT_EQ(engine.gear, Active);
    // The engine plays side 1 here, so its control gets the reported time. The clocks run
    // (fStopped 0) once it starts.
    EXPECT_EQ(engine.clocks.tc[1].TimeLimit(1) - engine.clocks.clock[1], 100u);
    EXPECT_EQ(engine.clocks.fStopped, 0);

    // Force mode records; white/black/playother choose without starting.
    engine.SetGear(Neutral);
    Lines("force\ne7e5\n");
    EXPECT_EQ(engine.gear, Neutral);
    Lines("white\n");
    EXPECT_EQ(xb.computerColour, 0);
    EXPECT_EQ(xb.fForce, 0);
    EXPECT_EQ(engine.gear, Neutral);
    // With White to move after e7e5, playother takes Black. White's g1f3 then hands the engine its
    // move and starts it.
    Lines("playother\n");
    EXPECT_EQ(xb.computerColour, 1);
    Lines("g1f3\n");
    EXPECT_EQ(engine.gear, Active);
}

TEST_F(XboardListener, NewUndoAndRemove)
{
    Lines("force\ne2e4\ne7e5\ng1f3\nb8c6\n");
    // undo takes back one ply and remove takes back two, as the FENs show.
    Lines("undo\n");
    EXPECT_EQ(Fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    Lines("remove\n");
    EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    Lines("remove\nundo\n");   // past the start: nothing to take back
    EXPECT_EQ(Fen(), kszStart);

    Lines("white\nd2d4\n");
    engine.clocks.clock[0] = 500;
    xb.computerColour = 0;
    // new resets the colour to 1, leaves force mode, zeroes the used time, stops the clocks and
    // drops the game record.
    Lines("new\n");
    EXPECT_EQ(Fen(), kszStart);
    EXPECT_EQ(xb.computerColour, 1);
    EXPECT_EQ(xb.fForce, 0);
    EXPECT_EQ(engine.clocks.clock[0], 0u);
    EXPECT_EQ(engine.clocks.fStopped, 1);
    EXPECT_EQ(cursor.game.Root, nullptr);
}

TEST_F(XboardListener, SetBoard)
{
    Lines("force\ne2e4\n");
    struct {
        const char* szFEN;
        const char* szOut;
    } tCases[] = {
        {"8/8/8/8/8/8/8/8 w - - 0 1", "Error (illegal position): setboard 8/8/8/8/8/8/8/8 w - - 0 1\n"},
        {"4k3/8/8/8/8/8/8/4K2K w - - 0 1", "Error (illegal position): setboard 4k3/8/8/8/8/8/8/4K2K w - - 0 1\n"},
        {"4k3/8/8/8/8/8/8/3PK3 w - - 0 1", "Error (illegal position): setboard 4k3/8/8/8/8/8/8/3PK3 w - - 0 1\n"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "Error (illegal position): setboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\n"},
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "Error (illegal position): setboard 4k3/8/8/8/8/8/8/4K3 w K - 0 1\n"},
        {"garbage", "Error (illegal position): setboard garbage\n"},
        {"", "Error (illegal position): setboard \n"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "Error (illegal position): setboard rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"},
    };
    for (auto& c : tCases) {
        EXPECT_EQ(Lines(std::string("setboard ") + c.szFEN + "\n"), c.szOut) << c.szFEN;
        EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
        EXPECT_NE(cursor.game.Root, nullptr);   // the game stays too
    }
    engine.clocks.clock[1] = 300;
    // An accepted FEN is silent and taken as given, counters included. It drops the game record
    // and zeroes the used time of side 1.
    EXPECT_EQ(Lines("setboard 4k3/8/8/8/8/8/8/R3K2R b KQ - 3 40\n"), "");
    EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/R3K2R b KQ - 3 40");
    EXPECT_EQ(cursor.game.Root, nullptr);
    EXPECT_EQ(engine.clocks.clock[1], 0u);
    // The move number comes from the FEN's counter, 40.
    EXPECT_EQ(Lines("e8d8\n"), "40. e8d8\n");
}

TEST_F(XboardListener, EditMode)
{
    // The old protocol's way: Black to move is set up by a move first.
    Lines("force\ne2e4\n");
    // "#" empties the board, a piece letter and a square place a piece, "c" turns to Black's
    // pieces and "." ends. Black was to move after e2e4 and stays so, and Ke1 with Ra1 give White
    // the Q right.
    EXPECT_EQ(Lines("edit\n#\nKe1\nRa1\nc\nKe8\n.\n"), "");
    EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/R3K3 b Q - 0 1");

    struct {
        const char* szStream;
        const char* szOut;
        const char* szFEN;
    } tCases[] = {
        // Unknown characters are reported one by one and the mode goes on.
        {"#\nKe1\nZ!\nc\nKe8\n.\n",
         "Error: unknown edit command: Z\nError: unknown edit command: !\n", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"#\nKe1 \nC\nc\nKe8\n.\n",
         "Error: unknown edit command:  \nError: unknown edit command: C\n", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        // Lower-case pieces, "X" empties, blanks before the rank, squares off the board dropped.
        {"#\nke1\nqd1\nxd1\nnb 1\nKi1\nKe9\nKz0\nc\nKe8\n.\n", "", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1"},
        // A piece line cut short leaves the newline and the final "." their meaning.
        {"#\nK\nKe\nKe1\nc\nKe8\nK.\nping 1\n", "pong 1\n", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        // Both castling rights of each side from the kings and rooks at home.
        {"#\nKe1\nRa1\nRh1\nc\nKe8\nRa8\nRh8\n.\n", "", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        // Without "#" the old board is edited; rights of pieces gone are dropped.
        {"Xh1\nXh8\n.\n", "", "rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qq - 0 1"},
    };
    for (auto& c : tCases) {
        // After new, White is to move, so every FEN here ends in "w".
        Lines("new\n");
        EXPECT_EQ(Lines(std::string("edit\n") + c.szStream), c.szOut) << c.szStream;
        EXPECT_EQ(Fen(), c.szFEN) << c.szStream;
    }
    // An illegal result changes nothing.
    Lines("new\nforce\nd2d4\n");
    // A lone white king, then a pawn on the first rank: both are refused, and the position after
    // d2d4 remains.
    EXPECT_EQ(Lines("edit\n#\nKe1\n.\n"), "Error (illegal position)\n");
    EXPECT_EQ(Lines("edit\n#\nKe1\nPa1\nc\nKe8\n.\n"), "Error (illegal position)\n");
    EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");

    // Any bytes, and the end of input inside the mode.
    std::string sBytes = "edit\n";
    // Every byte except '.' is sent, so the mode never ends by its own command. The input ends
    // inside it, and the last output must be the illegal-position error.
    for (int b = 1; b < 256; b++)
        if (b != '.')
            sBytes += static_cast<char>(b);
    std::string s = Lines(sBytes);
    EXPECT_NE(s.find("Error: unknown edit command: "), std::string::npos);
    EXPECT_TRUE(s.ends_with("Error (illegal position)\n"));
}

TEST_F(XboardListener, PauseAndDepthSwallowTheNextLine)
{
    // The line after pause or depth is swallowed, whatever it holds. Only the second ping is
    // answered.
    EXPECT_EQ(Lines("pause\nping 1\nping 2\n"), "pong 2\n");
    EXPECT_EQ(Lines("depth\n5\nping 3\n"), "pong 3\n");
    EXPECT_EQ(Lines("pause\n"), "");   // no resume line: the input just ends
    // A 5000-character line is swallowed as one line, so the ping after it is read as a command.
    EXPECT_EQ(Lines(std::string("pause\n") + std::string(5000, 'r') + "\nping 4\n"), "pong 4\n");
}

TEST_F(XboardListener, ProposedMoveIsWrittenPlayedAndPondered)
{
    Lines("new\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nwhite\n");
    // The proposed move is written in coordinates and played on the engine's board, and the mate
    // is announced. The halfmove counter becomes 1.
    xb.OnProposeMove(Move("Ra8"));
    EXPECT_EQ(events.str(), "move a1a8\nWhite mates\n");
    EXPECT_EQ(Fen(), "R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1");
    EXPECT_EQ(engine.gear, Neutral);   // easy: no pondering
}

TEST_F(XboardListener, ProposedMoveLeadsToPonderingWhenHard)
{
    Lines("new\nhard\nwhite\n");
    // After "hard", proposing a move puts the engine into Ponder.
    xb.OnProposeMove(Move("e2e4"));
    EXPECT_EQ(events.str(), "move e2e4\n");
    EXPECT_EQ(engine.gear, Ponder);
    EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");

    // Promotions in lower case.
    events.str("");
    Lines("new\nsetboard 8/P6k/8/8/8/8/8/K7 w - - 0 1\nwhite\n");
    // The SAN promotion a8=N goes out as a7a8n, with the piece in lower case.
    xb.OnProposeMove(Move("a8=N"));
    EXPECT_EQ(events.str(), "move a7a8n\n");
}

TEST_F(XboardListener, DrawAndResign)
{
    xb.OnProposeDraw(0);
    xb.OnProposeDraw(1);
    xb.OnResign();
    // The three calls give four lines in all. Only the combined text is checked.
    EXPECT_EQ(events.str(), "draw\ndraw\nDraw\nresign\n");
}

TEST_F(XboardListener, DepthAndNodeLimitsStopOnlyAnActiveSearch)
{
    // Depth 3 is within "sd 3", so only depth 4 forces a move. 999 nodes is under the limit of
    // 1000, and reaching 1000 forces one.
    Lines("sd 3\nnodelimit 1000\n");
    engine.SetGear(Active);
    xb.InfoDepth(3);
    EXPECT_EQ(engine.nForced, 0);
    xb.InfoDepth(4);
    EXPECT_EQ(engine.nForced, 1);
    CGame pv;
    engine.nodes = 999;
    xb.InfoPV(pv, 0);
    EXPECT_EQ(engine.nForced, 1);
    engine.nodes = 1000;
    xb.InfoPV(pv, 0);
    EXPECT_EQ(engine.nForced, 2);

    // In Ponder and Infinite the same limits force nothing, so the count stays at 2.
    for (int gear : {Ponder, Infinite}) {
        engine.SetGear(gear);
        xb.InfoDepth(9);
        xb.InfoPV(pv, 0);
    }
    EXPECT_EQ(engine.nForced, 2);
}

TEST_F(XboardListener, ThinkingLines)
{
    CGame pv;
    // The principal variation 1.e4 e5 2.Nf3 is built on a copy of the engine's position. The copy
    // is advanced alongside so each move is parsed in its own position.
    pv.SetStart(engine.GetPosition());
    CGameCursor c(&pv);
    CPosition pos = engine.GetPosition();
    for (const char* sz : {"e2e4", "e7e5", "g1f3"}) {
        CMove mv;
        ASSERT_EQ(ParseSAN(pos, sz, mv), 0);
        c.AddMove(mv);
        c.Forward();
        pos.Play(mv);
    }
    engine.nodes = 4567;
    engine.clocks.clock[0] = 123;

    // Post off: nothing at any depth.
    for (int depth = 1; depth <= 4; depth++) {
        xb.InfoDepth(depth);
        xb.InfoPV(pv, 31);
    }
    EXPECT_EQ(events.str(), "");

    Lines("post\n");
    // Only depths 3 and 4 are written. A line gives the depth with a dot, the score, the time used
    // (123), the nodes (4567) and the moves in SAN. Blanks pad the depth and score to 17
    // characters in both lines.
    for (int depth = 1; depth <= 4; depth++) {
        xb.InfoDepth(depth);
        xb.InfoPV(pv, depth == 4 ? -12 : 31);
    }
    EXPECT_EQ(events.str(),
              "            3. 31 123 4567 e4 e5 Nf3\n"
              "           4. -12 123 4567 e4 e5 Nf3\n");

    events.str("");
    Lines("nopost\n");
    xb.InfoPV(pv, 0);
    EXPECT_EQ(events.str(), "");
}

TEST_F(XboardListener, GearShiftsStartTheClocks)
{
    // Entering Infinite starts stopped clocks. force stops them, and Neutral leaves them stopped.
    engine.clocks.SetStopped(1);
    engine.SetGear(Infinite);
    EXPECT_EQ(engine.clocks.fStopped, 0);
    Lines("force\n");
    EXPECT_EQ(engine.clocks.fStopped, 1);
    engine.SetGear(Neutral);
    EXPECT_EQ(engine.clocks.fStopped, 1);
}

TEST_F(XboardListener, AnalyzeStartsAnInfiniteSearchAtTheNextNormalEvent)
{
    Lines("analyze\n");
    EXPECT_EQ(engine.gear, Neutral);
    // analyze alone leaves the engine in Neutral. The infinite search starts at the next OnNormal.
    xb.OnNormal();
    EXPECT_EQ(engine.gear, Infinite);
    // A move, undo or a new position restarts the search on the new position.
    engine.SetGear(Neutral);
    // The move clears fAnalysisStarted, so the next OnNormal starts a new search on the new
    // position.
    EXPECT_EQ(Lines("e2e4\n"), "1. e2e4\n");
    EXPECT_EQ(xb.fAnalysisStarted, 0);
    xb.OnNormal();
    EXPECT_EQ(engine.gear, Infinite);
    for (const char* sz : {"undo\n", "new\n", "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"}) {
        Lines(sz);
        EXPECT_EQ(xb.fAnalysisStarted, 0) << sz;
        engine.SetGear(Neutral);
        xb.OnNormal();
        EXPECT_EQ(engine.gear, Infinite) << sz;
    }
    // exit leaves analysis: the engine returns to Neutral and fAnalyze is cleared.
    Lines("exit\n");
    EXPECT_EQ(engine.gear, Neutral);
    EXPECT_EQ(xb.fAnalyze, 0);
}

TEST_F(XboardListener, NormalEventReadsOnlyWhenALineWaits)
{
    CFakeStdin stdinPipe;
    std::istringstream in("ping 1\notim 500\ne7e5\nping 2\n");
    // Lines are read from this stream, while the stdin pipe only tells whether input is waiting.
    xb.SetInput(&in);
    Lines("new\nforce\ne2e4\nwhite\n");
    engine.SetGear(Ponder);

    // An interrupt signal without a line: nothing is read, the search goes on.
    RaiseAllUserFlags();
    // With no byte in the pipe, OnNormal clears the interrupt flag and reads nothing.
    xb.OnNormal();
    EXPECT_FALSE(xb.interruptFlag.IsSet());
    EXPECT_EQ(events.str(), "");
    EXPECT_EQ(engine.gear, Ponder);

    // A line while pondering: lines are answered until the opponent's move
    // gives the engine the move.
    stdinPipe.MakePending();
    // Lines are read until e7e5 gives the engine the move: ping 1 is answered, otim is silent, and
    // ping 2 stays unread.
    xb.OnNormal();
    EXPECT_EQ(events.str(), "pong 1\n1. e7e5\n");
    EXPECT_EQ(engine.gear, Active);

    // Thinking: the line waits for the move, unless interrupt is on.
    xb.OnNormal();
    EXPECT_EQ(engine.nForced, 0);
    xb.fInterrupt = 1;
    // Only with interrupt on does a waiting line force the move. With it off, even raised flags
    // force nothing and read nothing.
    xb.OnNormal();
    EXPECT_EQ(engine.nForced, 1);
    xb.fInterrupt = 0;
    RaiseAllUserFlags();
    xb.OnNormal();
    EXPECT_EQ(engine.nForced, 1);
    EXPECT_EQ(events.str(), "pong 1\n1. e7e5\n");

    // The board has gone: no line will come, so the engine moves now.
    std::istringstream ended("");
    xb.SetInput(&ended);
    // With the stream and the pipe both ended, OnNormal forces the move at once.
    stdinPipe.End();
    xb.OnNormal();
    EXPECT_EQ(engine.nForced, 2);
}

}  // namespace
