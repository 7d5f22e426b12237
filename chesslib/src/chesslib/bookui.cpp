/*
 * Gives an opening book a console interface: each command word is looked up in tszCommands and its
 * index picks a case in Command, which works on the book through pBook. The book is either one
 * owned by someone else, such as the process-wide book clipboard, or one the interface owns
 * through pOwnedBook. Trees are built into the game clipboard, and games are added from the game
 * clipboard or from PGN read on the input stream. Commands not found here fall back to
 * CConsoleUI::Command.
 */
#include "chesslib/bookui.h"

#include <istream>
#include <ostream>

#include "chesslib/book.h"
#include "chesslib/game.h"
#include "chesslib/gameui.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/posui.h"
#include "chesslib/simpbook.h"

namespace {

// Command matches on the position of each word in this table, so inserting or reordering a word
// renumbers the cases in Command; nullptr ends the table.
const char* const tszCommands[] = {
    "?", "entries", "ngoodmoves", "memory", "createtree", "reducedtree", "reachable",
    "moves", "smoves", "add", "addu", "reset", "readpgn", nullptr};

// Last move first, as the book lists them.
void PrintEntry(std::ostream& out, const CBookEntry& entry)
{
    // Moves counts the filled slots of tmv and tNAG, so the loop runs from index Moves-1 down to
    // 0; with Moves 0 nothing is printed.
    for (int i = entry.Moves - 1; i >= 0; i--) {
        PrintMove(out, entry.tmv[i]);
        PrintNAG(out, entry.tNAG[i]);
        out << "\n";
    }
}

void CreateTree(CBook& book, int fTranspositions, std::ostream& out)
{
    // A non-zero result means the tree stopped growing at MaxTreeNodes nodes, so the game
    // clipboard holds only part of it.
    if (book.CreateTree(GameClipboard(), fTranspositions))
        out << "Error: the tree was cut at " << CBook::MaxTreeNodes << " nodes\n";
}

void AddGame(CBook& book, CGame& game, int fChange, std::ostream& out)
{
    CGameCursor cursor(&game);
    // AddTree walks the game from the cursor, so the cursor is moved to the root first to add the
    // whole game rather than the part after some earlier position.
    cursor.ToRoot();
    long lRefused = book.AddTree(cursor, fChange);
    // AddTree returns how many moves it refused; for example 1 prints "1 move not added" and 3
    // prints "3 moves not added".
    if (lRefused > 0)
        out << "Error: " << lRefused << (lRefused == 1 ? " move" : " moves")
            << " not added, a book position holds at most " << CBookEntry::MaxMoves << " moves\n";
}

}  // namespace

CBook& BookClipboard()
{
    // Created on first call and shared by every caller for the rest of the process.
    static CBook book(10);
    return book;
}

CBookUI::CBookUI(CConsoleUI* pParentUI, int kindUI, CBook& book)
    : CConsoleUI(pParentUI, kindUI), pBook(&book)
{
}

CBookUI::CBookUI(CConsoleUI* pParentUI, int kindUI, std::unique_ptr<CBook> pOwned)
    : CConsoleUI(pParentUI, kindUI), pOwnedBook(std::move(pOwned))
{
    // A null pointer is replaced by a new book, so pBook is never null and this interface owns
    // whatever it points to.
    if (!pOwnedBook)
        pOwnedBook = std::make_unique<CBook>(10);
    pBook = pOwnedBook.get();
}

CBookUI::~CBookUI() = default;

void CBookUI::PrintName(std::ostream& out)
{
    out << "Book";
}

int CBookUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    CBook& book = *pBook;
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        // The base class prints its own help first; the book's commands are appended after it.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Book commands\n"
               "~~~~~~~~~~~~~\n"
               "entries ....... get the number of book entries\n"
               "ngoodmoves .... count number of good moves\n"
               "memory ........ get the number of bytes used by the book\n"
               "createtree .... create a game tree in the game clipboard\n"
               "reducedtree ... create a reduced (without transpositions) tree\n"
               "reachable ..... remove moves to unreachable entries\n"
               "moves ......... list book moves for the clipboard position\n"
               "smoves ........ moves from simplified book\n"
               "add ........... add the game clipboard (change NAGs)\n"
               "addu .......... add only unexpected moves\n"
               "reset ......... empty the book\n"
               "readpgn ....... read in moves in PGN format\n"
               "\n"
               "\n";
        break;
    case 1:  // entries
        out << book.GetEntries() << "\n";
        break;
    case 2:  // ngoodmoves
        out << book.CountGoodMoves() << "\n";
        break;
    case 3:  // memory
        out << book.MemoryUsed() << "\n";
        break;
    case 4:  // createtree
        CreateTree(book, 1, out);
        break;
    case 5:  // reducedtree
        CreateTree(book, 0, out);
        break;
    case 6:  // reachable
        book.Reachable();
        break;
    case 7: {  // moves
        const CBookEntry* pEntry = book.Find(PositionClipboard());
        if (pEntry)
            PrintEntry(out, *pEntry);
        else
            out << "No book entry\n";
        break;
    }
    case 8: {  // smoves
        // The simplified book is rebuilt from the whole book on each call, so it reflects any
        // change made since the last smoves.
        CSimpleBook simple;
        simple.Build(book);
        CBookEntry found;
        simple.Lookup(PositionClipboard(), found);
        PrintEntry(out, found);
        break;
    }
    case 9:  // add
        AddGame(book, GameClipboard(), 1, out);
        break;
    case 10:  // addu
        AddGame(book, GameClipboard(), 0, out);
        break;
    case 11:  // reset
        book.Reset();
        break;
    case 12: {  // readpgn
        // Whatever part of the game was read is added; a reading error is
        // the Game interface's business, not the book's.
        CPGNLexer lex(in);
        CGame game;
        ReadPGN(lex, game);
        AddGame(book, game, 1, out);
        break;
    }
    // Words not in tszCommands are passed to the base class, which decides the return value.
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
