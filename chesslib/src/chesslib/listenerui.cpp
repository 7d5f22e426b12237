/*
 * A console interface that is driven by the engine's loop instead of a loop of its own: each
 * normal event may read one command line from the current input stream and run it, and the result
 * of that line decides whether the engine keeps running, stops, or goes back to the previous
 * listener. RunScript reuses the same path by pointing the input at a file and running the engine
 * loop over it.
 */
#include "chesslib/listenerui.h"

#include <fstream>
#include <iostream>

#include "util/input.h"

namespace {

const char* const tszCommands[] = {"?", "wait", nullptr};

}  // namespace

CListenerUI::CListenerUI(CEngine* pEngineListened, CListenerUI* pPreviousListener, int kindUI)
    : CEngineListener(pEngineListened),
      CConsoleUI(pPreviousListener ? static_cast<CConsoleUI*>(pPreviousListener) : nullptr, kindUI),
      pPrevious(pPreviousListener),
      pIn(&std::cin),
      pOut(&std::cout)
{
}

void CListenerUI::OnNormal()
{
    // In Neutral with wait mode on, a line is read even with nothing pending, so the engine stays
    // idle on the input until the next command arrives.
    if (InputPending() || (pEngine->GetGear() == Neutral && fWait))
        ProcessPendingLine();
}

int CListenerUI::ProcessPendingLine()
{
    if (fPrompt)
        *pOut << "(@" << kszGearLetters[pEngine->GetGear()] << ")";
    return Leave(ProcessLine(*pIn, *pOut));
}

int CListenerUI::Leave(int r)
{
    if (r == Continue)
        return r;
    // Close, or any other leaving result without a previous listener, stops the engine; otherwise
    // this listener detaches and the previous one takes the engine back.
    if (r == Close || !pPrevious) {
        pEngine->SetGear(Stopped);
        return r;
    }
    Detach();
    pPrevious->Attach();
    return r;
}

int CListenerUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Engine Listener Commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~~~\n"
               "wait [on|off] ... set wait mode\n"
               "\n";
        return Continue;
    case 1: {
        // Seeded with the current mode, so the flag starts from the present setting before the
        // parameters are parsed.
        int flag = fWait;
        out << ParseOnOff(szParams, flag);
        SetWait(flag);
        return Continue;
    }
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}

int CListenerUI::RunScript(int argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return 0;
    // The prompt is turned off before the file is opened and is not turned back on, even when
    // opening fails.
    fPrompt = 0;
    std::ifstream file(argv[1]);
    if (!file.is_open()) {
        *pOut << "Impossible to open " << argv[1] << ".\n";
        pOut->flush();
        return 0;
    }
    // Input and wait mode are saved and restored around the loop; wait mode on makes OnNormal read
    // the file's lines even when no input is pending.
    std::istream* pSavedIn = pIn;
    int fSavedWait = fWait;
    SetInput(&file);
    SetWait(1);
    pEngine->SetGear(Neutral);
    pEngine->Loop();
    SetWait(fSavedWait);
    SetInput(pSavedIn);
    return 1;
}
