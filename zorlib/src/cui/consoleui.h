// The console interface base: line syntax with redirection and comments, the
// universal commands, the prompt, the read-execute loop and child interfaces.
// Derived interfaces supply a name, a command table, their help text and the
// handling of their own commands; whatever they do not know goes to the base.
#pragma once

#include <iosfwd>
#include <list>
#include <memory>

class CConsoleUI {
public:
    // Kinds
    enum { Modal = 0, Child = 1, Permanent = 2 };
    // Action codes of Command, ProcessLine and Run
    enum { Continue = 0, Close = 1, ToParent = 2 };
    // Longest line read at once; longer physical lines are split.
    static constexpr int LineSize = 1024;

    CConsoleUI(CConsoleUI* pParent, int kind);
    CConsoleUI(const CConsoleUI&) = delete;
    CConsoleUI& operator=(const CConsoleUI&) = delete;
    virtual ~CConsoleUI();

    // Slots for derived interfaces
    virtual void PrintName(std::ostream& out) = 0;
    virtual int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out);
    virtual void UnknownCommand(std::ostream& out, const char* szCmd);

    // Line handling
    static int         FindCommand(const char* szWord, const char* const* tszTable);
    static const char* ParseOnOff(const char* szParams, int& flag);
    static void        SplitLine(char* szLine, char*& pszCmd, char*& pszParams,
                                 char*& pszInput, char*& pszOutput);
    static int         ReadLine(std::istream& in, char* buffer, int size);

    // The loop
    void PrintPrompt(std::ostream& out);
    int  ProcessLine(std::istream& in, std::ostream& out, std::ostream* pEcho = nullptr);
    int  Run(std::istream& in, std::ostream& out);

    // Children, newest first, numbered from 1
    int  EnterChild(int n, std::istream& in, std::ostream& out);
    void CreateChild(std::unique_ptr<CConsoleUI> pChild, std::istream& in, std::ostream& out);
    int  CountChildren() const { return static_cast<int>(children.size()); }

    CConsoleUI* GetParent() const { return pParent; }
    void        SetParent(CConsoleUI* p) { pParent = p; }
    int         GetKind() const { return kind; }

    int fPrompt;

private:
    std::list<std::unique_ptr<CConsoleUI>> children;
    CConsoleUI* pParent;
    int kind;
    // The input stream opened by redirection for the command being executed, if any
    std::istream* pOwnInput = nullptr;
};

// Decimal number from the leading characters of a text, as the commands read
// their parameters: blanks, an optional sign, digits; 0 when there are none.
// Saturates at the int range instead of overflowing.
int ReadDecimal(const char* sz);
// Same, for unsigned 32-bit quantities (node counts, sizes); a minus sign gives 0.
unsigned long ReadUnsigned(const char* sz);
