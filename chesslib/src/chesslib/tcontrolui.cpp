/*
 * Console editor of one time-control link. Command looks the word up in tszCommands and switches
 * on its index, so the list order and the case numbers must stay in step; words not found go to
 * the base console. The edited control is reached through ptc, which points either at a caller's
 * control or at one the editor owns. `next` builds a modal editor for the following link on the
 * stack and runs it, so each level of nesting adds one more parent to the chain that MaxNesting
 * bounds.
 */
#include "chesslib/tcontrolui.h"

#include <istream>
#include <ostream>
#include <string>

#include "chesslib/tcontrol.h"

namespace {

// The null entry ends the list; the position of each word is its case number in Command.
const char* const tszCommands[] = {
    "?", "disp", "timelimit", "avgtimelimit", "resetclock", "islastmove", "movelimit",
    "setmoves", "setreset", "clearreset", "settotal", "setpermove", "createnext",
    "deletenext", "next", nullptr};

// Each `next` runs its editor on the stack of the one before; a script that
// walks an endless chain must meet a clear refusal, not the end of the stack.
constexpr int MaxNesting = 256;

// Consumes the rest of the current input line; returns its first characters.
std::string RestOfLine(std::istream& in)
{
    // The whole line is consumed even when it is longer than 100 characters, so the next prompt
    // reads fresh input; only the kept start is returned.
    std::string s;
    for (;;) {
        int c = in.get();
        if (c == std::char_traits<char>::eof() || c == '\n')
            break;
        if (s.size() < 100)
            s += static_cast<char>(c);
    }
    return s;
}

}  // namespace

CTimeControlUI::CTimeControlUI(CConsoleUI* pParentUI, int kindUI, CTimeControl& tc)
    : CConsoleUI(pParentUI, kindUI), ptc(&tc)
{
}

CTimeControlUI::CTimeControlUI(CConsoleUI* pParentUI, int kindUI, std::unique_ptr<CTimeControl> pOwned)
    : CConsoleUI(pParentUI, kindUI), pOwnedControl(std::move(pOwned))
{
    // A null pointer gets a default control, so ptc is never null afterwards.
    if (!pOwnedControl)
        pOwnedControl = std::make_unique<CTimeControl>();
    ptc = pOwnedControl.get();
}

CTimeControlUI::~CTimeControlUI() = default;

void CTimeControlUI::PrintName(std::ostream& out)
{
    out << "TimeControl";
}

void CTimeControlUI::AvgTimeLimit(std::istream& in, std::ostream& out)
{
    out << "Current time: ";
    out.flush();
    // Each answer is one line: ReadTime takes its first word and RestOfLine drops whatever follows
    // it.
    uint32_t used = ReadTime(in);
    RestOfLine(in);
    out << "Operator's time: ";
    out.flush();
    uint32_t operatorTime = ReadTime(in);
    RestOfLine(in);
    out << "Move Number: ";
    out.flush();
    // The move number is read from a whole input line, not from the command's parameters.
    int n = ReadDecimal(RestOfLine(in).c_str());
    out << TimeText(ptc->AvgTimeLimit(used, operatorTime, n)) << "\n";
}

// Commands handled here return Continue; only unknown words return whatever the base console
// returns.
int CTimeControlUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    CTimeControl& tc = *ptc;
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        // The base console's help comes first, then this editor's own list.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Time control commands\n"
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
        break;
    case 1:  // disp
        out << "\n"
            << "Moves ............: " << tc.moves << "\n"
            << "fResetClock ......: " << (tc.fResetClock ? 1 : 0) << "\n"
            << "Total time .......: " << TimeText(tc.total) << "\n"
            << "Time per move ....: " << TimeText(tc.perMove) << "\n"
            << "Next time control : " << (tc.next ? "yes\n" : "no\n")
            << "\n";
        break;
    case 2: {  // timelimit
        int n = ReadDecimal(szParams);
        if (n > 0)
            out << TimeText(tc.TimeLimit(n)) << "\n";
        else
            out << "Bad move number\n";
        break;
    }
    case 3:  // avgtimelimit
        AvgTimeLimit(in, out);
        break;
    case 4:  // resetclock
        out << tc.ResetClock(ReadDecimal(szParams)) << "\n";
        break;
    case 5:  // islastmove
        out << tc.IsLastMove(ReadDecimal(szParams)) << "\n";
        break;
    case 6:  // movelimit
        out << tc.MoveLimit(ReadDecimal(szParams)) << "\n";
        break;
    case 7:  // setmoves
        // Zero or a negative count makes this link sudden death in the clock arithmetic.
        tc.moves = ReadDecimal(szParams);
        break;
    case 8:  // setreset
        tc.fResetClock = 1;
        break;
    case 9:  // clearreset
        tc.fResetClock = 0;
        break;
    case 10:  // settotal
        // Times use the HH:MM:SS,CC form: "01:30:00,00" gives 1 * 360000 + 30 * 6000 = 540000
        // hundredths.
        tc.total = ParseTime(szParams);
        break;
    case 11:  // setpermove
        tc.perMove = ParseTime(szParams);
        break;
    case 12:  // createnext
        tc.CreateNext();
        break;
    case 13:  // deletenext
        tc.DeleteNext();
        break;
    case 14: {  // next
        if (!tc.next) {
            out << "No next time control!\n";
            break;
        }
        int depth = 0;
        // Counts the editors above this one; each nested `next` adds one parent.
        for (CConsoleUI* p = GetParent(); p; p = p->GetParent())
            depth++;
        if (depth >= MaxNesting) {
            out << "Error: too many nested time control editors\n";
            break;
        }
        // Edits the following link in place, where the chain still owns it; this editor takes
        // commands again once the nested Run returns.
        CTimeControlUI ui(this, Modal, *tc.next);
        ui.Run(in, out);
        break;
    }
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
