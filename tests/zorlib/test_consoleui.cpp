// Transcripts of the console framework: lines in through a string stream,
// exact text out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cui/consoleui.h"

namespace {

// The exact text that "?" prints for every interface; CTestUI's own section follows it.
const char* const kszUniversalHelp =
    "\n"
    "Syntax for command lines\n"
    "~~~~~~~~~~~~~~~~~~~~~~~~\n"
    "_command_ _parameters_ [< _input_] [>[>] _output_] [;_comment_]\n"
    "\n"
    "Universal commands\n"
    "~~~~~~~~~~~~~~~~~~\n"
    "x ............... close this console interface\n"
    "p ............... go to the parent interface\n"
    "children ........ list children interfaces\n"
    "child <n> ....... select a child interface\n"
    "\n"
    "echo <params> ... repeat <params> to the output stream\n"
    "! [<command>] ... make a system call\n"
    "prompt [on|off] . show|hide the command prompt\n"
    "myself <n> ...... call recursively this interface <n> times\n"
    "\n";

// A small interface that can open named children, as ChessLib does.
class CTestUI : public CConsoleUI {
public:
    // A test interface whose name is printed in the prompt; kindUI tells the framework whether it
    // is Modal, Child or Permanent.
    CTestUI(CConsoleUI* pParentUI, int kindUI, std::string szNameUI)
        : CConsoleUI(pParentUI, kindUI), szName(std::move(szNameUI)) {}

    void PrintName(std::ostream& out) override { out << szName; }

    // The indices returned by FindCommand follow the table order, and the nullptr ends the table.
    int Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override
    {
        static const char* const tszCommands[] = {"?", "new", "perm", nullptr};
        switch (FindCommand(szCmd, tszCommands)) {
        case 0:
            // The base help is printed first, so this interface's own section comes last, after
            // the universal commands.
            CConsoleUI::Command(szCmd, szParams, in, out);
            out << "Test commands\n~~~~~~~~~~~~~\nnew <name> ...... open a child\n\n";
            return Continue;
        case 1:
            // The parameters become the child's name, and the child runs at once on the same
            // streams.
            CreateChild(std::make_unique<CTestUI>(this, Child, szParams), in, out);
            return Continue;
        case 2: {
            // The permanent child is made on first use and kept, so running "perm" again reuses it
            // together with its children.
            if (!pPermanent) pPermanent = std::make_unique<CTestUI>(this, Permanent, "Perm");
            pPermanent->Run(in, out);
            return Continue;
        }
        default:
            // Anything not in the table falls through to the universal commands and the
            // unknown-command message.
            return CConsoleUI::Command(szCmd, szParams, in, out);
        }
    }

private:
    std::string szName;
    std::unique_ptr<CTestUI> pPermanent;
};

struct CTranscript {
    std::string out;
    int action;
};

// Returns the text written and the action code that Run returned, for example Close.
CTranscript Transcript(CConsoleUI& ui, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    int action = ui.Run(in, out);
    return {out.str(), action};
}

// The prompt is off by default, so transcripts hold only command output unless a test asks for it.
std::string RunModal(const std::string& input, int fPrompt = 0)
{
    CTestUI ui(nullptr, CConsoleUI::Modal, "Root");
    ui.fPrompt = fPrompt;
    return Transcript(ui, input).out;
}

std::string ReadFile(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string TempName(const char* szTag)
{
    // TempDir ends with a path separator, so the tag is appended directly.
    return ::testing::TempDir() + "quarn_cui_" + szTag;
}

}  // namespace

TEST(ConsoleUI, FindCommandIsExactAndFirstWins)
{
    // "pos" is listed twice and the first index wins; the match is exact and case-sensitive, with
    // no prefix matching and no match for an empty name.
    const char* const table[] = {"?", "pos", "pos", "Pos", nullptr};
    EXPECT_EQ(CConsoleUI::FindCommand("pos", table), 1);
    EXPECT_EQ(CConsoleUI::FindCommand("Pos", table), 3);
    EXPECT_EQ(CConsoleUI::FindCommand("po", table), -1);
    EXPECT_EQ(CConsoleUI::FindCommand("", table), -1);
}

TEST(ConsoleUI, ParseOnOff)
{
    // Only an exact "on" or "off" sets the flag; an empty parameter or any other text, including
    // "on " with a trailing blank, leaves it as it was, and the text always reports the resulting
    // state.
    struct { const char* szParams; int before; int after; const char* szText; } cases[] = {
        {"on", 0, 1, "on\n"}, {"off", 1, 0, "off\n"}, {"", 1, 1, "on\n"},
        {"yes", 0, 0, "off\n"}, {"on ", 0, 0, "off\n"}, {"ON", 1, 1, "on\n"},
    };
    for (auto& c : cases) {
        int flag = c.before;
        EXPECT_STREQ(CConsoleUI::ParseOnOff(c.szParams, flag), c.szText) << c.szParams;
        EXPECT_EQ(flag, c.after) << c.szParams;
    }
}

TEST(ConsoleUI, SplitLine)
{
    // A nullptr expectation means the line has no such part.
    struct Case {
        const char* szLine;
        const char* szCmd;
        const char* szParams;
        const char* szInput;   // nullptr: none
        const char* szOutput;
    } cases[] = {
        {"echo a;b", "echo", "a", nullptr, nullptr},
        {"echo a>b", "echo", "a", nullptr, "b"},
        {"echo a >> b", "echo", "a ", nullptr, "> b"},
        {"  \t cmd   p1 p2  ", "cmd", "p1 p2  ", nullptr, nullptr},
        {"cmd\tx y", "cmd\tx", "y", nullptr, nullptr},
        {"child 2 < script", "child", "2 ", " script", nullptr},
        {"cmd <in> out ;c", "cmd", "", "in", " out "},
        {"cmd >out <in", "cmd", "", nullptr, "out <in"},
        {";comment only", "", "", nullptr, nullptr},
        {"<", "", "", "", nullptr},
        {">", "", "", nullptr, ""},
        {"", "", "", nullptr, nullptr},
        {" \t \t", "", "", nullptr, nullptr},
    };
    // Only leading blanks and tabs are skipped, and a tab inside the first word stays part of the
    // command; ';' ends the line; '<' and '>' split off the names, keeping their blanks, each name
    // stops at the next ';' or at a '>' after an input name, and everything after '>' is the
    // output name, including a second '>' or a '<'.
    for (auto& c : cases) {
        char szLine[CConsoleUI::LineSize + 1];
        // SplitLine writes into the line it splits, so each case is copied into a writable buffer
        // of the maximum size.
        std::snprintf(szLine, sizeof szLine, "%s", c.szLine);
        char *pszCmd, *pszParams, *pszInput, *pszOutput;
        // All four results point into szLine, or are nullptr when a redirection is absent.
        CConsoleUI::SplitLine(szLine, pszCmd, pszParams, pszInput, pszOutput);
        EXPECT_STREQ(pszCmd, c.szCmd) << c.szLine;
        EXPECT_STREQ(pszParams, c.szParams) << c.szLine;
        if (c.szInput) EXPECT_STREQ(pszInput, c.szInput) << c.szLine;
        else EXPECT_EQ(pszInput, nullptr) << c.szLine;
        if (c.szOutput) EXPECT_STREQ(pszOutput, c.szOutput) << c.szLine;
        else EXPECT_EQ(pszOutput, nullptr) << c.szLine;
    }
}

TEST(ConsoleUI, ReadLineSplitsLongLinesAndReportsEnd)
{
    std::string longLine(1500, 'a');
    std::istringstream in(longLine + "\n" + std::string(1024, 'b') + "\nlast");
    char buffer[CConsoleUI::LineSize + 1];
    // Lines are cut at LineSize: the 1500 a's come back as 1024 and then 476 characters, and 1024
    // b's fill the buffer, leaving their newline as an empty line.
    EXPECT_EQ(CConsoleUI::ReadLine(in, buffer, CConsoleUI::LineSize), 1024);
    EXPECT_EQ(std::string(buffer), std::string(1024, 'a'));
    EXPECT_EQ(CConsoleUI::ReadLine(in, buffer, CConsoleUI::LineSize), 476);
    EXPECT_EQ(CConsoleUI::ReadLine(in, buffer, CConsoleUI::LineSize), 1024);
    EXPECT_EQ(CConsoleUI::ReadLine(in, buffer, CConsoleUI::LineSize), 0);  // its newline
    // A last line without a newline still fills the buffer but returns -1, and after that -1 comes
    // with an empty buffer.
    EXPECT_EQ(CConsoleUI::ReadLine(in, buffer, CConsoleUI::LineSize), -1);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(CConsoleUI::ReadLine(in, buffer, CConsoleUI::LineSize), -1);
    EXPECT_STREQ(buffer, "");
}

TEST(ConsoleUI, LongLineRunsAsTwoCommands)
{
    // The second piece starts with the 1025th character.
    std::string line = "echo " + std::string(1019, 'x') + "echo tail";
    EXPECT_EQ(RunModal(line + "\n"), std::string(1019, 'x') + "\n" + "tail\n");
}

TEST(ConsoleUI, UniversalHelpAndMessages)
{
    EXPECT_EQ(RunModal("?\n"), std::string(kszUniversalHelp) +
                                   "Test commands\n~~~~~~~~~~~~~\nnew <name> ...... open a child\n\n");
    // A modal root has no parent, so "p" is refused and the loop keeps going.
    EXPECT_EQ(RunModal("p\n"), "Error: parent not accessible to modal interfaces\n");
    EXPECT_EQ(RunModal("foo bar\n"), "Unknown command: foo\ntype '?' for help\n");
    // Text after ';', empty lines, comment-only lines and blank lines produce no output.
    EXPECT_EQ(RunModal("echo a;b\n\n;only a comment\n   \n"), "a\n");
    // "prompt yes" is not understood and leaves the prompt off; once turned on, "Root>" appears
    // before the next line is read.
    EXPECT_EQ(RunModal("prompt\nprompt yes\nprompt on\nprompt off\n"), "off\noff\non\nRoot>off\n");
    EXPECT_EQ(RunModal("children\n"), "");
    // Control bytes and high bytes pass through echo unchanged.
    EXPECT_EQ(RunModal("echo \x01\xff\x7f bytes\n"), "\x01\xff\x7f bytes\n");
}

TEST(ConsoleUI, RunEndsWithActionCode)
{
    CTestUI modal(nullptr, CConsoleUI::Modal, "M");
    modal.fPrompt = 0;
    // "x" stops the loop before "echo never" is read; the same interface is run three times, once
    // per Transcript.
    EXPECT_EQ(Transcript(modal, "x\necho never\n").action, CConsoleUI::Close);
    // Reaching the end of input also gives Close, and the last line runs even without its newline.
    EXPECT_EQ(Transcript(modal, "echo a").action, CConsoleUI::Close);  // end of input
    EXPECT_EQ(Transcript(modal, "echo a").out, "a\n");                 // last line without newline runs
}

TEST(ConsoleUI, PromptShowsPathWithSeparators)
{
    // A Child adds "/name" and a Permanent adds "|name" to the prompt path; x closes Child, and p
    // from Perm returns to Root, which then reads the final x.
    std::string out = RunModal("new Position\np\nperm\nnew Child\nx\np\nx\n", 1);
    EXPECT_EQ(out,
              "Root>"
              "Root/Position>"
              "Root>"
              "Root|Perm>"
              "Root|Perm/Child>"
              "Root|Perm>"
              "Root>");
}

TEST(ConsoleUI, PermanentRefusesCloseAndKeepsChildren)
{
    // "x" is refused inside Perm; A, made under Perm, is still listed when Perm is entered again,
    // so it lives on while Perm is away.
    std::string out = RunModal("perm\nx\nnew A\np\np\nperm\nchildren\np\n");
    EXPECT_EQ(out, "Error: impossible to close a permanent interface\n 1: A\n");
}

TEST(ConsoleUI, ChildrenAreNumberedNewestFirst)
{
    // Children are numbered from 1 with the newest first, so "child 2" is B, and x closes it,
    // leaving C and A; 0 and negative numbers are refused, a huge number is clamped to 2147483647,
    // and a missing or non-numeric number reads as 0.
    std::string out = RunModal(
        "new A\np\nnew B\np\nnew C\np\nchildren\n"
        "child 2\nx\nchildren\n"
        "child 0\nchild -1\nchild 99\nchild 99999999999999999999\nchild\nchild x\n");
    EXPECT_EQ(out,
              " 1: C\n 2: B\n 3: A\n"
              " 1: C\n 2: A\n"
              "Error: no child having number 0.\n"
              "Error: no child having number -1.\n"
              "Error: no child having number 99.\n"
              "Error: no child having number 2147483647.\n"
              "Error: no child having number 0.\n"
              "Error: no child having number 0.\n");
}

TEST(ConsoleUI, EndOfInputInNestedChildEndsEveryLoop)
{
    CTestUI ui(nullptr, CConsoleUI::Modal, "Root");
    ui.fPrompt = 0;
    // The input ends inside B; that end closes B, then A, then Root, so every loop ends with
    // Close.
    CTranscript t = Transcript(ui, "new A\nnew B\necho deep");
    EXPECT_EQ(t.out, "deep\n");
    EXPECT_EQ(t.action, CConsoleUI::Close);
    EXPECT_EQ(ui.CountChildren(), 0);  // A was closed by the end of input too
}

TEST(ConsoleUI, CreateChildRefusesNull)
{
    CTestUI ui(nullptr, CConsoleUI::Modal, "Root");
    std::istringstream in;
    std::ostringstream out;
    // A null child gives an error message and is not added.
    ui.CreateChild(nullptr, in, out);
    EXPECT_EQ(out.str(), "Error: could not create child\n");
    EXPECT_EQ(ui.CountChildren(), 0);
}

TEST(ConsoleUI, OutputRedirection)
{
    std::string name = TempName("out");
    std::remove(name.c_str());
    std::remove((TempName("out") + " ").c_str());
    // "a>name" writes a\n; in "b >>name" the output field is ">name", which appends, and the
    // parameters keep their trailing blank, giving "b \n".
    EXPECT_EQ(RunModal("echo a>" + name + "\necho b >>" + name + "\n"), "");
    EXPECT_EQ(ReadFile(name), "a\nb \n");
    // Names keep their blanks: '>> x' appends to a file whose name starts with a blank.
    std::string dir = ::testing::TempDir();
    // Here the output field is "> name", meaning append to a name that begins with a blank, which
    // does not exist as a path.
    EXPECT_EQ(RunModal("echo c >> " + name + "\n"), "Error: could not open output stream: > " + name + "\n");
    std::string bad = dir + "no/such/dir/file";
    // The two blanks are the message's own blank plus the leading blank kept in the name.
    EXPECT_EQ(RunModal("echo x > " + bad + "\n"), "Error: could not open output stream:  " + bad + "\n");
    // Help output can be redirected too; the file then starts with the universal help.
    EXPECT_EQ(RunModal("? >" + name + "\n"), "");
    EXPECT_EQ(ReadFile(name).substr(0, 26), "\nSyntax for command lines\n");
    std::remove(name.c_str());
}

TEST(ConsoleUI, InputRedirectionRunsChildOnScript)
{
    std::string script = TempName("script");
    std::ofstream(script) << "echo in child\nchildren\n";
    // The child reads the script to its end, which closes it.
    EXPECT_EQ(RunModal("new A <" + script + "\nchildren\necho back\n"), "in child\nback\n");
    std::string missing = TempName("missing");
    std::remove(missing.c_str());
    // A missing input file is reported and the command does not run.
    EXPECT_EQ(RunModal("echo x <" + missing + "\n"), "Error: could not open input stream: " + missing + "\n");
    // Both redirections bad: both messages, nothing runs.
    EXPECT_EQ(RunModal("echo x <" + missing + ">/no/such/dir/f\n"),
              "Error: could not open input stream: " + missing + "\n"
              "Error: could not open output stream: /no/such/dir/f\n");
    std::remove(script.c_str());
}

TEST(ConsoleUI, MyselfRepeatsScript)
{
    std::string withX = TempName("myself_x");
    std::ofstream(withX) << "echo once\nx\n";
    std::string withoutX = TempName("myself_nox");
    std::ofstream(withoutX) << "echo only\n";
    // A script ending in x gives one "once" for each repetition; without x the first repetition
    // reads the script to its end, so the remaining ones find no input.
    EXPECT_EQ(RunModal("myself 3 <" + withX + "\n"), "once\nonce\nonce\n");
    EXPECT_EQ(RunModal("myself 3 <" + withoutX + "\n"), "only\n");
    // A count of zero or below runs nothing and leaves the script unread.
    EXPECT_EQ(RunModal("myself 0 <" + withX + "\nmyself -3 <" + withX + "\n"), "");
    // Without a number: one repetition.
    EXPECT_EQ(RunModal("myself <" + withX + "\necho outer\n"), "once\nouter\n");
    // A huge count ends as soon as the input is used up.
    EXPECT_EQ(RunModal("myself 2000000000 <" + withoutX + "\n"), "only\n");
    std::remove(withX.c_str());
    std::remove(withoutX.c_str());
}

TEST(ConsoleUI, MyselfRestoresPrompt)
{
    std::string script = TempName("myself_prompt");
    std::ofstream(script) << "prompt\nx\n";
    // The prompt is off inside the repetitions and comes back afterwards.
    EXPECT_EQ(RunModal("myself <" + script + "\nx\n", 1), "Root>off\nRoot>");
    // When the prompt was already off, it stays off after the repetitions.
    EXPECT_EQ(RunModal("prompt off\nmyself <" + script + "\nprompt\n", 1), "Root>off\noff\noff\n");
    std::remove(script.c_str());
}

TEST(ConsoleUI, EchoStreamReceivesCommands)
{
    CTestUI ui(nullptr, CConsoleUI::Modal, "Root");
    ui.fPrompt = 0;
    std::istringstream in("echo  a b \n");
    std::ostringstream out, echo;
    // The echo stream gets the command and its parameters after the leading blanks of the
    // parameters are skipped; the output gets only the command's own text.
    ui.ProcessLine(in, out, &echo);
    EXPECT_EQ(echo.str(), "Command: echo a b \n");
    EXPECT_EQ(out.str(), "a b \n");
}

TEST(ConsoleUI, ReadDecimal)
{
    // Leading blanks are skipped, a sign is accepted, reading stops at the first non-digit, no
    // digits gives 0, and overflow clamps to the int range.
    struct { const char* sz; int v; } cases[] = {
        {"12", 12}, {"  7x", 7}, {"-3", -3}, {"+4", 4}, {"", 0}, {"abc", 0},
        {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647 - 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(ReadDecimal(c.sz), c.v) << c.sz;
    // ReadUnsigned clamps to 4294967295 on overflow and reads a negative number as 0.
    EXPECT_EQ(ReadUnsigned("4294967295"), 4294967295ul);
    EXPECT_EQ(ReadUnsigned("99999999999"), 4294967295ul);
    EXPECT_EQ(ReadUnsigned("-5"), 0ul);
}
