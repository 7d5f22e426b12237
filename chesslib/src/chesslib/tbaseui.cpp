/*
 * Provides three console interfaces over the tablebase code. TableBase queries one loaded CTBFile.
 * TBBoardData shows the signature and indexes of a position fixed when the interface is created.
 * TBList manages a CTBList and evaluates through it. The eval commands read the position clipboard
 * shared with the Position interfaces, so a position is prepared there with copy first. Each
 * Command maps its word through a null-terminated table and passes unknown words to CConsoleUI.
 */
#include "chesslib/tbaseui.h"

#include <ostream>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/posui.h"

namespace {

// In each table the order must match the case numbers of its Command, since FindCommand returns
// the list index.
const char* const tszTableBase[] = {"?", "isgood", "format", "signature", "eval", nullptr};
const char* const tszBoardData[] = {"?", "signature", "pos", "index", "switch", nullptr};
const char* const tszList[] = {"?", "list", "add", "reset", "eval", "evalmoves", "best", nullptr};

}  // namespace

CTableBaseUI::CTableBaseUI(CConsoleUI* pParentUI, int iKind, const CTBFile* pFileIn)
    : CConsoleUI(pParentUI, iKind), pFile(pFileIn)
{
}

void CTableBaseUI::PrintName(std::ostream& out)
{
    out << "TableBase";
}

int CTableBaseUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszTableBase)) {
    case 0:
        // The base help comes first, then these lines.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "TableBase commands\n"
               "~~~~~~~~~~~~~~~~~~\n"
               "isgood .......... 1 if the file was read, else 0\n"
               "format .......... format (0 = TBW, 1 = TBB) and signature\n"
               "signature ....... signature of the file\n"
               "eval ............ value of the clipboard position\n"
               "\n";
        break;
    case 1:
        out << pFile->IsGood() << "\n";
        break;
    case 2:
        out << "Format = " << pFile->Type() << " Signature = " << pFile->Signature() << "\n";
        break;
    case 3:
        out << pFile->Signature() << "\n";
        break;
    case 4:
        // A temporary CTBBoardData is built from the current clipboard. The printout is 127 when
        // this file does not hold the position.
        out << pFile->Value(CTBBoardData(PositionClipboard())) << "\n";
        break;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}

// CTBBoardData keeps its own copy of the position, so later clipboard changes do not alter what
// this interface shows.
CTBBoardDataUI::CTBBoardDataUI(CConsoleUI* pParentUI, int iKind, const CPosition& pos)
    : CConsoleUI(pParentUI, iKind), data(pos)
{
}

void CTBBoardDataUI::PrintName(std::ostream& out)
{
    out << "TBBoardData";
}

int CTBBoardDataUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszBoardData)) {
    case 0:
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "TB Board Data commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~\n"
               "signature ....... signature of the position\n"
               "pos ............. display the position\n"
               "index ........... index in the TBW and TBB files\n"
               "switch .......... 1 if colours are exchanged\n"
               "\n";
        break;
    case 1:
        out << data.Signature() << "\n";
        break;
    case 2:
        data.Position().Display(out);
        break;
    case 3:
        // Without a good board the indexes were never computed and would only print 0.
        if (!data.IsGood()) {
            out << "Error: no tablebase holds this position\n";
            break;
        }
        // Both index lines print the same number, because the constructor stores one index in both
        // slots. The file line reports which file type the position belongs to.
        out << "TBW index = " << data.Index(0) << "\nTBB index = " << data.Index(1) << "\n"
            << "File = " << (data.TableType() ? "TBB" : "TBW") << "\n";
        break;
    case 4:
        out << data.Switch() << "\n";
        break;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}

CTBListUI::CTBListUI(CConsoleUI* pParentUI, int iKind, CTBList* pListIn)
    : CConsoleUI(pParentUI, iKind), pList(pListIn)
{
}

void CTBListUI::PrintName(std::ostream& out)
{
    out << "TBList";
}

int CTBListUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    // A reference, so each command sees the clipboard as it is at that moment.
    const CPosition& pos = PositionClipboard();
    char sz[MoveTextSize];
    switch (FindCommand(szCmd, tszList)) {
    case 0:
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "TB List commands\n"
               "~~~~~~~~~~~~~~~~\n"
               "list ............ list the tablebase files\n"
               "add <file> ...... add a tablebase file\n"
               "reset ........... empty the list\n"
               "\n"
               "eval ............ value of the clipboard position\n"
               "evalmoves ....... value of each move of the clipboard position\n"
               "best ............ best move of the clipboard position\n"
               "\n";
        break;
    case 1:
        pList->List(out);
        break;
    case 2:
        // An empty parameter is refused here. Add prints its own messages for every other failure.
        if (!*szParams) {
            out << "Error: add needs a file name\n";
            break;
        }
        // The result is not checked: on failure Add has already written the reason to out.
        pList->Add(szParams, out);
        break;
    case 3:
        pList->Reset();
        break;
    case 4:
        out << pList->Eval(pos) << "\n";
        break;
    case 5: {
        // The moves come from GenerateAnnotated for the SAN text. Each value is Eval of the
        // position after the move, seen from the opponent, who then has the move.
        CMoveGenerator gen(pos);
        for (CMoveNode* p = gen.GenerateAnnotated(); p; p = p->pNext) {
            CPosition child = pos;
            child.Play(p->mv);
            MoveToText(p->mv, StyleSAN, sz);
            out << sz << " " << pList->Eval(child) << "\n";
        }
        break;
    }
    case 6: {
        CMove mv;
        int score;
        // 0 means no legal move, or no win found while some move was Unknown.
        if (!pList->BestMove(pos, mv, score)) {
            out << "No best move found\n";
            break;
        }
        // BestMove's move came from GenerateLegal. It is passed through FindMove of a new
        // generator on the same position before it is turned into SAN.
        CMoveGenerator gen(pos);
        gen.FindMove(mv);
        MoveToText(mv, StyleSAN, sz);
        out << sz << " " << score << "\n";
        break;
    }
    default:
        // Any other word goes to CConsoleUI.
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
