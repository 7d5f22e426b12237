/*
 * Adds a window's commands to the console interface: win shows or hides the sub-window, xpos and
 * ypos read or move it within the screen, and the help lists them after the inherited help.
 * RunModal shows the window and processes lines until the window closes or a command ends the
 * loop; on the console with a toolkit waiter it prints the prompt itself and serves window events
 * until a line can be read, holding the prompt flag in fPromptHeld so the line's processing does
 * not print it again.
 */
#include "wingui/winui.h"

#include <poll.h>

#include <FL/Fl.H>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "util/events.h"
#include "wingui/subwin.h"

namespace {

// The positions in this list are the case numbers in Command.
const char* const tszCommands[] = {"?", "win", "xpos", "ypos", nullptr};

// A window stays reachable: at least this much of it is kept on the screen.
constexpr int VisibleMargin = 40;

bool ConsoleReady()
{
    if (std::cin.rdbuf()->in_avail() > 0)
        return true;
    pollfd p{0, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// True when, after blanks and an optional sign, a digit follows: " -12" passes, "x" fails.
bool HasDigits(const char* sz)
{
    while (*sz == ' ' || *sz == '\t')
        sz++;
    if (*sz == '-' || *sz == '+')
        sz++;
    return std::isdigit(static_cast<unsigned char>(*sz)) != 0;
}

}  // namespace

CWindowUI::CWindowUI(CConsoleUI* pParentUI, int kindUI, CSubWindow* pWindow)
    : CConsoleUI(pParentUI, kindUI), pWin(pWindow)
{
}

void CWindowUI::PrintName(std::ostream& out)
{
    out << "Window";
}

int CWindowUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Window commands\n"
               "~~~~~~~~~~~~~~~\n"
               "win [on|off] ...... get[set] visibility\n"
               "xpos [n] .......... get[set] x position\n"
               "ypos [n] .......... get[set] y position\n"
               "\n";
        return Continue;
    case 1: {
        int fVisible = pWin->IsVisible();
        const char* szAnswer = ParseOnOff(szParams, fVisible);
        // The window changes only when the asked state differs from the current one.
        if (fVisible && !pWin->IsVisible())
            pWin->Show();
        else if (!fVisible && pWin->IsVisible())
            pWin->Hide();
        out << szAnswer;
        return Continue;
    }
    case 2:
        Position(szParams, out, 1);
        return Continue;
    case 3:
        Position(szParams, out, 0);
        return Continue;
    default:
        // "prompt" works on the state the modal run holds back.
        if (fPromptHeld >= 0 && std::strcmp(szCmd, "prompt") == 0) {
            fPrompt = fPromptHeld;
            fPromptHeld = -1;
        }
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}

void CWindowUI::Position(const char* szParams, std::ostream& out, int fX)
{
    if (*szParams) {
        if (!HasDigits(szParams)) {
            out << "Error: the position is a number of pixels\n";
            return;
        }
        int n = ReadDecimal(szParams);
        // A position off every screen would lose the window for good.
        int lo = -(fX ? pWin->ClientWidth() : pWin->ClientHeight()) + VisibleMargin;
        int hi = (fX ? Fl::w() : Fl::h()) - VisibleMargin;
        if (n < lo)
            n = lo;
        if (n > hi)
            n = hi;
        if (fX)
            pWin->SetPosition(n, pWin->GetY());
        else
            pWin->SetPosition(pWin->GetX(), n);
    }
    out << (fX ? pWin->GetX() : pWin->GetY()) << "\n";
}

int CWindowUI::RunModal(std::istream& in, std::ostream& out)
{
    pWin->fRunning = 1;
    pWin->Show();
    int action = Continue;
    while (pWin->fRunning) {
        if (&in == &std::cin && events::HasWaiter()) {
            // The prompt first, then the window is served until a line
            // comes or the window is closed.
            if (fPrompt) {
                PrintPrompt(out);
                out << '>';
                out.flush();
            }
            // Blocking rounds end when a line is ready or the window's close clears fRunning.
            while (pWin->fRunning && !ConsoleReady())
                events::Serve(-1);
            if (!pWin->fRunning) {
                if (fPrompt)
                    out << "\n";
                break;
            }
            // The prompt is out already.
            fPromptHeld = fPrompt;
            fPrompt = 0;
            action = ProcessLine(in, out);
            // A prompt command during the line has consumed the held value and set fPrompt itself;
            // otherwise the held value comes back.
            if (fPromptHeld >= 0)
                fPrompt = fPromptHeld;
            fPromptHeld = -1;
        } else {
            action = ProcessLine(in, out);
        }
        if (action != Continue)
            break;
    }
    pWin->fRunning = 0;
    return action;
}
