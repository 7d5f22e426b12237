// "Evaluation": the evaluation mode and the evaluation's diagnostics on the
// engine's low-level position.
#pragma once

#include <iosfwd>

#include "cui/consoleui.h"

class CSearchEngine;

class CEvaluationUI : public CConsoleUI {
public:
    // pEngine may be null; when given, mode changes and the file tests (which
    // load other positions) are refused while it is thinking.
    CEvaluationUI(CConsoleUI* pParentUI, int kindUI, CSearchEngine* pEngine);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    int  Busy(std::ostream& out) const;

    CSearchEngine* pEngine;
};

// The symmetry test over the games of a PGN file: every position of every
// game (variations included) against its mirror. Prints "Game n ...\n" per
// game and "Bug found: ..." per asymmetry; returns the number of asymmetries,
// or -1 when the file cannot be opened. The board is given back afterwards.
long TestSymmetry(const char* szFile, std::ostream& out);
// King-safety defects over the positions of an EPD file; -1 when the file
// cannot be opened.
long CountKingSafetyDefects(const char* szFile, std::ostream& out);
