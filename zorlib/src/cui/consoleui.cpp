#include "cui/consoleui.h"

#include "util/events.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

const char* const tszUniversal[] = {
    "?", "x", "p", "child", "children", "echo", "!", "prompt", "myself", nullptr};

const char tcSeparator[] = {'-', '/', '|'};

// Bound on `myself` calls inside one another: a script that calls itself
// through a redirection would otherwise recurse until the stack runs out.
// Each level may repeat the ones below it, so the bound stays small.
constexpr int MaxMyselfNesting = 8;
int nMyselfNesting = 0;

// Back to the start of a script for the next repetition of `myself`. A failed
// stream stays failed; a stream that cannot seek (a pipe, a terminal) keeps
// its place rather than being left broken.
void Rewind(std::istream& in)
{
    if (in.fail())
        return;
    in.seekg(0);
    if (in.fail())
        in.clear(in.rdstate() & ~std::ios::failbit);
}

}  // namespace

int ReadDecimal(const char* sz)
{
    while (*sz == ' ' || *sz == '\t')
        sz++;
    int sign = 1;
    if (*sz == '-' || *sz == '+') {
        if (*sz == '-') sign = -1;
        sz++;
    }
    long long v = 0;
    while (*sz >= '0' && *sz <= '9') {
        v = v * 10 + (*sz - '0');
        if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
        sz++;
    }
    v *= sign;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

unsigned long ReadUnsigned(const char* sz)
{
    while (*sz == ' ' || *sz == '\t')
        sz++;
    if (*sz == '-')
        return 0;
    if (*sz == '+')
        sz++;
    unsigned long long v = 0;
    while (*sz >= '0' && *sz <= '9') {
        v = v * 10 + static_cast<unsigned>(*sz - '0');
        if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
        sz++;
    }
    return static_cast<unsigned long>(v);
}

CConsoleUI::CConsoleUI(CConsoleUI* pParentUI, int kindUI)
    : fPrompt(pParentUI ? (pParentUI->fPrompt ? 1 : 0) : 1), pParent(pParentUI), kind(kindUI)
{
}

CConsoleUI::~CConsoleUI() = default;

int CConsoleUI::FindCommand(const char* szWord, const char* const* tszTable)
{
    for (int k = 0; tszTable[k]; k++)
        if (std::strcmp(szWord, tszTable[k]) == 0)
            return k;
    return -1;
}

const char* CConsoleUI::ParseOnOff(const char* szParams, int& flag)
{
    if (std::strcmp(szParams, "on") == 0)
        flag = 1;
    else if (std::strcmp(szParams, "off") == 0)
        flag = 0;
    return flag ? "on\n" : "off\n";
}

void CConsoleUI::SplitLine(char* szLine, char*& pszCmd, char*& pszParams,
                           char*& pszInput, char*& pszOutput)
{
    pszInput = nullptr;
    pszOutput = nullptr;
    char* p = szLine;
    while (*p == ' ' || *p == '\t')
        p++;
    pszCmd = p;
    if (char* q = std::strchr(p, ';'))
        *q = 0;
    if (char* q = std::strchr(p, '>')) {
        *q = 0;
        pszOutput = q + 1;
    }
    if (char* q = std::strchr(p, '<')) {
        *q = 0;
        pszInput = q + 1;
    }
    while (*p && *p != ' ')
        p++;
    if (*p) {
        *p++ = 0;
        while (*p == ' ')
            p++;
    }
    pszParams = p;
}

int CConsoleUI::ReadLine(std::istream& in, char* buffer, int size)
{
    int count = 0;
    buffer[0] = 0;
    if (!in.good())
        return -1;
    // Windows and links keep running while the console waits for its line.
    // A window that changed the engine's gear ends the wait with an empty line.
    if (&in == &std::cin && !events::WaitForInput())
        return 0;
    while (count < size) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            buffer[count] = 0;
            return -1;
        }
        if (c == '\n')
            break;
        buffer[count++] = static_cast<char>(c);
    }
    buffer[count] = 0;
    return count;
}

void CConsoleUI::PrintPrompt(std::ostream& out)
{
    if (pParent) {
        pParent->PrintPrompt(out);
        out << tcSeparator[kind >= 0 && kind <= 2 ? kind : 0];
    }
    PrintName(out);
}

int CConsoleUI::ProcessLine(std::istream& in, std::ostream& out, std::ostream* pEcho)
{
    if (fPrompt) {
        PrintPrompt(out);
        out << '>';
        out.flush();
    }

    // One byte more than a full line, so that a line that fills the buffer
    // still has room for its terminator.
    char szLine[LineSize + 1];
    int fEOF = ReadLine(in, szLine, LineSize) < 0 ? 1 : 0;

    char *pszCmd, *pszParams, *pszInput, *pszOutput;
    SplitLine(szLine, pszCmd, pszParams, pszInput, pszOutput);
    if (*pszCmd == 0)
        return fEOF;

    int fExecute = 1;
    std::unique_ptr<std::ifstream> pIn;
    std::unique_ptr<std::ofstream> pOut;
    if (pszInput) {
        pIn = std::make_unique<std::ifstream>(pszInput);
        if (!pIn->is_open()) {
            out << "Error: could not open input stream: " << pszInput << "\n";
            out.flush();
            pIn.reset();
            fExecute = 0;
        }
    }
    if (pszOutput) {
        if (*pszOutput == '>')
            pOut = std::make_unique<std::ofstream>(pszOutput + 1, std::ios::out | std::ios::app);
        else
            pOut = std::make_unique<std::ofstream>(pszOutput, std::ios::out | std::ios::trunc);
        if (!pOut->is_open()) {
            out << "Error: could not open output stream: " << pszOutput << "\n";
            out.flush();
            return fEOF;
        }
    }
    if (!fExecute)
        return fEOF;

    if (pEcho) {
        *pEcho << "Command: " << pszCmd << " " << pszParams << "\n";
        pEcho->flush();
    }

    std::istream& inUsed = pIn ? static_cast<std::istream&>(*pIn) : in;
    std::ostream& outUsed = pOut ? static_cast<std::ostream&>(*pOut) : out;
    std::istream* pSavedOwnInput = pOwnInput;
    pOwnInput = pIn.get();
    int action = Command(pszCmd, pszParams, inUsed, outUsed);
    pOwnInput = pSavedOwnInput;
    outUsed.flush();
    return action;
}

int CConsoleUI::Run(std::istream& in, std::ostream& out)
{
    int action;
    while ((action = ProcessLine(in, out)) == Continue) {
    }
    return action;
}

int CConsoleUI::EnterChild(int n, std::istream& in, std::ostream& out)
{
    auto it = children.begin();
    for (int k = 1; it != children.end() && k < n; k++)
        ++it;
    if (n < 1 || it == children.end()) {
        out << "Error: no child having number " << n << ".\n";
        return Continue;
    }
    CConsoleUI* pChild = it->get();
    int action;
    while ((action = pChild->ProcessLine(in, out)) == Continue) {
    }
    if (action == Close) {
        // The child may have created or closed siblings of its own list only,
        // so the iterator is still valid.
        children.erase(it);
    }
    return Continue;
}

void CConsoleUI::CreateChild(std::unique_ptr<CConsoleUI> pChild, std::istream& in, std::ostream& out)
{
    if (!pChild) {
        out << "Error: could not create child\n";
        return;
    }
    children.push_front(std::move(pChild));
    EnterChild(1, in, out);
}

void CConsoleUI::UnknownCommand(std::ostream& out, const char* szCmd)
{
    out << "Unknown command: " << szCmd << "\n" << "type '?' for help\n";
}

int CConsoleUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszUniversal)) {
    case 0:  // ?
        out << "\n"
               "Syntax for command lines\n"
               "~~~~~~~~~~~~~~~~~~~~~~~~\n"
               "_command_ _parameters_ [< _input_] [>[>] _output_] [;_comment_]\n"
               "\n"
               "Universal commands\n"
               "~~~~~~~~~~~~~~~~~~\n"
               "x ............... close this console interface\n"
               "p ............... go to the parent interface\n"
               "children ........ list children interfaces\n"
               "child <n> ....... select a child interface\n"
               "\n"
               "echo <params> ... repeat <params> to the output stream\n"
               "! [<command>] ... make a system call\n"
               "prompt [on|off] . show|hide the command prompt\n"
               "myself <n> ...... call recursively this interface <n> times\n"
               "\n";
        return Continue;
    case 1:  // x
        if (kind == Permanent) {
            out << "Error: impossible to close a permanent interface\n";
            return Continue;
        }
        return Close;
    case 2:  // p
        if (kind == Modal) {
            out << "Error: parent not accessible to modal interfaces\n";
            return Continue;
        }
        return ToParent;
    case 3:  // child
        return EnterChild(ReadDecimal(szParams), in, out);
    case 4: {  // children
        int k = 1;
        for (auto& pChild : children) {
            out << " " << k++ << ": ";
            pChild->PrintName(out);
            out << "\n";
        }
        return Continue;
    }
    case 5:  // echo
        out << szParams << "\n";
        return Continue;
    case 6:  // !
        out.flush();
        std::cout.flush();
        if (std::system(szParams) == -1) {
        }
        return Continue;
    case 7:  // prompt
        out << ParseOnOff(szParams, fPrompt);
        return Continue;
    case 8: {  // myself
        int n = *szParams ? ReadDecimal(szParams) : 1;
        if (n <= 0)
            return Continue;
        if (nMyselfNesting >= MaxMyselfNesting) {
            out << "Error: too many nested myself calls\n";
            return Continue;
        }
        // Only a stream opened for this very command goes back to its start:
        // rewinding the stream the caller reads from (a script, or the input of
        // an enclosing redirection) would meet this line again, without end.
        const bool fRewind = pOwnInput != nullptr && &in == pOwnInput;
        int fSaved = fPrompt;
        fPrompt = 0;
        nMyselfNesting++;
        for (int k = 0; k < n; k++) {
            Run(in, out);
            if (fRewind)
                Rewind(in);
            if (in.fail())
                break;  // every further repetition would end at once
        }
        nMyselfNesting--;
        fPrompt = fSaved ? 1 : 0;
        return Continue;
    }
    default:
        UnknownCommand(out, szCmd);
        return Continue;
    }
}
