/*
 * Provides the top console level of the chess library, mapping each word of tszCommands to a tool.
 * pos, str, game, tcontrol and book create child interfaces that own their object and are handed
 * to CreateChild. The cb* commands, movegen and tbbd run a modal interface over one of the
 * process-wide clipboards and come back here when it ends. pgnfile, epdfile, tb, tblist and
 * nalimov open a temporary object, run a modal interface on it, and drop the object on return.
 */
#include "chesslib/chesslibui.h"

#include <memory>
#include <ostream>

#include "chesslib/book.h"
#include "chesslib/bookui.h"
#include "chesslib/gamefile.h"
#include "chesslib/gamefileui.h"
#include "chesslib/gameui.h"
#include "chesslib/movegenui.h"
#include "chesslib/posui.h"
#include "chesslib/tcontrol.h"
#include "chesslib/strui.h"
#include "chesslib/tcontrolui.h"
#include "chesslib/tbaseui.h"
#include "nalimov/egtbui.h"

namespace {

// The case numbers in Command are positions in this table; tbbd is index 7 even though its case
// comes later in the switch.
const char* const tszCommands[] = {
    "?", "pos", "str", "game", "tcontrol", "book", "movegen", "tbbd", "cbpos", "cbgame",
    "cbbook", "pgnfile", "epdfile", "tb", "tblist", "nalimov", nullptr};

// Runs a temporary "GameFile" interface on the file, closed afterwards.
void RunGameFile(CConsoleUI* pParent, std::unique_ptr<CGameFile> pFile, const char* szName,
                 std::istream& in, std::ostream& out)
{
    // A null file means opening failed; the name is echoed so the user sees which file.
    if (!pFile) {
        out << "Error: impossible to open " << szName << ".\n";
        return;
    }
    // pFile is a parameter, so it outlives ui and the file stays open for the whole session; it is
    // closed when the function returns.
    CGameFileUI ui(pParent, CConsoleUI::Modal, pFile.get());
    ui.Run(in, out);
}

}  // namespace

CChessLibUI::CChessLibUI(CConsoleUI* pParentUI, int kindUI) : CConsoleUI(pParentUI, kindUI) {}

void CChessLibUI::PrintName(std::ostream& out)
{
    out << "ChessLib";
}

int CChessLibUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        // The base help comes first and the library's summary is appended to it.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Main Commands Summary\n"
               "~~~~~~~~~~~~~~~~~~~~~\n"
               "pos ............. new position\n"
               "str ............. new str\n"
               "game ............ new game\n"
               "tcontrol ........ new time control\n"
               "book ............ new opening book\n"
               "movegen ......... move generator on the position clipboard\n"
               "tbbd ............ TB board data of the position clipboard\n"
               "\n"
               "cbpos ........... edit the position clipboard\n"
               "cbgame .......... edit the game clipboard\n"
               "cbbook .......... edit the book clipboard\n"
               "\n"
               "pgnfile <file> .. open a PGN file\n"
               "epdfile <file> .. open an EPD file\n"
               "tb <file> ....... open a tablebase file\n"
               "tblist .......... open a tablebase list\n"
               "nalimov ......... interface to the Nalimov tablebases\n"
               "\n";
        return Continue;
    case 1:  // pos
        // Children are handed to CreateChild with ownership, unlike the modal cases below whose
        // interface lives only for the Run call.
        CreateChild(std::make_unique<COwnPositionUI>(this, Child), in, out);
        return Continue;
    case 2:  // str
        CreateChild(std::make_unique<COwnSTRUI>(this, Child), in, out);
        return Continue;
    case 3:  // game
        CreateChild(std::make_unique<COwnGameUI>(this, Child), in, out);
        return Continue;
    case 4:  // tcontrol
        CreateChild(std::make_unique<CTimeControlUI>(this, Child, std::make_unique<CTimeControl>()), in, out);
        return Continue;
    case 5:  // book
        // This book is new and empty, separate from the book clipboard that cbbook edits.
        CreateChild(std::make_unique<CBookUI>(this, Child, std::make_unique<CBook>()), in, out);
        return Continue;
    case 6: {  // movegen
        CMoveGeneratorUI ui(this, Modal, PositionClipboard());
        ui.Run(in, out);
        return Continue;
    }
    case 8: {  // cbpos
        CPositionUI ui(this, Modal, &PositionClipboard());
        ui.Run(in, out);
        return Continue;
    }
    case 9: {  // cbgame
        CGameUI ui(this, Modal, &GameClipboard());
        ui.Run(in, out);
        return Continue;
    }
    case 10: {  // cbbook
        // The interface borrows the process-wide book, so changes made here persist after it
        // returns.
        CBookUI ui(this, Modal, BookClipboard());
        ui.Run(in, out);
        return Continue;
    }
    case 11:  // pgnfile
        // OpenPGNFile and OpenEPDFile return null on failure, which RunGameFile reports using
        // szParams as the name.
        RunGameFile(this, OpenPGNFile(szParams), szParams, in, out);
        return Continue;
    case 12:  // epdfile
        RunGameFile(this, OpenEPDFile(szParams), szParams, in, out);
        return Continue;
    case 7: {  // tbbd
        CTBBoardDataUI ui(this, Modal, PositionClipboard());
        ui.Run(in, out);
        return Continue;
    }
    case 13: {  // tb
        // An empty parameter is refused here, before NameFits or the CTBFile constructor sees it.
        if (!*szParams) {
            out << "Error: tb needs a file name\n";
            return Continue;
        }
        // NameFits writes its own explanation to out when it refuses a name, so nothing more is
        // printed here.
        if (!CTBFile::NameFits(szParams, out))
            return Continue;
        // The file object lives on the stack only for the modal session below.
        CTBFile file(szParams, out);
        CTableBaseUI ui(this, Modal, &file);
        ui.Run(in, out);
        return Continue;
    }
    case 14: {  // tblist
        CTBList list;
        CTBListUI ui(this, Modal, &list);
        ui.Run(in, out);
        return Continue;
    }
    case 15: {  // nalimov
        CNalimovUI ui(this, Modal);
        ui.Run(in, out);
        return Continue;
    }
    default:
        // Unknown words go to the base class, whose return value is passed on.
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}
