/*
 * Provides the "STR" console interface over a CSevenTagRoster it does not own. Each set command
 * passes the rest of the line to the matching roster setter, and disp prints every field, the date
 * through DateText. The roster is held by pointer, so the changes land in the caller's object.
 * COwnSTRUI owns its roster and points the base at it.
 */
#include "chesslib/strui.h"

#include <ostream>

namespace {

// The order must match the case labels below, because FindCommand returns the index in this list.
const char* const tszCommands[] = {"?", "disp", "setevent", "setsite", "setdate", "setround",
                                   "setwhite", "setblack", "setresult", nullptr};

}  // namespace

CSTRUI::CSTRUI(CConsoleUI* pParentUI, int iKind, CSevenTagRoster* pRoster)
    : CConsoleUI(pParentUI, iKind), pSTR(pRoster)
{
}

void CSTRUI::PrintName(std::ostream& out)
{
    out << "STR";
}

int CSTRUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        // The base help is printed first, then this interface's lines.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Seven Tag Roster commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~~~~\n"
               "disp ............... display str\n"
               "setevent <event> ... set event\n"
               "setsite <site> ..... set site\n"
               "setdate YYYY.MM.DD . set date\n"
               "setround <round> ... set round\n"
               "setwhite <white> ... set white player name\n"
               "setblack <black> ... set black player name\n"
               "setresult <result> . set result\n"
               "\n";
        return Continue;
    case 1: {  // disp
        // The buffer is sized by the roster's own DateTextSize constant, which DateText fills.
        char szDate[CSevenTagRoster::DateTextSize];
        pSTR->DateText(szDate);
        out << "Event  : " << pSTR->Event << "\n"
            << "Site   : " << pSTR->Site << "\n"
            << "Date   : " << szDate << "\n"
            << "Round  : " << pSTR->Round << "\n"
            << "White  : " << pSTR->White << "\n"
            << "Black  : " << pSTR->Black << "\n"
            << "Result : " << pSTR->Result << "\n";
        return Continue;
    }
    case 2: pSTR->SetEvent(szParams); return Continue;
    case 3: pSTR->SetSite(szParams); return Continue;
    // Unlike the other setters, the date text goes through ParseDate, which reads the YYYY.MM.DD
    // form.
    case 4: pSTR->ParseDate(szParams); return Continue;
    case 5: pSTR->SetRound(szParams); return Continue;
    case 6: pSTR->SetWhite(szParams); return Continue;
    case 7: pSTR->SetBlack(szParams); return Continue;
    case 8:  // setresult
        // Only the four indexes of the result table mean anything.
        if (szParams[0] >= '0' && szParams[0] <= '3')
            pSTR->Result = szParams[0] - '0';
        else
            out << "Error: the result is 0 (0-1), 1 (1/2-1/2), 2 (1-0) or 3 (*)\n";
        return Continue;
    default:
        // Words not in the table go to CConsoleUI, and its return value is passed back.
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}

// Only the address of the member roster is stored by the base, so the pointer is valid for as long
// as this object lives.
COwnSTRUI::COwnSTRUI(CConsoleUI* pParentUI, int iKind) : CSTRUI(pParentUI, iKind, &roster)
{
}
