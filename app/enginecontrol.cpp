/*
 * Implements the root console interface. The constructor wires the library, protocol and logging
 * members to the engine and registers the protocol listeners as front ends, so SetInput and
 * SetOutput pass the root's streams on to them. Command looks the word up in tszCommands and takes
 * one of two paths. It either runs a modal interface that returns when the user leaves, or hands
 * the engine to a front end through HandOver, which detaches the root before the front end
 * attaches. OnNormal reads a command line only when something calls for it.
 */
#include "app/enginecontrol.h"

#include <iostream>

#include "chesslib/enginecursor.h"
#include "chesslib/engineui.h"
#include "util/input.h"
#include "util/userflag.h"

namespace {

// The case labels in Command are positions in this list, so a new word must go at the end or the
// cases must be renumbered; the null entry ends the list.
const char* const tszCommands[] = {
    "?", "chesslib", "engine", "special", "engcurs", "cpip", "auto232", "xboard", "uci",
    "tournament", "log", "logf", "epdtest", nullptr};

// The interrupt key's flag of the root. There is one root per process, and
// the process has few flags to give out, so every root shares this one.
CUserFlag& RootInterruptFlag()
{
    // A function-local static, built on the first call and shared by every root in the process.
    static CUserFlag flag;
    return flag;
}

}  // namespace

CEngineControl::CEngineControl(CEngine* pEngineControlled, CEngineCursor* pCursor)
    : CListenerUI(pEngineControlled, nullptr, Modal),
      pEngineCursor(pCursor),
      ChessLib(this, Permanent),
      epdTest(pEngineControlled, this),
      xboard(pCursor, this, Permanent),
      uciListener(pEngineControlled, pCursor, this, Permanent),
      CPIP(pCursor, this, Permanent),
      Auto232(pCursor, this, Permanent),
      Tournament(pCursor, this, Permanent),
      consoleLogger(pEngineControlled, &std::cout)
{
    // The result is unused: the call only makes sure the shared flag exists before OnNormal first
    // polls it.
    RootInterruptFlag();
    // Only these five follow the root's streams; ChessLib and epdTest are not registered, and
    // epdTest gets the output directly in SetOutput.
    AddFrontEnd(&xboard);
    AddFrontEnd(&uciListener);
    AddFrontEnd(&CPIP);
    AddFrontEnd(&Auto232);
    AddFrontEnd(&Tournament);
}

CEngineControl::~CEngineControl()
{
    // Releases the file logger before its stream; the console logger is a plain member and ends
    // with the object.
    StopFileLog();
}

void CEngineControl::PrintName(std::ostream& out)
{
    out << "EngineControl";
}

void CEngineControl::OnNormal()
{
    CUserFlag& flag = RootInterruptFlag();
    // The flag is cleared before the line is read, so one key press leads to exactly one read.
    if (InputPending() || flag.IsSet() || (pEngine->GetGear() == Neutral && fWait)) {
        flag.Clear();
        ProcessPendingLine();
    }
}

void CEngineControl::SetInput(std::istream* pStream)
{
    CListenerUI::SetInput(pStream);
    for (CListenerUI* p : tpFrontEnds)
        p->SetInput(pStream);
}

void CEngineControl::SetOutput(std::ostream* pStream)
{
    CListenerUI::SetOutput(pStream);
    // The console logger and the EPD runner also move to the new stream, so log lines and suite
    // results go where the prompt goes.
    consoleLogger.SetStream(pStream);
    epdTest.SetOutput(pStream);
    for (CListenerUI* p : tpFrontEnds)
        p->SetOutput(pStream);
}

void CEngineControl::HandOver(CListenerUI& frontEnd, int mode)
{
    // The root stops listening first, so the engine is not driven by two interfaces at once;
    // ForPerson skips every stream change below and keeps the prompt.
    Detach();
    if (mode != ForPerson) {
        // unitbuf flushes pOut after each output operation, so a program on the other end sees
        // each reply at once.
        pOut->setf(std::ios::unitbuf);
        frontEnd.SetWait(1);
        frontEnd.fPrompt = 0;
        // Only ForProgramWithOutput points the front end at the root's stream; ForProgram leaves
        // the front end's output as it was.
        if (mode == ForProgramWithOutput)
            frontEnd.SetOutput(pOut);
    }
    frontEnd.Attach();
}

void CEngineControl::Log(std::ostream& out)
{
    // The current attachment decides the direction, so a second log command undoes the first.
    if (pEngine->IsListening(&consoleLogger)) {
        consoleLogger.Detach();
        out << "Log stopped\n";
    } else {
        consoleLogger.Attach();
        out << "Log started\n";
    }
}

void CEngineControl::StopFileLog()
{
    // Order matters: the logger writes through a raw pointer to pLogFile, so it must go before the
    // stream it uses.
    pFileLogger.reset();
    pLogFile.reset();
}

void CEngineControl::LogFile(const char* szParams, std::ostream& out)
{
    // Any running file log ends first, even if the new file then fails to open, so a failed logf
    // leaves no file log at all.
    StopFileLog();
    // An empty parameter string means stop only, with no file opened.
    if (!*szParams) {
        out << "Log file stopped\n";
        return;
    }
    auto pFile = std::make_unique<std::ofstream>(szParams, std::ios::out | std::ios::trunc);
    if (!pFile->is_open()) {
        out << "Error: log file not started\n";
        return;
    }
    // The stream is kept only once it is open, so pLogFile never holds a failed stream.
    pLogFile = std::move(pFile);
    pFileLogger = std::make_unique<CEventLogger>(pEngine, pLogFile.get());
    pFileLogger->Attach();
    out << "Log file started\n";
}

int CEngineControl::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    int k = FindCommand(szCmd, tszCommands);
    switch (k) {
    case 0:
        // The base class prints its own help first, then this list follows it.
        CListenerUI::Command(szCmd, szParams, in, out);
        out << "Engine Control Commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~~\n"
               "chesslib ........ go to the the permanent chesslib CUI\n"
               "engine .......... open an interface on this engine\n"
               "special ......... engine-specific commands and parameters\n"
               "engcurs ......... open an interface on the engine cursor\n"
               "\n"
               "cpip............. activate the CPIP listener interface\n"
               "auto232 ......... activate the auto232 listener interface\n"
               "xboard .......... activate the xboard listener interface\n"
               "uci ............. activate the uci listener interface\n"
               "tournament ...... activate the tournament listener interface\n"
               "\n"
               "log ............. start/stop log to the standard output stream\n"
               "logf [<file>] ... log to <file> (no file = stop log)\n"
               "epdtest <file> .. run an EPD test suite\n"
               "\n";
        return Continue;
    case 1:  // chesslib
        ChessLib.Run(in, out);
        return Continue;
    case 2: {  // engine
        // A temporary interface: Run returns when the user leaves it, and it is destroyed at the
        // end of this case.
        CEngineUI ui(this, Modal, pEngine);
        ui.Run(in, out);
        return Continue;
    }
    case 3:  // special
        // pSpecial is borrowed and stays null unless the startup code sets it.
        if (pSpecial)
            pSpecial->Run(in, out);
        else
            out << "No Special commands available\n";
        return Continue;
    case 4: {  // engcurs
        CEngineCursorUI ui(this, Modal, pEngineCursor);
        ui.Run(in, out);
        return Continue;
    }
    case 5:  // cpip
        // Cases are grouped by action, not by index: 9 sits with the other ForPerson front ends.
        HandOver(CPIP, ForPerson);
        return Continue;
    case 6:  // auto232
        HandOver(Auto232, ForPerson);
        return Continue;
    case 9:  // tournament
        HandOver(Tournament, ForPerson);
        return Continue;
    case 7:  // xboard
        // The prompt ends without a newline: the board's first reply must
        // not share its line.
        if (fPrompt)
            out << "\n";
        HandOver(xboard, ForProgram);
        return Continue;
    case 8:  // uci
        // A client's first line is this very command and it waits for the
        // answer; the prompt written before that line must end first.
        if (fPrompt)
            out << "\n";
        HandOver(uciListener, ForProgramWithOutput);
        uciListener.Identify(out);
        return Continue;
    case 12:  // epdtest: the runner has the engine until the suite ends
        out.flush();
        // Unlike HandOver, the runner gets no stream setup; out is flushed so that everything
        // printed so far comes out before the suite's output.
        Detach();
        epdTest.Attach();
        epdTest.Run(szParams);
        return Continue;
    case 10:
        Log(out);
        return Continue;
    case 11:
        LogFile(szParams, out);
        return Continue;
    default:
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
}
