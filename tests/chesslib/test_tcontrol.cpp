/*
 * Tests turning times in hundredths of a second to and from clock text, the move-by-move limits of
 * chained time controls, deep copying of those chains, and the console editor for them. The editor
 * tests feed commands from a string stream and compare everything it prints. The helpers below
 * build a repeating 40-move control and run one editor over a script.
 */
#include <climits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chesslib/tcontrol.h"
#include "chesslib/tcontrolui.h"

namespace {

// 720000 hundredths is two hours, and with perMove at 0 each limit is a whole multiple of that
// total.
CTimeControl FortyInTwoHours()
{
    CTimeControl tc;
    tc.moves = 40;
    tc.total = 720000;
    tc.perMove = 0;
    return tc;
}

std::string Transcript(CTimeControl& tc, const std::string& input)
{
    // Prompts are switched off so the transcript holds only the answers to commands.
    CTimeControlUI ui(nullptr, CConsoleUI::Modal, tc);
    ui.fPrompt = 0;
    std::istringstream in(input);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

}  // namespace

TEST(TimeText, WritesHoursMinutesSecondsHundredths)
{
    // 372304 splits as 1 * 360000 + 2 * 6000 + 3 * 100 + 4; the largest value shows the hours
    // field growing past two digits.
    const struct { uint32_t t; const char* sz; } tCases[] = {
        {0, "00:00:00,00"},
        {6000, "00:01:00,00"},
        {372304, "01:02:03,04"},
        {36000000, "100:00:00,00"},
        {0xFFFFFFFFu, "11930:27:52,95"},
    };
    for (const auto& c : tCases)
        EXPECT_EQ(TimeText(c.t), c.sz) << c.t;
}

TEST(TimeText, ParseTimeReadsFieldsTheTextReaches)
{
    // The expected values read two digits each at offsets 0, 3, 6 and 9. For example,
    // "99:99:99,99" is 35640000 + 594000 + 9900 + 99, and the fifteen digits give hours 12,
    // minutes 45, seconds 78 and hundredths 01.
    const struct { const char* sz; uint32_t t; } tCases[] = {
        {"01:02:03,04", 372304},
        {"5", 1800000},                 // hours are always read
        {"10", 3600000},
        {"1:", 360000},                 // minutes need position 2
        {"00:05", 30000},
        {"00:05:", 30000},              // seconds field absent
        {"00:00:00,5", 5},
        {"00-00-01.50", 150},           // separators are not checked
        {"99:99:99,99", 36243999},
        {"123456789012345", 4597801},   // only the four fields count
        {"", 0},
        {"ab:cd:ef,gh", 0},
        {"x5", 0},
        {"-5", 0},                      // a time is never negative
        {" 5", 1800000},
        {"00:0x:01", 100 + 0},
        {":::::::::::", 0},
    };
    for (const auto& c : tCases)
        EXPECT_EQ(ParseTime(c.sz), c.t) << '"' << c.sz << '"';
}

TEST(TimeText, ReadTimeTakesOneWordOfAtMostElevenCharacters)
{
    // ReadTime skips leading whitespace and takes one word of at most eleven characters, so the
    // second line yields "00:00:01,00".
    std::istringstream in("  00:01:00,00 next\n00:00:01,00123456789\n");
    EXPECT_EQ(ReadTime(in), 6000u);
    EXPECT_EQ(in.get(), ' ');
    EXPECT_EQ(ReadTime(in), 0u);          // "next"
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(ReadTime(in), 100u);
    EXPECT_EQ(in.get(), '1');             // the rest of a long word stays
    std::istringstream empty("");
    EXPECT_EQ(ReadTime(empty), 0u);
}

// Default: 6000 sudden death and 100 per move, with no increment before move 1. Move 10 therefore
// gets 6000 + 9 * 100 = 6900.
TEST(TimeControl, DefaultIsOneMinuteSuddenDeathPlusOneSecond)
{
    CTimeControl tc;
    EXPECT_EQ(TimeText(tc.TimeLimit(1)), "00:01:00,00");
    EXPECT_EQ(TimeText(tc.TimeLimit(10)), "00:01:09,00");
    EXPECT_EQ(tc.MoveLimit(5), 0);
    EXPECT_EQ(tc.IsLastMove(5), 0);
    EXPECT_EQ(tc.ResetClock(1), 0);
}

// Each block of 40 moves adds another 720000, so moves 81 to 120 reach three periods.
TEST(TimeControl, RepeatingControlAccumulates)
{
    CTimeControl tc = FortyInTwoHours();
    EXPECT_EQ(tc.TimeLimit(1), 720000u);
    EXPECT_EQ(tc.TimeLimit(40), 720000u);
    EXPECT_EQ(tc.TimeLimit(41), 1440000u);
    EXPECT_EQ(tc.TimeLimit(120), 2160000u);
    EXPECT_EQ(tc.IsLastMove(40), 1);
    EXPECT_EQ(tc.IsLastMove(80), 1);
    EXPECT_EQ(tc.IsLastMove(41), 0);
    EXPECT_EQ(tc.MoveLimit(79), 40);
    EXPECT_EQ(tc.ResetClock(41), 0);
}

// With the flag set, only the current period counts, and the reset falls on the first move of
// every period.
TEST(TimeControl, ResetFlagDropsTheAccumulatedTime)
{
    CTimeControl tc = FortyInTwoHours();
    tc.fResetClock = 1;
    EXPECT_EQ(tc.TimeLimit(41), 720000u);
    EXPECT_EQ(tc.TimeLimit(81), 720000u);
    EXPECT_EQ(tc.ResetClock(41), 1);
    EXPECT_EQ(tc.ResetClock(1), 1);
    EXPECT_EQ(tc.ResetClock(42), 0);
}

// Move 41 opens the chained control. Its limit adds the increments of moves 1 to 40 and the next
// control's total; the increment keeps adding on after that.
TEST(TimeControl, ChainMovesToTheNextControl)
{
    CTimeControl tc = FortyInTwoHours();
    tc.perMove = 100;
    tc.CreateNext();
    tc.next->total = 360000;        // then one hour sudden death, 1 s per move
    EXPECT_EQ(tc.TimeLimit(40), 720000u + 39 * 100);
    EXPECT_EQ(tc.TimeLimit(41), 720000u + 40 * 100 + 360000);
    EXPECT_EQ(tc.TimeLimit(51), 720000u + 40 * 100 + 360000 + 10 * 100);
    EXPECT_EQ(tc.MoveLimit(41), 0);
    tc.next->fResetClock = 1;
    EXPECT_EQ(tc.TimeLimit(41), 360000u);
    EXPECT_EQ(tc.ResetClock(41), 1);
    tc.DeleteNext();
    EXPECT_EQ(tc.next, nullptr);
    // Without a next control the 40-move control repeats for the second period.
    EXPECT_EQ(tc.TimeLimit(41), 720000u + 40 * 100 + 720000);
}

// The expected values fit current + (limit - current) / moves left - operator time, never below
// zero. Sudden death shares over 31 moves; for example, 0 + 6000 / 31 - 100 = 93.
TEST(TimeControl, AverageLimitSharesTheTimeLeft)
{
    CTimeControl tc;
    tc.perMove = 0;
    EXPECT_EQ(tc.AvgTimeLimit(0, 0, 1), 193u);          // 6000 over 31 moves
    EXPECT_EQ(tc.AvgTimeLimit(0, 200, 1), 0u);          // the operator eats it all
    EXPECT_EQ(tc.AvgTimeLimit(0, 100, 1), 93u);
    EXPECT_EQ(tc.AvgTimeLimit(7000, 0, 1), 7000u);      // already beyond the limit
    CTimeControl forty = FortyInTwoHours();
    EXPECT_EQ(forty.AvgTimeLimit(0, 0, 1), 18000u);     // 720000 / 40
    // Move 40 is the last of the period, so all the remaining 20000 goes to it.
    EXPECT_EQ(forty.AvgTimeLimit(700000, 0, 40), 720000u);
    EXPECT_EQ(forty.AvgTimeLimit(720000, 0, 41), 738000u);
}

TEST(TimeControl, ExtremeMoveNumbersAndCountsAnswerAtOnce)
{
    CTimeControl tc;
    tc.moves = 1;
    tc.total = 100;
    tc.perMove = 0;
    // The product is taken modulo 2^32 here, as uint32_t arithmetic wraps.
    EXPECT_EQ(tc.TimeLimit(INT_MAX), static_cast<uint32_t>(100ull * INT_MAX));
    EXPECT_EQ(tc.IsLastMove(INT_MAX), 1);
    tc.moves = -5;                  // an editor may store any count
    // With a negative count and no increment, move 1000 still gets just the one total.
    EXPECT_EQ(tc.TimeLimit(1000), 100u);
    EXPECT_EQ(tc.MoveLimit(1000), -5);
    tc.moves = 0;
    tc.perMove = 100;
    EXPECT_EQ(tc.AvgTimeLimit(0, 0, INT_MAX), tc.AvgTimeLimit(0, 0, INT_MAX));
    EXPECT_EQ(tc.IsLastMove(0), 1);  // the first control answers for n <= 0
}

TEST(TimeControl, CopiesAreDeep)
{
    CTimeControl a = FortyInTwoHours();
    a.CreateNext();
    a.next->CreateNext();
    a.next->next->total = 42;
    // Changing the copy at two depths must leave both links of the source unchanged.
    CTimeControl b(a);
    b.next->next->total = 43;
    b.next->moves = 7;
    EXPECT_EQ(a.next->next->total, 42u);
    EXPECT_EQ(a.next->moves, 0);
    CTimeControl c;
    c = b;
    EXPECT_EQ(c.next->next->total, 43u);
    EXPECT_EQ(c.moves, 40);
    // Self-assignment must keep the chain intact.
    c = c;
    EXPECT_EQ(c.next->moves, 7);
    c.Reset();
    EXPECT_EQ(c.moves, 0);
    EXPECT_NE(c.next, nullptr);     // the chain behind stays
}

// Two hundred thousand links would exhaust the stack if copying, assignment or destruction
// recursed through next.
TEST(TimeControl, LongChainIsCopiedAndFreedWithoutRecursion)
{
    CTimeControl tc;
    CTimeControl* p = &tc;
    for (int i = 0; i < 200000; i++) {
        p->moves = 1;
        p->CreateNext();
        p = p->next.get();
    }
    CTimeControl copy(tc);
    // Every link has moves 1, so move 2 is in the second link: 6000 + 100 increment for move 1 +
    // 6000.
    EXPECT_EQ(copy.TimeLimit(2), 6000u + 100 + 6000);
    copy = tc;                      // the old chain is freed link by link too
    tc = CTimeControl();
    EXPECT_EQ(tc.next, nullptr);
}

TEST(TimeControlUI, CommandsAnswerAsTable)
{
    // "settotal 02" sets two hours through the hours field, so move 41 of a 40-move control gets
    // four hours. A missing or unreadable time becomes zero. "x" leaves the nested editor, so
    // setmoves 1 lands on the outer control: 6000 + 100 + 3000 = 9100.
    const struct { const char* szInput; const char* szOutput; } tCases[] = {
        {"disp\n",
         "\nMoves ............: 0\nfResetClock ......: 0\nTotal time .......: 00:01:00,00\n"
         "Time per move ....: 00:00:01,00\nNext time control : no\n\n"},
        {"timelimit 10\n", "00:01:09,00\n"},
        {"timelimit 0\n", "Bad move number\n"},
        {"timelimit -3\n", "Bad move number\n"},
        {"timelimit\n", "Bad move number\n"},
        {"setmoves 40\nsettotal 02\nsetpermove 0\ntimelimit 41\nislastmove 40\nmovelimit 3\n",
         "04:00:00,00\n1\n40\n"},
        {"setmoves 40\nsetreset\nresetclock 41\nclearreset\nresetclock 41\n", "1\n0\n"},
        {"settotal rubbish\nsetpermove\ntimelimit 99999\n", "00:00:00,00\n"},
        {"next\n", "No next time control!\n"},
        {"createnext\ndisp\n",
         "\nMoves ............: 0\nfResetClock ......: 0\nTotal time .......: 00:01:00,00\n"
         "Time per move ....: 00:00:01,00\nNext time control : yes\n\n"},
        {"createnext\nnext\nsettotal 00:00:30\nx\nsetmoves 1\ntimelimit 2\n", "00:01:31,00\n"},
        {"createnext\ndeletenext\nnext\n", "No next time control!\n"},
        {"next x\n", "No next time control!\n"},
        {"bogus\n", "Unknown command: bogus\ntype '?' for help\n"},
    };
    for (const auto& c : tCases) {
        // A fresh control per case keeps one script from changing the next.
        CTimeControl tc;
        EXPECT_EQ(Transcript(tc, c.szInput), c.szOutput) << c.szInput;
    }
}

TEST(TimeControlUI, HelpEndsWithOwnBlock)
{
    CTimeControl tc;
    std::string s = Transcript(tc, "?\n");
    const std::string szOwn =
        "Time control commands\n"
        "~~~~~~~~~~~~~~~~~~~~~\n"
        "disp ........... display this time control\n"
        "timelimit <n> .. display the time limit of move <n>\n"
        "avgtimelimit ... process average time limit\n"
        "resetclock <n> . should the clock be reset at move <n> ?\n"
        "islastmove <n> . is <n> the last move of a control\n"
        "movelimit <n> .. get move limit distance of move <n>\n"
        "setmoves <n> ... set moves\n"
        "setreset ....... set the reset clock flag\n"
        "clearreset ..... clear the reset clock flag\n"
        "settotal <t> ... set the total time\n"
        "setpermove <t> . set the time per move\n"
        "createnext ..... create a next time control\n"
        "deletenext ..... delete the next time control\n"
        "next ........... edit next time control\n"
        "\n";
    // Guards the substr below against a shorter help text.
    ASSERT_GT(s.size(), szOwn.size());
    EXPECT_EQ(s.substr(s.size() - szOwn.size()), szOwn);
    EXPECT_NE(s.find("Universal commands"), std::string::npos);
}

// The command prompts for three lines and reads one word from each. The three prompts print even
// with fPrompt off.
TEST(TimeControlUI, AverageLimitReadsThreeLines)
{
    CTimeControl tc;
    tc.perMove = 0;
    EXPECT_EQ(Transcript(tc, "avgtimelimit\n00:00:00,00 ignored\n0\n1 more\ndisp\n").substr(0, 57),
              "Current time: Operator's time: Move Number: 00:00:01,93\n\n");
    // End of input at any prompt answers at once.
    EXPECT_EQ(Transcript(tc, "avgtimelimit\n"),
              "Current time: Operator's time: Move Number: 00:00:01,93\n");
    // Current time 1000 leaves 5000 to share over 31 moves, and 1000 + 161 = 1161.
    EXPECT_EQ(Transcript(tc, "avgtimelimit\n00:00:10,00"),
              "Current time: Operator's time: Move Number: 00:00:11,61\n");
}

TEST(TimeControlUI, OwningEditorKeepsItsControl)
{
    // Given an empty pointer, the editor still edits a control it holds and exposes it through
    // Control().
    CTimeControlUI ui(nullptr, CConsoleUI::Child, std::unique_ptr<CTimeControl>());
    ui.fPrompt = 0;
    std::istringstream in("setmoves 12\n");
    std::ostringstream out;
    ui.Run(in, out);
    EXPECT_EQ(ui.Control().moves, 12);
}

TEST(TimeControlUI, NestedEditorsStopAtAFixedDepth)
{
    // Every level runs on the stack of the one before: a script that keeps
    // descending gets a clear refusal well before the stack ends.
    std::string input;
    // Each pair creates a child control and enters its editor one level deeper.
    for (int i = 0; i < 400; i++)
        input += "createnext\nnext\n";
    CTimeControl tc;
    std::string s = Transcript(tc, input);
    EXPECT_NE(s.find("Error: too many nested time control editors\n"), std::string::npos);
}
