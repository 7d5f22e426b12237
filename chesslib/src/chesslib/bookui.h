// "Book": the console interface of an opening book (the book clipboard, or a
// book of its own for the chess library's `book` child).
#pragma once

#include <memory>

#include "cui/consoleui.h"

class CBook;

// The process-wide book clipboard (1024 buckets).
CBook& BookClipboard();

class CBookUI : public CConsoleUI {
public:
    // Works on a book owned by someone else.
    CBookUI(CConsoleUI* pParent, int kind, CBook& book);
    // Works on a book of its own.
    CBookUI(CConsoleUI* pParent, int kind, std::unique_ptr<CBook> pOwned);
    ~CBookUI() override;

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    CBook& Book() { return *pBook; }

private:
    std::unique_ptr<CBook> pOwnedBook;
    CBook* pBook;
};
