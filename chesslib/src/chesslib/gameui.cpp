/*
 * Console interfaces on a game. CConstGameUI gives the commands that only read a game. CGameUI
 * adds editing commands and passes unknown names to the read-only ones, and COwnGameUI runs
 * CGameUI on a game it holds itself. CGameCursorUI drives a CGameCursor over the tree. Each
 * Command finds the name's index in its table and switches on it; unmatched names go to the base
 * interface. Sub-interfaces run modally within one command, and a single static game serves every
 * interface as the clipboard.
 */
#include "chesslib/gameui.h"

#include <cstring>
#include <fstream>
#include <ostream>

#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/posui.h"
#include "chesslib/strui.h"

// Interfaces opened from here on the game (cursor, roster, position) run as
// modal interfaces for the length of the command: a cursor left alive as a
// child could outlive the nodes it points to once the game is reset.

namespace {

// In each table, a name's index is its case number in the matching Command switch.
const char* const tszConstCommands[] = {"?", "pgn", "statview", "treeview", "cursor",
                                        "copy", "stats", "memory", nullptr};
const char* const tszCommands[] = {"?", "readpgn", "readfbk", "reset", "str", "pos",
                                   "cursor", "paste", nullptr};
const char* const tszCursorCommands[] = {
    "?", "nextvar", "prevvar", "last", "first", "next", "prev", "reset", "gentree",
    "add", "addtree", "merge", "cut", "nag", "nagtree", "mbadbad", "comment",
    "setcomment", "up", "down", "pos", "statview", "treeview", "treemap", nullptr};

// Stays null until SetTreemapOpener is called; "treemap" then reports that windows are not
// available.
TreemapOpener pfnTreemap = nullptr;

// The rest of the line the game ended on, so that the console goes on with
// the next line.
void SkipRestOfLine(std::istream& in)
{
    // Works on the stream buffer directly, because the PGN lexer may have stopped in the middle of
    // a line.
    std::streambuf* pBuf = in.rdbuf();
    if (!pBuf)
        return;
    try {
        // sgetc only peeks and sbumpc consumes, so the newline is consumed too, and nothing after
        // it.
        for (int c = pBuf->sgetc(); c != std::char_traits<char>::eof(); c = pBuf->sgetc()) {
            pBuf->sbumpc();
            if (c == '\n')
                break;
        }
    } catch (...) {
        // An exception from the buffer becomes the stream's bad state, so the console's read loop
        // ends rather than the exception escaping.
        in.setstate(std::ios::badbit);   // a read error ends the input
    }
}

}  // namespace

void SetTreemapOpener(TreemapOpener pfnOpen)
{
    pfnTreemap = pfnOpen;
}

CGame& GameClipboard()
{
    // Built on first use and shared by every interface that copies, pastes, merges or saves.
    static CGame clipboard;
    return clipboard;
}

// --------------------------------------------------------------- ConstGame

CConstGameUI::CConstGameUI(CConsoleUI* pParentUI, int iKind, const CGame* pGameIn)
    : CConsoleUI(pParentUI, iKind), pConstGame(pGameIn)
{
}

void CConstGameUI::PrintName(std::ostream& out)
{
    out << "ConstGame";
}

int CConstGameUI::Command(const char* szCmd, const char* szParams, std::istream& in,
                          std::ostream& out)
{
    switch (FindCommand(szCmd, tszConstCommands)) {
    case 0:  // ?
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Constant game commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~\n"
               "pgn [<flags>] .... to see the game in PGN. values for flags are:\n"
               "                    1: no move numbers\n"
               "                    2: no comments\n"
               "                    4: no numeric anotation glyphs\n"
               "                    8: no recursive annotation variation\n"
               "treeview <depth> . to have a tree view of the game\n"
               "statview <depth> . idem with statistics on cut branches\n"
               "cursor ........... to create a cursor on this game\n"
               "copy ............. to copy this game to the clipboard\n"
               "stats ............ to display statistics\n"
               "memory ........... to get the number of bytes used by this game\n"
               "\n";
        return Continue;
    case 1:  // pgn
        WritePGN(out, *pConstGame, ReadDecimal(szParams));
        return Continue;
    case 2:    // statview
    case 3: {  // treeview
        CGameCursor cursor(const_cast<CGame*>(pConstGame));
        // FindCommand is called again to tell statview (case 2, with statistics) from treeview. A
        // depth of 0 or less means 100000.
        TreeView(out, cursor, ReadDecimal(szParams), FindCommand(szCmd, tszConstCommands) == 2);
        return Continue;
    }
    case 4: {  // cursor
        out << "Cursor on a copy\n";
        // The cursor edits a copy, so the constant game never changes; all edits are lost when the
        // cursor interface ends.
        CGame copy(*pConstGame);
        CGameCursorUI ui(this, Modal, &copy);
        ui.Run(in, out);
        return Continue;
    }
    case 5:  // copy
        // The clipboard's roster, start and tree are replaced by a deep copy of this game.
        GameClipboard().Copy(*pConstGame);
        return Continue;
    case 6:  // stats
        PrintStats(out, *pConstGame);
        return Continue;
    case 7:  // memory
        out << pConstGame->MemoryUsed() << "\n";
        return Continue;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}

// -------------------------------------------------------------------- Game

CGameUI::CGameUI(CConsoleUI* pParentUI, int iKind, CGame* pGameIn)
    : CConstGameUI(pParentUI, iKind, pGameIn), pGame(pGameIn)
{
}

void CGameUI::PrintName(std::ostream& out)
{
    out << "Game";
}

int CGameUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        CConstGameUI::Command(szCmd, szParams, in, out);
        out << "Game commands\n"
               "~~~~~~~~~~~~~\n"
               "readpgn ........ to read a PGN game from the input stream\n"
               "readfbk <file> . to read a FBK file\n"
               "reset .......... to start a new empty game\n"
               "str ............ to edit the seven tag roster\n"
               "pos ............ to set up a starting position\n"
               "cursor ......... to create a cursor on this game\n"
               "paste .......... to paste from the clipboard\n"
               "\n";
        return Continue;
    case 1: {  // readpgn
        CPGNLexer lex(in);
        // Reads a single game from the console's own input.
        int result = ReadPGN(lex, *pGame);
        // Unless the input ended, the rest of the line the game ended on is dropped, so it is not
        // read as the next command.
        if (lex.Token != TOK_EOF)
            SkipRestOfLine(in);
        if (result) {
            out << "Error reading PGN file at:\n";
            lex.PrintError(out);
        }
        return Continue;
    }
    case 2: {  // readfbk
        std::ifstream file(szParams, std::ios::in | std::ios::binary);
        if (!file.is_open()) {
            out << "Error opening FBK file\n";
            return Continue;
        }
        if (ReadFBK(file, *pGame))
            out << "Error reading FBK file\n";
        return Continue;
    }
    case 3:  // reset
        pGame->Reset();
        return Continue;
    case 4: {  // str
        // The roster is edited as a copy and written back only after the modal interface ends.
        CSevenTagRoster copy = pGame->Roster;
        CSTRUI ui(this, Modal, &copy);
        ui.Run(in, out);
        pGame->Roster = copy;
        return Continue;
    }
    case 5: {  // pos
        CPosition copy = pGame->Start;
        CPositionUI ui(this, Modal, &copy);
        ui.Run(in, out);
        // SetStart clears the tree, so "pos" drops every move, even when the position was not
        // changed.
        pGame->SetStart(copy);
        return Continue;
    }
    case 6: {  // cursor
        CGameCursorUI ui(this, Modal, pGame);
        ui.Run(in, out);
        return Continue;
    }
    case 7:  // paste
        // Replaces this game with a deep copy of the clipboard.
        pGame->Copy(GameClipboard());
        return Continue;
    default:
        return CConstGameUI::Command(szCmd, szParams, in, out);
    }
}

COwnGameUI::COwnGameUI(CConsoleUI* pParentUI, int iKind) : CGameUI(pParentUI, iKind, &game)
{
}

// -------------------------------------------------------------- GameCursor

CGameCursorUI::CGameCursorUI(CConsoleUI* pParentUI, int iKind, CGame* pGame)
    : CConsoleUI(pParentUI, iKind), cursor(pGame)
{
}

void CGameCursorUI::PrintName(std::ostream& out)
{
    // Prints "... " when it is Black's turn (Player nonzero), then the selected move and its NAG,
    // if a move is selected.
    out << "GameCursor " << cursor.pos.MoveNumber << (cursor.pos.Player ? "... " : ". ");
    if (cursor.pSelected) {
        PrintMove(out, cursor.pSelected->Move);
        PrintNAG(out, cursor.pSelected->NAG());
    }
}

int CGameCursorUI::Command(const char* szCmd, const char* szParams, std::istream& in,
                           std::ostream& out)
{
    // Taken before the switch; nag, comment and setcomment do nothing when the line has ended (no
    // selected node).
    CGameNode* pSel = cursor.pSelected;
    switch (FindCommand(szCmd, tszCursorCommands)) {
    case 0:  // ?
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Game cursor commands\n"
               "~~~~~~~~~~~~~~~~~~~~\n"
               "nextvar .......... select the next variation\n"
               "prevvar .......... select the previous variation\n"
               "last ............. go to the last variation\n"
               "first ............ go to the first variation\n"
               "next [<n>] ....... go to the next move [n times]\n"
               "prev ............. go to the previous move\n"
               "reset ............ go back to the root of the tree\n"
               "gentree <d> ...... generate a game tree (with depth = d)\n"
               "add <move> ....... add a new move to the game tree\n"
               "addtree .......... add the game clipboard\n"
               "merge ............ merge the game clipboard\n"
               "cut .............. cut off next moves and variations\n"
               "nag [<NAG>] ...... get[set] the NAG for this node\n"
               "nagtree NAG [p] .. set the NAG for all this subtree\n"
               "                    p = 0: even plies only\n"
               "                    p = 1: odd plies only\n"
               "                    p = 2: all plies (default)\n"
               "mbadbad .......... mark bad-bad successions\n"
               "comment .......... view the comment\n"
               "setcomment string  set the comment for this node\n"
               "up ............... move this variation up\n"
               "down ............. move this variation down\n"
               "pos .............. start an interface for the current position\n"
               "treeview <depth> . tree view of the game\n"
               "statview <depth> . idem with statistics on cut branches\n"
               "treemap .......... open treemap window\n"
               "\n"
               "\n";
        return Continue;
    case 1: cursor.NextVariation(); return Continue;
    case 2: cursor.PreviousVariation(); return Continue;
    case 3: cursor.LastVariation(); return Continue;
    case 4: cursor.FirstVariation(); return Continue;
    case 5: {  // next
        // With no parameter, the cursor steps forward once.
        int n = *szParams ? ReadDecimal(szParams) : 1;
        // Past the end of the line every further step does nothing.
        for (int k = 0; k < n && cursor.pSelected; k++)
            cursor.Forward();
        return Continue;
    }
    case 6: cursor.Back(); return Continue;
    case 7: cursor.ToRoot(); return Continue;
    case 8: {  // gentree
        // Only the first character is read: "12" gives depth 1, and "0" or an empty parameter is
        // refused.
        if (szParams[0] < '1' || szParams[0] > '9') {
            out << "Bad depth\n";
            return Continue;
        }
        // A result of 1 means the node limit was reached; the moves added up to then stay in the
        // tree.
        if (GenerateTree(cursor, szParams[0] - '0'))
            out << "Error: the tree is too large; generation stopped at " << MaxGeneratedNodes
                << " new nodes\n";
        return Continue;
    }
    case 9: {  // add
        CMove mv;
        if (ParseBasic(szParams, mv))
            out << "Error: could not parse move " << szParams << ".\n";
        else
            cursor.AddMove(mv);
        return Continue;
    }
    case 10: cursor.AddTree(GameClipboard()); return Continue;
    case 11: cursor.Merge(GameClipboard()); return Continue;
    case 12: cursor.Cut(); return Continue;
    case 13:  // nag
        if (!pSel)
            return Continue;
        if (*szParams)
            pSel->Annotation = static_cast<uint32_t>(ReadDecimal(szParams)) & 255;
        else {
            PrintNAG(out, pSel->NAG());
            out << "\n";
        }
        return Continue;
    case 14: {  // nagtree
        const char* p = szParams;
        // The NAG word is then skipped by hand before the optional parity is read. For example,
        // "nagtree 4 1" gives nag 4 and parity 1; without a second word, parity stays 2 (all
        // plies).
        uint32_t nag = static_cast<uint32_t>(ReadDecimal(p));
        while (*p == ' ') p++;
        while (*p && *p != ' ') p++;
        int parity = 2;
        while (*p == ' ') p++;
        if (*p)
            parity = ReadDecimal(p);
        NAGTree(cursor, nag, parity);
        return Continue;
    }
    case 15: MarkBadBad(cursor); return Continue;
    case 16:  // comment
        if (pSel && pSel->Comment)
            out << pSel->Comment << "\n";
        return Continue;
    case 17:  // setcomment
        if (!pSel)
            return Continue;
        // PGN has no way to write a "}" inside a comment.
        if (std::strchr(szParams, '}'))
            out << "Error: a comment cannot contain '}'\n";
        else
            CGame::SetComment(pSel, szParams);
        return Continue;
    case 18: cursor.SwapUp(); return Continue;
    case 19: cursor.SwapDown(); return Continue;
    case 20: {  // pos
        // The position interface works on the cursor's own position and can only read it.
        CConstPositionUI ui(this, Modal, &cursor.pos);
        ui.Run(in, out);
        return Continue;
    }
    case 21:  // statview
    case 22:  // treeview
        // Tells statview from treeview by looking up the name again. The view starts at the
        // cursor's level, not at the root.
        TreeView(out, cursor, ReadDecimal(szParams), FindCommand(szCmd, tszCursorCommands) == 21);
        return Continue;
    case 23:  // treemap
        if (pfnTreemap)
            pfnTreemap(*cursor.pGame, out);
        else
            out << "Error: windows are not available in this build\n";
        return Continue;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}
