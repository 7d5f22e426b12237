/*
 * Extends the root with window commands. Command tries its own four words first and passes every
 * other word, unknown ones included, to CEngineControl. Each window command does nothing more when
 * NeedDisplay says no display is available. Otherwise it creates the window on first use through
 * Lazy and runs a modal CWindowUI over it. The windows live in the CWindowSet owned by pWindows,
 * and the treemap opener is installed only for the root's lifetime.
 */
#include "app/windowsui.h"

#include <iostream>

#include "chesslib/gameui.h"
#include "wingui/boardwin.h"
#include "wingui/display.h"
#include "wingui/enginewin.h"
#include "wingui/treemap.h"
#include "wingui/warnwin.h"
#include "wingui/winui.h"

// Defined here so the header needs only a forward declaration; each pointer stays null until its
// window is first asked for.
struct CWindowSet {
    std::unique_ptr<CBoardWin>   pBoard;
    std::unique_ptr<CWarningWin> pWarning;
    std::unique_ptr<CEngineWin>  pEngineWin;
};

namespace {

// Creates the window and makes it follow the engine, the first time only.
template <class W>
W& Lazy(std::unique_ptr<W>& p, CEngine* pEngine)
{
    if (!p) {
        p = std::make_unique<W>(pEngine);
        // The window is created before it attaches, so it exists by the time it starts following
        // the engine.
        p->Create();
        p->Attach();
    }
    return *p;
}

// Positions match the cases of Command; "?" at 0 prints these lines after the base class's help.
const char* const tszCommands[] = {"?", "board", "warning", "enginewin", "win232", nullptr};

}  // namespace

CWindowsUI::CWindowsUI(CEngine* pEngineControlled, CEngineCursor* pCursor)
    : CEngineControl(pEngineControlled, pCursor), pWindows(std::make_unique<CWindowSet>())
{
    SetTreemapOpener(OpenTreemapWindow);
}

CWindowsUI::~CWindowsUI()
{
    // Cleared in the destructor so that no treemap can be opened through this root once it is
    // gone.
    SetTreemapOpener(nullptr);
}

void CWindowsUI::PrintName(std::ostream& out)
{
    // Whatever the windows have pending is served before the next prompt.
    wingui::ServePending();
    out << "EngineControl";
}

int CWindowsUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        CEngineControl::Command(szCmd, szParams, in, out);
        out << "Windows Commands\n"
               "~~~~~~~~~~~~~~~~\n"
               "board ........... Board window\n"
               "warning ......... Warning window\n"
               "enginewin ....... Engine window\n"
               "win232 .......... Windows autoplayer\n"
               "\n";
        return Continue;
    case 1:
        Board(in, out);
        return Continue;
    case 2:
        Warning(in, out);
        return Continue;
    case 3:
        EngineWin(in, out);
        return Continue;
    case 4:
        Win232(in, out);
        return Continue;
    default:
        return CEngineControl::Command(szCmd, szParams, in, out);
    }
}

void CWindowsUI::Board(std::istream& in, std::ostream& out)
{
    // Returning at once when there is no display lets a program without one run all the same.
    if (wingui::NeedDisplay(out))
        return;
    CWindowUI ui(this, Modal, &Lazy(pWindows->pBoard, pEngine));
    ui.RunModal(in, out);
}

void CWindowsUI::Warning(std::istream& in, std::ostream& out)
{
    if (wingui::NeedDisplay(out))
        return;
    CWindowUI ui(this, Modal, &Lazy(pWindows->pWarning, pEngine));
    ui.RunModal(in, out);
}

void CWindowsUI::EngineWin(std::istream& in, std::ostream& out)
{
    if (wingui::NeedDisplay(out))
        return;
    CWindowUI ui(this, Modal, &Lazy(pWindows->pEngineWin, pEngine));
    ui.RunModal(in, out);
}
