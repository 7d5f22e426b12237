// A console interface that is also the engine's listener: the engine's loop
// calls its normal event, and from there it reads and executes command
// lines. The root and every protocol front end are of this kind.
#pragma once

#include <iosfwd>

#include "chesslib/engine.h"
#include "cui/consoleui.h"

class CListenerUI : public CEngineListener, public CConsoleUI {
public:
    // The console part hangs under the previous listener's console part.
    CListenerUI(CEngine* pEngine, CListenerUI* pPreviousListener, int kind);

    // Reads a line when input is pending, or in Neutral with wait mode on.
    void OnNormal() override;

    // Prompt with the gear letter, one line; x, end of input or p without a
    // previous listener stop the engine, p otherwise hands it back.
    virtual int  ProcessPendingLine();
    virtual void SetInput(std::istream* pStream) { pIn = pStream; }
    virtual void SetOutput(std::ostream* pStream) { pOut = pStream; }
    virtual void SetWait(int flag) { fWait = flag; }

    int Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

    // Runs the script named by the first argument in the engine's loop:
    // 1 if one was run, else 0. The prompt goes off when there is an argument.
    int RunScript(int argc, char** argv);

    std::istream* GetInput() const { return pIn; }
    std::ostream* GetOutput() const { return pOut; }
    int           GetWait() const { return fWait; }
    CListenerUI*  GetPrevious() const { return pPrevious; }

protected:
    // After a line: on closing, the engine goes back to the previous
    // listener, or stops when there is none.
    int Leave(int r);

    CListenerUI*  pPrevious;
    std::istream* pIn;
    std::ostream* pOut;
    int           fWait = 1;
};
