// "EngineControl": the root interface. It reads the commands while no front
// end has the engine, opens the chess library's tools and the engine's own
// interfaces, starts and stops the event logs, and hands the engine over to
// the protocol front ends.
#pragma once

#include <fstream>
#include <memory>
#include <vector>

#include "chesslib/chesslibui.h"
#include "chesslib/epdtest.h"
#include "chesslib/eventlog.h"
#include "chesslib/listenerui.h"
#include "protocols/auto232.h"
#include "protocols/cpip.h"
#include "protocols/tournament.h"
#include "protocols/xboard.h"
#include "protocols/uci.h"

class CEngineCursor;

class CEngineControl : public CListenerUI {
public:
    CEngineControl(CEngine* pEngine, CEngineCursor* pEngineCursor);
    ~CEngineControl() override;

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
    // Pending input, then the interrupt key, then Neutral with wait mode on.
    void OnNormal() override;
    // The front ends read and write where the root does.
    void SetInput(std::istream* pStream) override;
    void SetOutput(std::ostream* pStream) override;

    // How a front end takes the engine over.
    enum { ForPerson = 0, ForProgram = 1, ForProgramWithOutput = 2 };
    // The root leaves the engine and the front end attaches itself. A program
    // gets an output flushed after every write, wait mode on and no prompt.
    void HandOver(CListenerUI& frontEnd, int mode);
    // Front ends that follow the root's input and output streams.
    void AddFrontEnd(CListenerUI* pFrontEnd) { tpFrontEnds.push_back(pFrontEnd); }

    CEngineCursor* pEngineCursor;
    CChessLibUI    ChessLib;
    CConsoleUI*    pSpecial = nullptr;   // the engine's own commands; not owned
    CEPDTest         epdTest;
    CXboardListener  xboard;
    CUCIListener     uciListener;
    CCPIPListener    CPIP;
    CAuto232Listener Auto232;
    CTournamentUI    Tournament;

private:
    void Log(std::ostream& out);
    void LogFile(const char* szParams, std::ostream& out);
    void StopFileLog();

    std::vector<CListenerUI*>      tpFrontEnds;
    CEventLogger                   consoleLogger;
    std::unique_ptr<CEventLogger>  pFileLogger;
    std::unique_ptr<std::ofstream> pLogFile;
};
