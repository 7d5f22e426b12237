/*
 * Gives console access to a CPosition held by pointer: a "ConstPosition" interface that only asks
 * questions of it, a "Position" interface that adds commands changing it, and a variant that owns
 * its position. Each Command looks the command word up in its own null-terminated table and
 * switches on the index. Words not in the table fall through to the base interface, so a Position
 * interface still answers every ConstPosition command on the same object. Copy and paste go
 * through one shared clipboard, which is created on its first use.
 */
#include "chesslib/posui.h"

#include <ostream>

#include "chesslib/notation.h"

namespace {

// The order must match the case labels in CConstPositionUI::Command, because FindCommand returns
// the index in this list. The trailing nullptr ends the list.
const char* const tszConstCommands[] = {"?", "copy", "isequal", "fen", "epd", "bd", "islegal",
                                        "isincheck", "hash", nullptr};
// Holds only the commands that change the position. Queries such as fen or copy are missing here
// on purpose: they fall through to the ConstPosition table.
const char* const tszCommands[] = {"?", "paste", "reset", "clear", "setfen", "setepd", "play",
                                   "sym", nullptr};

}  // namespace

CPosition& PositionClipboard()
{
    // A function-local static, so the lambda runs once, on the first call. Every later caller gets
    // the same object, already reset to the starting position.
    static CPosition clipboard = [] {
        CPosition pos;
        pos.Reset();
        return pos;
    }();
    return clipboard;
}

// ----------------------------------------------------------- ConstPosition

CConstPositionUI::CConstPositionUI(CConsoleUI* pParentUI, int iKind, const CPosition* pPosition)
    : CConsoleUI(pParentUI, iKind), pConstPos(pPosition)
{
}

void CConstPositionUI::PrintName(std::ostream& out)
{
    out << "ConstPosition";
}

int CConstPositionUI::Command(const char* szCmd, const char* szParams, std::istream& in,
                              std::ostream& out)
{
    // GetFEN needs a buffer of at least 100 bytes, and FENBufferSize is that size.
    char sz[FENBufferSize];
    switch (FindCommand(szCmd, tszConstCommands)) {
    case 0:  // ?
        // The base help is printed first, so general commands are listed above these.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Constant Position commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
               "copy ........... copy this position to the clipboard\n"
               "isequal ........ compare this position with the clipboard\n"
               "fen ............ display the Forsyth Edwards Notation\n"
               "epd ............ display the Extended Position Description\n"
               "bd ............. view the chess board for this position\n"
               "islegal ........ test the legality of this position\n"
               "isincheck ...... test whether the player to move is in check\n"
               "hash ........... print the hashcode\n"
               "\n";
        break;
    case 1:  // copy
        // The whole position is copied, so later changes to either side do not affect the other.
        PositionClipboard() = *pConstPos;
        break;
    case 2:  // isequal
        out << (pConstPos->IsEqual(PositionClipboard()) ? "yes\n" : "no\n");
        break;
    case 3:  // fen
    case 4:  // epd
        // fen and epd share one case. The lookup is repeated to tell them apart: epd at index 4
        // passes 1 as fEPD, and fen passes 0.
        pConstPos->GetFEN(sz, FindCommand(szCmd, tszConstCommands) == 4);
        out << sz << '\n';
        break;
    case 5:  // bd
        pConstPos->Display(out);
        break;
    case 6:  // islegal
        out << (pConstPos->IsLegal() ? "This position is legal\n" : "This is not a legal position\n");
        break;
    case 7:  // isincheck
        out << (pConstPos->IsInCheck() ? "check !\n" : "no check.\n");
        break;
    case 8: {  // hash
        uint32_t ul1, ul2;
        pConstPos->HashCode(ul1, ul2);
        out << "ul1 = " << ul1 << "\nul2 = " << ul2 << '\n';
        break;
    }
    default:
        // Unknown words go to CConsoleUI, and its return value is passed straight through.
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}

// ---------------------------------------------------------------- Position

CPositionUI::CPositionUI(CConsoleUI* pParentUI, int iKind, CPosition* pPosition)
    : CConstPositionUI(pParentUI, iKind, pPosition), pPos(pPosition)
{
}

void CPositionUI::PrintName(std::ostream& out)
{
    out << "Position";
}

int CPositionUI::Command(const char* szCmd, const char* szParams, std::istream& in,
                         std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        // This chain prints the CConsoleUI help, then the ConstPosition help, then the lines
        // below.
        CConstPositionUI::Command(szCmd, szParams, in, out);
        out << "Position commands\n"
               "~~~~~~~~~~~~~~~~~\n"
               "paste .......... paste from the position clipboard\n"
               "reset .......... reset this position to the starting position\n"
               "clear .......... clear the board\n"
               "setfen <FEN> ... set this position with a FEN string\n"
               "setepd <EPD> ... set this position with an EPD string\n"
               "play <move> .... play a move in this position\n"
               "sym ............ replace by the symmetrical position\n"
               "\n";
        break;
    case 1:  // paste
        *pPos = PositionClipboard();
        break;
    case 2:  // reset
        pPos->Reset();
        break;
    case 3:  // clear
        pPos->Clear();
        break;
    case 4:  // setfen
        // SetFEN returns 1 when it refuses the text; only then is the error printed.
        if (pPos->SetFEN(szParams, 0))
            out << "Error: invalid FEN string\n";
        break;
    case 5:  // setepd
        if (pPos->SetFEN(szParams, 1))
            out << "Error: invalid EPD string\n";
        break;
    case 6: {  // play
        CMove mv;
        // ParseBasic returns nonzero on failure. Play does no legality check, so any move that
        // parses is applied as it is.
        if (ParseBasic(szParams, mv))
            out << "Error: could not parse move " << szParams << ".\n";
        else
            pPos->Play(mv);
        break;
    }
    case 7:  // sym
        pPos->Symmetrical(*pPos);
        break;
    default:
        // The ConstPosition commands run on pConstPos, which points to the same position as pPos.
        return CConstPositionUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}

// Passes the base class the address of its own position member; the base only stores the pointer.
// The body then sets that position to the starting position.
COwnPositionUI::COwnPositionUI(CConsoleUI* pParentUI, int iKind)
    : CPositionUI(pParentUI, iKind, &position)
{
    position.Reset();
}
