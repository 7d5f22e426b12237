// The UCI front end through the program's own pipes, as a client drives it.
// Searches that must repeat run under depth or node limits; time bounds are
// generous and only catch an engine that never answers in time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/position.h"
#include "ucisession.h"

namespace {

// The standard starting position in FEN. The tests compare the engine's position against FENAfter
// applied to this string.
const char kszStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Slack for a loaded machine: beyond it an answer counts as never coming.
constexpr double Slack = 15;

// Reads the monotonic steady clock as a number of seconds. Only differences between two readings
// mean anything, since the clock's epoch is unspecified.
double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The FEN after the coordinate moves, computed by the chess library.
std::string FENAfter(const std::string& fen, const std::vector<std::string>& moves)
{
    // The moves are replayed with the chess library, not the engine's own reader, so the expected
    // FEN is worked out independently of the code under test. On failure the returned text starts
    // with "bad move" or "illegal move". That text can never equal a real FEN, so a comparing test
    // fails and shows the culprit.
    CPosition pos;
    pos.SetFEN(fen.c_str(), 0);
    for (const std::string& s : moves) {
        CMove mv;
        if (ParseSAN(pos, s.c_str(), mv) != 0)
            return "bad move " + s;
        // A new generator is built for each ply because the position changes after every Play. A
        // nonzero result from FindMove is reported as an illegal move.
        CMoveGenerator gen(pos);
        if (gen.FindMove(mv) != 0)
            return "illegal move " + s;
        pos.Play(mv);
    }
    // GetFEN fills a buffer of FENBufferSize characters. The array converts to the returned
    // std::string.
    char sz[FENBufferSize];
    pos.GetFEN(sz, 0);
    return sz;
}

// The engine's position, read through the root's engine interface; the
// session is back in the UCI front end afterwards.
std::string EngineFEN(CUCISession& session)
{
    // The tokens are sent as separate lines. The final "uci" makes the front end answer with
    // uciok, which gives ReadUntil a definite end to the output of the earlier commands.
    for (const char* sz : {"p", "engine", "pos", "fen", "x", "x", "uci"})
        session.Send(sz);
    for (const std::string& line : session.ReadUntil("uciok", Slack)) {
        // The FEN is the rest of the line after the "ConstPosition>" marker, whose length is 14.
        // The size test requires at least one character after it. If no line carries the marker,
        // the empty string is returned, and it never matches an expected FEN.
        std::size_t k = line.find("ConstPosition>");
        if (k != std::string::npos && line.size() > k + 14)
            return line.substr(k + 14);
    }
    return "";
}

// The lines after the handshake, up to and including the first bestmove.
std::vector<std::string> GoUntilBestMove(CUCISession& session, const std::string& go, double seconds)
{
    // ReadUntil's result ends with the bestmove line, so callers read the answer from lines.back()
    // once fFound is checked.
    session.Send(go);
    return session.ReadUntil("bestmove", seconds);
}

// Counts lines that begin with prefix. For example, "bestmove" counts every answer, whatever the
// move.
int Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<int>(LinesStarting(lines, prefix).size());
}

}  // namespace

// The startup exchange is read when the session is built. fFound is asserted before its lines are
// used, because a missing uciok would leave too few lines.
TEST(UCI, FirstLineIsAnsweredOnALineOfItsOwn)
{
    CUCISession session;
    ASSERT_TRUE(session.fFound);
    const std::vector<std::string>& lines = session.startLines;
    // Only the last four startup lines are fixed, so they are indexed back from n. Anything
    // printed before the prompt line is not checked.
    ASSERT_GE(lines.size(), 4u);
    const std::size_t n = lines.size();
    // The root's prompt ends its own line; the answer follows on fresh ones.
    EXPECT_EQ(lines[n - 4], "(@n)EngineControl>");
    EXPECT_EQ(lines[n - 3], "id name Quarn 0052");
    EXPECT_EQ(lines[n - 2], "id author The Quarn developers");
    EXPECT_EQ(lines[n - 1], "uciok");

    // The front end's own uci gives the same answer, and isready its reply.
    session.Send("uci");
    session.Send("isready");
    // ReadUntil collects up to and including the first readyok. The expected vector therefore ends
    // with it, and any extra line from the second uci would show up as a mismatch.
    std::vector<std::string> again = session.ReadUntil("readyok", Slack);
    EXPECT_EQ(again, (std::vector<std::string>{"id name Quarn 0052", "id author The Quarn developers",
                                               "uciok", "readyok"}));
}

TEST(UCI, QuietCommandsAndErrors)
{
    CUCISession session;
    // Of these nine commands only the unknown one writes anything. Its error names just the first
    // word, "foo", and not "bar". A bare setoption, stop with no search running, a repeated stop
    // and debug without an argument all stay silent.
    for (const char* sz : {"foo bar", "setoption name Hash value 32", "setoption", "ucinewgame", "ponderhit",
                           "stop", "stop", "debug", "isready"})
        session.Send(sz);
    std::vector<std::string> lines = session.ReadUntil("readyok", Slack);
    EXPECT_EQ(lines, (std::vector<std::string>{"info string error: unknown command: foo", "readyok"}));

    // The 13 lines counted back from the end are the 12 help lines, the last of them blank, plus
    // readyok. lines.end() - 1 leaves readyok out. Whatever comes before the help is not checked.
    session.Send("?");
    session.Send("isready");
    lines = session.ReadUntil("readyok", Slack);
    ASSERT_GE(lines.size(), 13u);
    std::vector<std::string> help(lines.end() - 13, lines.end() - 1);
    EXPECT_EQ(help, (std::vector<std::string>{
                        "UCI Commands", "~~~~~~~~~~~~", "uci ............. boot interface",
                        "debug [on|off] .. set debug mode", "isready ......... test engine ready",
                        "setoption ....... set option", "position ........ set position (and moves)",
                        "Go .............. start thinking", "stop ............ stop thinking",
                        "ponderhit ....... ponder hit", "quit ............ quit program", ""}));
}

TEST(UCI, DebugEchoesEachLineAndShowsEngineMessages)
{
    CUCISession session;
    session.Send("debug on");
    session.Send("isready");
    session.Send("debug off");
    session.Send("isready");
    // Two reads are needed because each ReadUntil stops at the first readyok. The expected lines
    // show the echo is written before a command takes effect: "debug off" is still echoed, and the
    // isready after it is not.
    std::vector<std::string> lines = session.ReadUntil("readyok", Slack);
    std::vector<std::string> more = session.ReadUntil("readyok", Slack);
    lines.insert(lines.end(), more.begin(), more.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"info string pszCommand = isready",
                                               "info string pszParameters = ", "readyok",
                                               "info string pszCommand = debug",
                                               "info string pszParameters = off", "readyok"}));

    // Engine messages only with debug on, one line each.
    lines = GoUntilBestMove(session, "go depth 1", Slack);
    // Debug is off again here, so this depth-1 search must give no InfoGeneral line at all.
    EXPECT_EQ(Count(lines, "info string InfoGeneral"), 0);
    session.Send("debug on");
    lines = GoUntilBestMove(session, "go depth 1", Slack);
    EXPECT_GE(Count(lines, "info string InfoGeneral: Time limits = "), 1);
    // Every line of the debug-on search must be non-empty. A message split by a stray line break
    // would give an empty line.
    for (const std::string& s : lines)
        EXPECT_FALSE(s.empty());
}

// One position command and what it should leave behind. szName becomes the test name, expectedFEN
// is the engine's position afterwards, and expectedLines are the lines written before readyok,
// empty when the command is silent.
struct CPositionCase {
    const char* szName;
    std::string command;
    std::string expectedFEN;
    std::vector<std::string> expectedLines;
};

class UCIPosition : public ::testing::TestWithParam<CPositionCase> {};

TEST_P(UCIPosition, SetsTheEngine)
{
    const CPositionCase& c = GetParam();
    CUCISession session;
    // A known position first, so that a refused one shows what is kept.
    session.Send("position startpos moves d2d4");
    session.Send(c.command);
    session.Send("isready");
    std::vector<std::string> lines = session.ReadUntil("readyok", Slack);
    // Drops the trailing readyok, so that only the command's own error lines are compared.
    lines.pop_back();
    EXPECT_EQ(lines, c.expectedLines);
    // EngineFEN goes through the root interface and comes back. It runs last, after the output has
    // been compared.
    EXPECT_EQ(EngineFEN(session), c.expectedFEN);
}

// 1.e4 e5 2.Nf3 Nc6 with White to move. After f1c4 g8f6 the square between king and rook is empty,
// so the Castling case can play e1g1.
const char kszMiddle[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

// In BadTokenSkipped each bad token gets its own error, which quotes the rest of the line from
// that token. The second e2e4 is refused, e7e5 still plays, and e7e8q is refused: two errors, and
// the position of 1.e4 e5. BrokenFen and FenWordAlone fail parsing and then the legality check,
// while IllegalPosition fails only the check. All three leave the baseline d2d4 position.
INSTANTIATE_TEST_SUITE_P(
    Cases, UCIPosition,
    ::testing::Values(
        CPositionCase{"StartposMoves", "position startpos moves e2e4 e7e5",
                      FENAfter(kszStart, {"e2e4", "e7e5"}), {}},
        CPositionCase{"FenMoves", std::string("position fen ") + kszMiddle + " moves f1c4 g8f6",
                      FENAfter(kszMiddle, {"f1c4", "g8f6"}), {}},
        // Without the counters the reader still stops before "moves".
        CPositionCase{"FenWithoutCounters",
                      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves g1f3",
                      FENAfter(kszStart, {"g1f3"}), {}},
        CPositionCase{"BadTokenSkipped", "position startpos moves e2e4 e2e4 e7e5 e7e8q",
                      FENAfter(kszStart, {"e2e4", "e7e5"}),
                      {"info string error parsing moves at: e2e4 e7e5 e7e8q",
                       "info string error parsing moves at: e7e8q"}},
        CPositionCase{"Promotion", "position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 60 moves e7e8n",
                      FENAfter("8/4P1k1/8/8/8/8/8/4K3 w - - 0 60", {"e7e8n"}), {}},
        CPositionCase{"Castling", std::string("position fen ") + kszMiddle + " moves f1c4 g8f6 e1g1",
                      FENAfter(kszMiddle, {"f1c4", "g8f6", "e1g1"}), {}},
        // Refused positions keep the engine where it was, moves and all.
        CPositionCase{"BrokenFen", "position fen rnbqkbnr/pppppppp/8/8 x moves e2e4",
                      FENAfter(kszStart, {"d2d4"}),
                      {"info string error: could not parse FEN", "info string error: illegal position"}},
        CPositionCase{"IllegalPosition", "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4",
                      FENAfter(kszStart, {"d2d4"}), {"info string error: illegal position"}},
        CPositionCase{"FenWordAlone", "position fen", FENAfter(kszStart, {"d2d4"}),
                      {"info string error: could not parse FEN", "info string error: illegal position"}}),
    [](const ::testing::TestParamInfo<CPositionCase>& p) { return p.param.szName; });

TEST(UCI, LongGameOnOneLine)
{
    // 800 plies, far beyond the console's line buffer, and a position that
    // has occurred many times: the engine must still find a legal move.
    std::string line = "position startpos moves";
    // 200 rounds of four knight moves bring every knight home, so the starting position recurs 200
    // times. e2e4 is then added, giving 801 moves. The command is 23 + 801 × 5 = 4028 characters
    // long.
    std::vector<std::string> moves;
    for (int k = 0; k < 200; k++)
        for (const char* sz : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
            line += std::string(" ") + sz;
            moves.push_back(sz);
        }
    moves.push_back("e2e4");
    line += " e2e4";
    CUCISession session;
    session.Send(line);
    session.Send("isready");
    // Only readyok is expected, so the long line must be taken without any error.
    EXPECT_EQ(session.ReadUntil("readyok", Slack), (std::vector<std::string>{"readyok"}));
    std::string fen = FENAfter(kszStart, moves);
    EXPECT_EQ(EngineFEN(session), fen);
    std::vector<std::string> lines = GoUntilBestMove(session, "go depth 2", Slack);
    // The assert comes before lines.back() is used; without it an empty result would be read out
    // of range.
    ASSERT_TRUE(session.fFound);
    EXPECT_TRUE(IsLegalIn(fen, BestMoveOf(lines.back()))) << lines.back();
}

TEST(UCI, ManyBadTokensGiveBoundedErrors)
{
    std::string line = "position startpos moves";
    // 3000 copies of a token that is not a move. Quoting the whole remaining line for the first
    // error would take about 12000 characters, so the 260-character bound forces the quoted rest
    // to be cut short.
    for (int k = 0; k < 3000; k++)
        line += " zz9";
    CUCISession session;
    session.Send(line);
    session.Send("isready");
    std::vector<std::string> lines = session.ReadUntil("readyok", Slack);
    ASSERT_TRUE(session.fFound);
    // Each token gets its own error, 3000 in all. The prefix matches whatever follows the first
    // "zz9".
    EXPECT_EQ(Count(lines, "info string error parsing moves at: zz9"), 3000);
    for (const std::string& s : lines)
        EXPECT_LE(s.size(), 260u);
    // The error lines come first. Entry k reports token k + 1 with 3000 - k tokens left, so entry
    // 2998 quotes exactly the last two.
    EXPECT_EQ(lines[2998], "info string error parsing moves at: zz9 zz9");
}

TEST(UCI, GoThenStopGivesExactlyOneBestMove)
{
    CUCISession session;
    session.Send("position startpos moves e2e4");
    session.Send("go");
    // A bare go searches until stop, answering isready meanwhile.
    std::vector<std::string> lines = session.ReadUntil("info depth 2", Slack);
    ASSERT_TRUE(session.fFound);
    session.Send("isready");
    lines = session.ReadUntil("readyok", Slack);
    ASSERT_TRUE(session.fFound);
    EXPECT_EQ(Count(lines, "bestmove"), 0);
    // Another half second without a bestmove shows a bare go does not end by itself.
    lines = session.ReadFor(0.5);
    EXPECT_EQ(Count(lines, "bestmove"), 0);

    session.Send("stop");
    lines = session.ReadUntil("bestmove", Slack);
    ASSERT_TRUE(session.fFound);
    EXPECT_TRUE(IsLegalIn(FENAfter(kszStart, {"e2e4"}), BestMoveOf(lines.back()))) << lines.back();

    // A stop after the answer, and a second one, write nothing.
    session.Send("stop");
    session.Send("stop");
    session.Send("isready");
    EXPECT_EQ(session.ReadUntil("readyok", Slack), (std::vector<std::string>{"readyok"}));
}

TEST(UCI, InfiniteSearchThatEndsWaitsForStop)
{
    // Mate is found at once; the answer still waits for stop.
    CUCISession session;
    // White mates in one with a1a8. Under go infinite the search can find this at once, yet 1.5 s
    // of output must hold no bestmove until stop is sent.
    session.Send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    session.Send("go infinite");
    std::vector<std::string> lines = session.ReadFor(1.5);
    EXPECT_EQ(Count(lines, "bestmove"), 0);
    session.Send("stop");
    lines = session.ReadUntil("bestmove", Slack);
    ASSERT_TRUE(session.fFound);
    EXPECT_EQ(lines.back(), "bestmove a1a8");
}

// A go command to test, in a position given after the word "position". seconds is also the time
// added to Slack for both the wait and the elapsed-time check.
struct CLimitCase {
    const char* szName;
    const char* szPosition;
    const char* szGo;
    double      seconds;   // the time the client gave, 0 for none
};

class UCIGo : public ::testing::TestWithParam<CLimitCase> {};

TEST_P(UCIGo, AnswersALegalMoveInTime)
{
    const CLimitCase& c = GetParam();
    CUCISession session;
    session.Send(std::string("position ") + c.szPosition);
    // The position is read before go, so the answer is checked for legality against what the
    // engine actually holds.
    std::string fen = EngineFEN(session);
    double t0 = Seconds();
    // For example, Clock gives 2 + 15 = 17 s to answer, and MoveTimeZero gives 15 s.
    std::vector<std::string> lines = GoUntilBestMove(session, c.szGo, c.seconds + Slack);
    double elapsed = Seconds() - t0;
    ASSERT_TRUE(session.fFound) << c.szGo;
    EXPECT_LE(elapsed, c.seconds + Slack);
    EXPECT_TRUE(IsLegalIn(fen, BestMoveOf(lines.back()))) << lines.back();
    // Exactly one answer.
    session.Send("isready");
    lines = session.ReadUntil("readyok", Slack);
    EXPECT_EQ(Count(lines, "bestmove"), 0);
}

// The zero, negative and missing numbers must still give an answer. The huge wtime is beyond 64
// bits, and depth 2 bounds that search. In SlowIterationLongClock the wait is 5 + 15 = 20 s, which
// is half of the 40 s clock, so the case passes only if the engine spends well under half.
INSTANTIATE_TEST_SUITE_P(
    Cases, UCIGo,
    ::testing::Values(
        CLimitCase{"Clock", "startpos", "go wtime 2000 btime 2000 winc 100 binc 100", 2},
        CLimitCase{"ClockMovesToGo", "startpos moves e2e4", "go wtime 3000 btime 1500 movestogo 1", 1.5},
        // Black's clock, not White's generous one, rules Black's move.
        CLimitCase{"BlacksClock", "startpos moves e2e4", "go wtime 600000 btime 800 winc 0 binc 0", 0.8},
        CLimitCase{"ZeroTime", "startpos", "go wtime 0 btime 0", 0},
        CLimitCase{"NegativeTime", "startpos", "go wtime -300 btime -300 winc -5", 0},
        CLimitCase{"MissingNumbers", "startpos", "go wtime btime movestogo", 0},
        CLimitCase{"MoveTime", "startpos", "go movetime 300", 0.3},
        CLimitCase{"MoveTimeZero", "startpos", "go movetime 0", 0},
        CLimitCase{"Depth", "startpos", "go depth 3", 0},
        CLimitCase{"DepthZero", "startpos", "go depth 0", 0},
        CLimitCase{"Nodes", "startpos", "go nodes 20000", 0},
        CLimitCase{"NodesZero", "startpos", "go nodes 0", 0},
        CLimitCase{"HugeNumbersWithDepth", "startpos",
                   "go wtime 99999999999999999999 btime 99999999999999999999 winc 999999999999 movestogo "
                   "999999999 depth 2", 0},
        CLimitCase{"SearchMovesSkipped", "startpos", "go searchmoves e2e4 d2d4 depth 2", 0},
        CLimitCase{"OneLegalMove", "fen 7k/8/6K1/8/8/8/8/R7 b - - 0 1", "go wtime 600000 btime 600000", 0},
        // The client's clock holds even when the search is slow to finish
        // an iteration.
        CLimitCase{"SlowIteration", "fen 8/1p6/6k1/6P1/2K5/7r/p5n1/8 w - - 0 56",
                   "go wtime 1000 btime 1000 winc 100 binc 100", 1},
        // Nor may one such move take most of a long clock: half of 40 s
        // is far more than the move's share.
        CLimitCase{"SlowIterationLongClock",
                   "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 d2d3 f8d6 c1g5 g8f6 e1g1 e8g8 "
                   "h2h3 h7h6 g5h4 c8e6 d3d4 g7g5 d4e5 g5h4 e5d6 c7d6 d1d4 f6e8 b1c3 c6c5 d4e3 d8f6 e4e5 "
                   "d6e5 f3e5 f6f5 e3c5 a8c8 c5d4 f5c2 d4b6 c8c7 g1h1 c2f5 e5g4 f5f4 g4h6 f4h6 b6e3 h6e3 "
                   "f2e3 e8d6 e3e4 f7f5 f1e1 c7c5 e4f5 e6f5 a1d1 d6c4 b2b4 c5e5 e1f1 c4e3 f1f5 e3f5 a2a3 "
                   "e5e3 c3b1 f5g3 h1h2 f8f1 d1f1 g3f1 h2g1 f1g3 g1f2 e3e2 f2f3 e2b2 f3g4 b2b1 g4h4 b1b3 "
                   "a3a4 g3f5 h4g5 f5e3 g2g4 b3b4 a4a5 g8f7 g5h4 b4b5 h4g3 b5a5 g3f3 a5a3 g4g5 f7g6 f3f4 "
                   "e3g2 f4e4 a3h3 e4d4 a6a5 d4c4 a5a4 c4b4 a4a3 b4c4 a3a2",
                   "go wtime 40000 btime 40000", 5}),
    [](const ::testing::TestParamInfo<CLimitCase>& p) { return p.param.szName; });

TEST(UCI, DepthAndNodeLimitsRepeat)
{
    // Each limit runs in two fresh sessions. The bestmove and the whole sequence of "info depth"
    // lines must match, so these limits must give a repeatable search.
    for (const char* szGo : {"go depth 4", "go nodes 30000"}) {
        std::string answers[2];
        std::vector<std::string> depths[2];
        for (int k = 0; k < 2; k++) {
            CUCISession session;
            session.Send("position startpos moves e2e4 c7c5");
            std::vector<std::string> lines = GoUntilBestMove(session, szGo, 120);
            ASSERT_TRUE(session.fFound) << szGo;
            answers[k] = lines.back();
            depths[k] = LinesStarting(lines, "info depth");
        }
        EXPECT_EQ(answers[0], answers[1]) << szGo;
        EXPECT_EQ(depths[0], depths[1]) << szGo;
        if (std::string(szGo) == "go depth 4") {
            // The depth lines carry the bare depth, and the last one must be the limit itself.
            EXPECT_EQ(depths[0].back(), "info depth 4");
        }
    }
}

TEST(UCI, PonderHitAndPonderStop)
{
    const std::string fen = FENAfter(kszStart, {"e2e4", "e7e5"});
    {
        CUCISession session;
        session.Send("position startpos moves e2e4 e7e5");
        session.Send("go ponder wtime 1000 btime 1000");
        // Pondering goes on well past the time the go gave.
        std::vector<std::string> lines = session.ReadFor(2);
        EXPECT_EQ(Count(lines, "bestmove"), 0);
        EXPECT_GE(Count(lines, "info depth"), 1);
        double t0 = Seconds();
        session.Send("ponderhit");
        lines = session.ReadUntil("bestmove", 1 + Slack);
        ASSERT_TRUE(session.fFound);
        EXPECT_LE(Seconds() - t0, 1 + Slack);
        EXPECT_TRUE(IsLegalIn(fen, BestMoveOf(lines.back()))) << lines.back();
        // After the answer a second ponderhit and a stop must write nothing before readyok.
        session.Send("ponderhit");
        session.Send("stop");
        session.Send("isready");
        EXPECT_EQ(session.ReadUntil("readyok", Slack), (std::vector<std::string>{"readyok"}));
    }
    {
        CUCISession session;
        session.Send("position startpos moves e2e4 e7e5");
        session.Send("go ponder wtime 100000 btime 100000");
        // The stop is sent once depth 2 is reported, so it ends a ponder search that is already
        // under way.
        session.ReadUntil("info depth 2", Slack);
        session.Send("stop");
        std::vector<std::string> lines = session.ReadUntil("bestmove", Slack);
        ASSERT_TRUE(session.fFound);
        EXPECT_TRUE(IsLegalIn(fen, BestMoveOf(lines.back()))) << lines.back();
    }
}

TEST(UCI, MateScoresAndNoLegalMove)
{
    // A case gives the FEN, the expected start of the last score line ("" to skip the score
    // check), and the exact bestmove (null to accept any legal move).
    struct CCase {
        const char* szFEN;
        const char* szScore;
        const char* szBestMove;
    };
    // In the third position Black is lost, so the score must begin "mate -". The mated and
    // stalemated cases have no legal move and must answer "bestmove 0000".
    for (const CCase& c : {
             CCase{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "info score mate 1", "bestmove a1a8"},
             CCase{"7k/8/6K1/8/8/8/8/R7 b - - 0 1", "", "bestmove h8g8"},   // a single move: no search
             CCase{"k7/7p/1K6/8/8/8/8/2Q5 b - - 0 1", "info score mate -", nullptr},
             CCase{"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "", "bestmove 0000"},   // mated
             CCase{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "bestmove 0000"},      // stalemate
         }) {
        CUCISession session;
        session.Send(std::string("position fen ") + c.szFEN);
        std::vector<std::string> lines = GoUntilBestMove(session, "go depth 6", Slack);
        ASSERT_TRUE(session.fFound) << c.szFEN;
        if (*c.szScore) {
            ASSERT_FALSE(LinesStarting(lines, "info score").empty()) << c.szFEN;
            EXPECT_EQ(LinesStarting(lines, "info score").back().substr(0, std::strlen(c.szScore)), c.szScore)
                << c.szFEN;
        }
        if (c.szBestMove) {
            EXPECT_EQ(lines.back(), c.szBestMove) << c.szFEN;
        } else {
            EXPECT_TRUE(IsLegalIn(c.szFEN, BestMoveOf(lines.back()))) << lines.back();
        }
        // "info score cp " is 14 characters long. stoi reads the number after it and stops at the
        // next blank, and any centipawn score must stay below 32000 in size.
        for (const std::string& s : LinesStarting(lines, "info score cp"))
            EXPECT_LT(std::abs(std::stoi(s.substr(14))), 32000) << s;
    }
}

TEST(UCI, WrongOrderStillAnswersEveryGo)
{
    int code = -1;
    // go before any position, a go during a search, a position during a
    // search, and the end of input during a search: one bestmove per go.
    std::vector<std::string> lines = RunUCI(
        "go depth 2\n"
        "go infinite\n"
        "go infinite\n"
        "position startpos moves e2e4\n"
        "go infinite\n",
        &code);
    EXPECT_EQ(code, 0);
    std::vector<std::string> answers = LinesStarting(lines, "bestmove");
    ASSERT_EQ(answers.size(), 4u);
    // The first three answers belong to the starting position. The position sent during the third
    // go only takes effect for the fourth, whose answer must fit the position after e2e4.
    for (int k = 0; k < 3; k++)
        EXPECT_TRUE(IsLegalIn(kszStart, BestMoveOf(answers[k]))) << answers[k];
    EXPECT_TRUE(IsLegalIn(FENAfter(kszStart, {"e2e4"}), BestMoveOf(answers[3]))) << answers[3];
}

TEST(UCI, QuitEndsTheProgram)
{
    int code = -1;
    // The isready after quit gets no answer, so exactly one readyok is seen, and the exit code
    // must be 0.
    std::vector<std::string> lines = RunUCI("isready\nquit\nisready\n", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Count(lines, "readyok"), 1);
}
