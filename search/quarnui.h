// "Quarn": the engine's own commands and parameters (hash table size,
// opening book, resignation, name, tablebase depth) and the doors to its
// "LowLevel" and "Evaluation" interfaces.
#pragma once

#include <iosfwd>
#include <memory>

#include "cui/consoleui.h"

class CSearchEngine;
class CSimpleBook;

class CQuarnUI : public CConsoleUI {
public:
    CQuarnUI(CConsoleUI* pParentUI, int kindUI, CSearchEngine& engine);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    int  Busy(std::ostream& out) const;
    void Size(const char* szParams, std::ostream& out);
    void PGNBook(const char* szParams, std::ostream& out);

    CSearchEngine& engine;
};

// The interface the root's `special` command runs (modal, parent = the root).
std::unique_ptr<CConsoleUI> CreateSpecialUI(CConsoleUI* pParent, CSearchEngine& engine);

// Largest hash table the `size` command asks for: half the memory the system
// has free, so that a mistyped size cannot push the machine into swapping or
// the process into being killed.
unsigned long MaxHashBytes();

// Builds the simplified book from the games of a PGN file, printing a "."
// after each stage (file opened, games added, book built). Games that do not
// start from the starting position are skipped (their positions cannot be
// reached from it); so are moves beyond the 20 a book entry can hold.
// Returns the number of games skipped, or -1 when the file cannot be opened.
long ReadPGNBook(const char* szFile, CSimpleBook& book, std::ostream& out);

// The losing-capture test over the positions of an EPD file: a position with
// a legal capture judged losing goes to "Losing.epd" with that capture as
// " bm "; one whose legal captures all pass goes to "Winning.epd" with its
// first capture; positions without a legal capture go nowhere. Prints a
// summary; returns 1 when a file cannot be opened (message printed).
int LosingCaptureTest(const char* szFile, std::ostream& out);
