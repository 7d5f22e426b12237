// The program under the xboard protocol as a board drives it: lines through
// pipes, answers read back as they come. Searches are bounded by depth or
// nodes, so the moves do not depend on the machine's speed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/position.h"
#include "pipeproc.h"

namespace {

const char kszFeatures[] =
    "feature done=0\nfeature ping=1\nfeature playother=1\nfeature setboard=1\n"
    "feature myname=\"Quarn 0052\"\nfeature variants=\"normal,nocastle\"\nfeature colors=0\n"
    "feature pause=1\nfeature done=1\n";

// Opens the front end as xboard does and drops what came before.
void OpenXboard(CPipeProcess& p, int version = 2)
{
    ASSERT_TRUE(p.Started());
    p.Send("xboard\n");
    if (version > 1) {
        p.Send("protover 2\n");
        ASSERT_TRUE(p.WaitFor("feature done=1\n"));
    } else {
        p.Send("ping 0\n");
        ASSERT_TRUE(p.WaitFor("pong 0\n"));
    }
    p.Take();
}

std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The coordinate move of a "move" line, played on pos when it is legal there.
::testing::AssertionResult PlayLegal(CPosition& pos, const std::string& szCoordinates)
{
    CMove mv;
    if (ParseSAN(pos, szCoordinates.c_str(), mv) != 0)
        return ::testing::AssertionFailure() << "unreadable move " << szCoordinates;
    CMoveGenerator gen(pos);
    if (gen.FindMove(mv) != 0 || MoveToCoordinates(mv) != szCoordinates)
        return ::testing::AssertionFailure() << "illegal move " << szCoordinates;
    pos.Play(mv);
    return ::testing::AssertionSuccess();
}

bool IsCoordinates(const std::string& s)
{
    if (s.size() != 4 && s.size() != 5)
        return false;
    for (int k = 0; k < 4; k++)
        if (k % 2 == 0 ? (s[k] < 'a' || s[k] > 'h') : (s[k] < '1' || s[k] > '8'))
            return false;
    return s.size() == 4 || std::string("qrbn").find(s[4]) != std::string::npos;
}

// The move of the first whole "move" line in the text, or "".
std::string MoveOf(const std::string& text)
{
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (line.starts_with("move ") && IsCoordinates(line.substr(5)))
            return line.substr(5);
    }
    return "";
}

// A thinking line: blanks, depth, ". ", score, time, nodes, then the moves.
struct CThinking {
    size_t      padding = 0;
    size_t      head = 0;     // the text from the depth to the blank before the moves
    int         depth = 0;
    std::string moves;
};

bool ParseThinking(const std::string& line, CThinking& t)
{
    size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos)
        return false;
    t.padding = p;
    auto number = [&](bool fSigned) {
        size_t q = p;
        if (fSigned && q < line.size() && line[q] == '-')
            q++;
        size_t digits = q;
        while (q < line.size() && line[q] >= '0' && line[q] <= '9')
            q++;
        if (q == digits)
            return std::string();
        std::string v = line.substr(p, q - p);
        p = q;
        return v;
    };
    std::string sDepth = number(false);
    if (sDepth.empty() || line.compare(p, 2, ". ") != 0)
        return false;
    p += 2;
    for (int k = 0; k < 3; k++) {
        if (number(k == 0).empty() || p >= line.size() || line[p] != ' ')
            return false;
        p++;
    }
    if (p >= line.size())
        return false;
    t.head = p - t.padding;
    t.depth = std::stoi(sDepth);
    t.moves = line.substr(p);
    return true;
}

// Waits for a whole "move" line (the program writes a line in several
// pieces) or a draw claim, and returns everything that came.
std::string TakeMove(CPipeProcess& p)
{
    for (int k = 0; k < 400; k++) {
        std::string pending = p.Pending();
        if (!MoveOf("\n" + pending).empty() || pending.find("Draw\n") != std::string::npos)
            break;
        p.Drain(10, 50);
    }
    p.Drain(20, 100);
    return p.Take();
}

int GameOver(const CPosition& pos)
{
    CMoveGenerator gen(pos);
    return gen.GetResult() != CMoveGenerator::NotTerminated || pos.Reversibles >= 100;
}

TEST(XboardProcess, FirstReplyOnItsOwnLineAfterTheRootsPrompt)
{
    CPipeProcess p;
    ASSERT_TRUE(p.Started());
    p.Send("xboard\nprotover 2\nping 7\n");
    ASSERT_TRUE(p.WaitFor("pong 7\n"));
    std::string s = p.Take();
    size_t at = s.find("(@n)EngineControl>");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(s.substr(at), std::string("(@n)EngineControl>\n") + kszFeatures + "pong 7\n");
    p.Send("quit\n");
    EXPECT_EQ(p.WaitExit(), 0);
}

TEST(XboardProcess, ProtocolOneGetsNoFeaturesAndPLeavesToTheRoot)
{
    CPipeProcess p;
    p.Send("xboard\nprotover 1\nping\np\necho back\n");
    ASSERT_TRUE(p.WaitFor("back\n"));
    std::string s = p.Take();
    s = s.substr(0, s.find("back\n") + 5);   // the root's next prompt may follow
    EXPECT_EQ(s.substr(s.find("(@n)EngineControl>")), "(@n)EngineControl>\npong \n(@n)EngineControl>back\n");
    p.CloseInput();
    EXPECT_EQ(p.WaitExit(), 0);
}

TEST(XboardProcess, WhiteMoveIsEchoedBeforeTheEngineAnswersAsBlack)
{
    CPipeProcess p;
    OpenXboard(p);
    p.Send("new\nsd 2\ne2e4\n");
    ASSERT_TRUE(p.WaitFor("\nmove "));
    std::string s = TakeMove(p);
    EXPECT_TRUE(s.starts_with("2\n1. e2e4\nmove ")) << s;
    CPosition pos;
    pos.Reset();
    ASSERT_TRUE(PlayLegal(pos, "e2e4"));
    EXPECT_TRUE(PlayLegal(pos, MoveOf(s)));
    p.Send("quit\n");
    EXPECT_EQ(p.WaitExit(), 0);
}

TEST(XboardProcess, ForceThenMovesThenGo)
{
    CPipeProcess p;
    OpenXboard(p);
    p.Send("new\nforce\ne2e4\ne7e5\nNf3\nsd 2\nnodelimit\ngo\n");
    ASSERT_TRUE(p.WaitFor("\nmove "));
    std::string s = TakeMove(p);
    EXPECT_TRUE(s.starts_with("1. e2e4\n1. e7e5\n2. Nf3\n2\n0\nmove ")) << s;
    CPosition pos;
    pos.Reset();
    for (const char* sz : {"e2e4", "e7e5", "g1f3"})
        ASSERT_TRUE(PlayLegal(pos, sz));
    EXPECT_TRUE(PlayLegal(pos, MoveOf(s)));
}

// Thinking lines: depth, score, time, nodes right-aligned in 27 columns,
// then the variation in SAN; none for depths 1 and 2.
TEST(XboardProcess, ThinkingLinesFromDepthThreeWhenPosted)
{
    for (int fPost : {1, 0}) {
        CPipeProcess p;
        OpenXboard(p);
        p.Send(std::string(fPost ? "post\n" : "nopost\n") + "sd 4\ngo\n");
        ASSERT_TRUE(p.WaitFor("\nmove "));
        std::string sOut = TakeMove(p);
        int nThinking = 0, maxDepth = 0;
        for (const std::string& line : SplitLines(sOut)) {
            CThinking t;
            if (!ParseThinking(line, t))
                continue;
            nThinking++;
            maxDepth = std::max(maxDepth, t.depth);
            EXPECT_GE(t.depth, 3) << line;
            EXPECT_LE(t.depth, 4) << line;
            EXPECT_EQ(t.padding, t.head < 27 ? 27 - t.head : 0) << line;
            CMove mv;
            CPosition start;
            start.Reset();
            std::string first = t.moves.substr(0, t.moves.find(' '));
            EXPECT_EQ(ParseSAN(start, first.c_str(), mv), 0) << line;
        }
        if (fPost) {
            EXPECT_GT(nThinking, 0);
            EXPECT_EQ(maxDepth, 4);
        } else {
            EXPECT_EQ(nThinking, 0);
        }
    }
}

TEST(XboardProcess, NodeLimitMakesTheEngineMove)
{
    CPipeProcess p;
    OpenXboard(p);
    p.Send("nodelimit 3000\nnodelimit\ngo\n");
    ASSERT_TRUE(p.WaitFor("\nmove "));
    std::string s = TakeMove(p);
    EXPECT_TRUE(s.starts_with("3000\n3000\nmove ")) << s;
    p.Send(".\n");
    ASSERT_TRUE(p.WaitFor("stat01: 0 "));
    ASSERT_TRUE(p.WaitFor(" 0 0 \n"));
}

TEST(XboardProcess, MatingMoveIsFollowedByItsMateLine)
{
    CPipeProcess p;
    OpenXboard(p);
    p.Send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nsd 3\ngo\n");
    ASSERT_TRUE(p.WaitFor("White mates\n"));
    EXPECT_EQ(p.Take(), "3\nmove a1a8\nWhite mates\n");
}

TEST(XboardProcess, AnalyzeFollowsMovesAndUndoUntilExit)
{
    CPipeProcess p;
    OpenXboard(p);
    // The first move of a thinking line that came after the marker text.
    auto firstPVMove = [&](const std::string& after) {
        for (int k = 0; k < 200; k++) {
            p.Drain(50, 200);
            std::string s = p.Output();
            size_t at = s.rfind(after);
            if (at == std::string::npos)
                continue;
            for (const std::string& line : SplitLines(s.substr(at + after.size()))) {
                CThinking t;
                if (ParseThinking(line, t))
                    return t.moves.substr(0, t.moves.find(' '));
            }
        }
        return std::string();
    };
    p.Send("post\nanalyze\n");
    std::string mv = firstPVMove("feature done=1\n");
    CPosition pos;
    pos.Reset();
    CMove parsed;
    EXPECT_EQ(ParseSAN(pos, mv.c_str(), parsed), 0) << mv;

    p.Send("e2e4\n");
    mv = firstPVMove("1. e2e4\n");
    pos.Play(CMove{12, 28, 0, 0});
    CMoveGenerator gen(pos);
    EXPECT_EQ(gen.FindMoveByText(mv.c_str(), parsed), 0) << "not a Black move: " << mv;

    p.Send("undo\n.\n");
    ASSERT_TRUE(p.WaitFor("stat01: 0 "));
    p.Send("exit\nping 9\n");
    ASSERT_TRUE(p.WaitFor("pong 9\n"));
    p.Take();
    p.Drain(200, 1000);
    EXPECT_EQ(p.Take(), "");   // Neutral: no more thinking
    p.Send("quit\n");
    EXPECT_EQ(p.WaitExit(), 0);
}

TEST(XboardProcess, QuestionMarkForcesTheMoveWithInterruptOn)
{
    CPipeProcess p;
    OpenXboard(p);
    p.Send("interrupt on\nst 1000\npost\ngo\n");
    ASSERT_TRUE(p.WaitFor("on\n"));
    ASSERT_TRUE(p.WaitFor(" 3. "));   // thinking
    p.Send("?\n");
    ASSERT_TRUE(p.WaitFor("\nmove ", 20000));
    p.Send("ping 3\n");
    ASSERT_TRUE(p.WaitFor("pong 3\n"));
}

TEST(XboardProcess, InterruptSignalsNeverEndOrStallTheProgram)
{
    CPipeProcess p;
    OpenXboard(p);
    // Idle, waiting for a line.
    for (int k = 0; k < 300; k++)
        p.Signal(SIGINT);
    p.Send("ping 1\n");
    ASSERT_TRUE(p.WaitFor("pong 1\n"));

    // Thinking: the signals do not make it move early or stop.
    p.Send("new\nhard\nsd 3\ne2e4\n");
    for (int k = 0; k < 300; k++) {
        p.Signal(SIGINT);
        if (k % 10 == 0)
            usleep(1000);
    }
    ASSERT_TRUE(p.WaitFor("\nmove "));
    std::string s = TakeMove(p);
    CPosition pos;
    pos.Reset();
    ASSERT_TRUE(PlayLegal(pos, "e2e4"));
    ASSERT_TRUE(PlayLegal(pos, MoveOf(s)));

    // Pondering: a signal without a line keeps it pondering; the next move
    // is answered as usual.
    for (int k = 0; k < 300; k++) {
        p.Signal(SIGINT);
        if (k % 10 == 0)
            usleep(1000);
    }
    p.Send("ping 2\n");
    ASSERT_TRUE(p.WaitFor("pong 2\n"));
    p.Signal(SIGINT);
    p.Send("d2d4\n");
    ASSERT_TRUE(p.WaitFor("\nmove "));
    s = TakeMove(p);
    ASSERT_TRUE(PlayLegal(pos, "d2d4"));
    EXPECT_TRUE(PlayLegal(pos, MoveOf(s)));
    p.Send("quit\n");
    EXPECT_EQ(p.WaitExit(), 0);
}

TEST(XboardProcess, EndOfInputEndsTheProgramWhateverItDoes)
{
    const char* tScripts[] = {
        "st 1000\ngo\n",                           // thinking on a long budget
        "hard\nsd 3\ngo\n",                        // pondering after its move
        "analyze\n",                               // analysing
        "pause\n",                                 // paused without a resume
        "edit\n#\nKe1\n",                          // inside the edit mode
        "setboard 8/8/8/8/8/8/8/8 w\n",
    };
    for (const char* sz : tScripts) {
        CPipeProcess p;
        OpenXboard(p);
        p.Send(sz);
        usleep(100000);
        p.CloseInput();
        EXPECT_EQ(p.WaitExit(), 0) << sz;
    }
}

TEST(XboardProcess, GarbageAndLongLinesGetAnswersNotCrashes)
{
    CPipeProcess p;
    OpenXboard(p);
    std::string sGarbage = std::string(5000, 'z') + "\n";
    for (int b = 1; b < 256; b++)
        if (b != '\n' && b != '<' && b != '>' && b != ';')
            sGarbage += static_cast<char>(b);
    sGarbage += "\n";
    sGarbage += "level 99999999999 -4 x\ntime -99999999999999\nst abc\nsd 99999999999\nsd 0\n";
    sGarbage += "e7e8Q\nNf3 extra words\n";
    p.Send(sGarbage + "ping 4\n");
    ASSERT_TRUE(p.WaitFor("pong 4\n"));
    std::string s = p.Take();
    EXPECT_NE(s.find("Illegal move:zzzz"), std::string::npos);
    EXPECT_NE(s.find("Illegal move:e7e8Q\n1. Nf3\n"), std::string::npos) << s;
}

// The engine plays both sides through "go": every "move" line must be legal.
TEST(XboardProcess, FullGameInForceModeThroughGo)
{
    CPipeProcess p;
    OpenXboard(p);
    p.Send("new\nforce\nsd 2\n");
    CPosition pos;
    pos.Reset();
    int ply = 0;
    for (; ply < 160 && !GameOver(pos); ply++) {
        p.Send("go\n");
        int found = p.WaitForAny({"move ", "Draw\n"});
        ASSERT_GE(found, 0) << "ply " << ply;
        std::string s = TakeMove(p);
        if (MoveOf("\n" + s).empty())
            break;   // drawn by repetition: it claims instead of moving
        ASSERT_TRUE(PlayLegal(pos, MoveOf("\n" + s))) << "ply " << ply << "\n" << s;
    }
    EXPECT_GE(ply, 20);   // a game, not a few moves
    p.Send("quit\n");
    EXPECT_EQ(p.WaitExit(), 0);
}

// Two programs play each other in playing mode, each as a board would drive
// it: the other's move goes in, the echo and an answer come out.
TEST(XboardProcess, FullGameInPlayingModeAgainstItself)
{
    CPipeProcess white, black;
    OpenXboard(white);
    OpenXboard(black);
    white.Send("new\nsd 2\n");
    black.Send("new\nsd 2\n");
    ASSERT_TRUE(white.WaitFor("2\n"));
    ASSERT_TRUE(black.WaitFor("2\n"));
    white.Take();
    black.Take();
    white.Send("go\n");
    CPosition pos;
    pos.Reset();
    CPipeProcess* tPlayers[2] = {&white, &black};
    int ply = 0;
    for (; ply < 160 && !GameOver(pos); ply++) {
        CPipeProcess& mover = *tPlayers[ply & 1];
        CPipeProcess& other = *tPlayers[(ply & 1) ^ 1];
        int found = mover.WaitForAny({"move ", "Draw\n"});
        ASSERT_GE(found, 0) << "ply " << ply;
        std::string s = TakeMove(mover);
        std::string mv = MoveOf("\n" + s);
        if (mv.empty())
            break;   // drawn by repetition: it claims instead of moving
        int number = pos.MoveNumber;
        ASSERT_TRUE(PlayLegal(pos, mv)) << "ply " << ply << "\n" << s;
        if (GameOver(pos))
            break;
        other.Send(mv + "\n");
        ASSERT_TRUE(other.WaitFor(std::to_string(number) + ". " + mv + "\n")) << "ply " << ply;
    }
    EXPECT_GE(ply, 20);   // a game, not a few moves
    white.Send("quit\n");
    black.Send("quit\n");
    EXPECT_EQ(white.WaitExit(), 0);
    EXPECT_EQ(black.WaitExit(), 0);
}

}  // namespace
