#include "chesslib/epdtest.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <system_error>

#include "chesslib/gamefile.h"
#include "chesslib/movegen.h"

namespace {

// The engine's board lists at most 16 men of a colour; a record with more
// would be searched with some of them missing.
int TooManyMen(const CPosition& pos)
{
    int tn[2] = {0, 0};
    for (uint8_t piece : pos.Board)
        if (piece != Empty)
            tn[(piece & BlackBit) ? 1 : 0]++;
    return tn[0] > 16 || tn[1] > 16;
}

CUserFlag& RunnerInterruptFlag()
{
    static CUserFlag flag;
    return flag;
}

}  // namespace

CEPDTest::CEPDTest(CEngine* pEng, CEngineListener* pBack)
    : CEngineListener(pEng), pReturn(pBack), interrupt(RunnerInterruptFlag()), pOut(&std::cout), pErr(&std::cerr)
{
}

CEPDTest::~CEPDTest() = default;

void CEPDTest::Run(const char* szName)
{
    // A key pressed before the suite began must not end it.
    interrupt.Clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(szName, ec))
        pFile = OpenEPDFile(szName);
    if (!pFile) {
        *pOut << "Error : could not open EPD file\n";
        pOut->flush();
        Finish();
        return;
    }
    tested = 0;
    solved = 0;
    fRunning = 1;
    StartNext();
}

std::string CEPDTest::Unplayable(int fLoadFailed) const
{
    if (fLoadFailed)
        return "position not understood";
    if (!game.Start.IsLegal() || TooManyMen(game.Start))
        return "illegal position";
    CMoveGenerator gen(game.Start);
    if (!gen.GenerateLegal())
        return "no legal move";
    if (!pFile->unreadBestMove.empty())
        return "best move " + pFile->unreadBestMove + " not understood";
    for (const CGameNode* p = game.Root; p; p = p->Next)
        if (p->NAG() == 0)
            return "";
    return "no best move";
}

void CEPDTest::StartNext()
{
    // Records that cannot be run are reported on their own line and
    // counted as tested, so the last line still gives the suite's size.
    while (tested < pFile->Count()) {
        int fLoadFailed = pFile->Load(tested, game);
        std::string why = Unplayable(fLoadFailed);
        if (why.empty()) {
            pEngine->SetPosition(game.Start);
            pEngine->ClearMemory();
            pEngine->SetGear(Active);
            pEngine->clocks.Reset();
            pEngine->clocks.SetStopped(0);
            tested++;
            streak = 0;
            solveNodes = 0;
            solveTime = 0;
            fAwaiting = 1;
            fSearched = 0;
            nRestarts = 0;
            fForced = 0;
            return;
        }
        tested++;
        WriteCounts(("skipped: " + why).c_str());
    }
    Finish();
}

void CEPDTest::Finish()
{
    fRunning = 0;
    fAwaiting = 0;
    pEngine->SetGear(Neutral);
    pFile.reset();
    if (!pReturn) {
        pEngine->SetGear(Stopped);
    } else {
        Detach();
        pReturn->Attach();
    }
}

int CEPDTest::IsSolution(const CMove& mv) const
{
    for (const CGameNode* p = game.Root; p; p = p->Next)
        if (p->NAG() == 0 && p->Move.SameMove(mv))
            return 1;
    return 0;
}

void CEPDTest::WriteCounts(const char* szTail)
{
    *pOut << "<EPDTest> " << game.Roster.Event << " " << std::setw(5) << solved << " /"
          << std::setw(5) << tested << " " << szTail << "\n";
    *pErr << " " << std::setw(5) << solved << " /" << std::setw(5) << tested << " " << szTail << "\n";
    pOut->flush();
    pErr->flush();
}

void CEPDTest::InfoDepth(int)
{
    if (fAwaiting)
        fSearched = 1;
}

void CEPDTest::InfoPV(const CGame& pv, int value)
{
    if (!fAwaiting || !pv.Root)
        return;
    fSearched = 1;
    if (IsSolution(pv.Root->Move)) {
        if (solveNodes == 0) {
            solveTime = pEngine->clocks.clock[pEngine->clocks.GetSideToMove() ? 1 : 0];
            solveNodes = pEngine->GetNodes();
        } else {
            streak++;
            // The solution has stayed first with a positive value long enough.
            if (value > 0 && streak > 1)
                pEngine->ForceMove();
        }
    } else {
        streak = 0;
        solveNodes = 0;
    }
}

void CEPDTest::OnProposeMove(const CMove& mv)
{
    if (!fAwaiting)
        return;
    fAwaiting = 0;
    int r = IsSolution(mv);
    solved += r;
    *pOut << "<EPDTest> " << game.Roster.Event << " " << std::setw(5) << solved << " /"
          << std::setw(5) << tested << " ";
    *pErr << " " << std::setw(5) << solved << " /" << std::setw(5) << tested << " ";
    if (r) {
        // A solution proposed without ever leading a reported line counts
        // from the proposal, not from an earlier record's figures.
        if (solveNodes == 0) {
            solveTime = pEngine->clocks.clock[pEngine->clocks.GetSideToMove() ? 1 : 0];
            solveNodes = pEngine->GetNodes();
        }
        *pOut << "! " << solveTime << " " << std::setw(12) << solveNodes << " ";
        *pErr << "solved in " << solveTime << " (" << solveNodes << " nodes)";
    } else {
        *pOut << "?";
    }
    *pOut << "\n";
    *pErr << "\n";
    pOut->flush();
    pErr->flush();
    StartNext();
}

void CEPDTest::OnNormal()
{
    if (interrupt.IsSet()) {
        interrupt.Clear();
        if (fRunning)
            Finish();
        return;
    }
    if (!fAwaiting)
        return;
    if (pEngine->GetGear() == Active) {
        // An engine far past its own limit would hold the suite for ever:
        // ask for its move once.
        CClocksPair& clocks = pEngine->clocks;
        const int side = clocks.GetSideToMove() ? 1 : 0;
        const uint64_t limit = clocks.tc[side].TimeLimit(clocks.GetMoveNumber());
        if (!fForced && clocks.clock[side] > 2 * limit + 100) {
            fForced = 1;
            pEngine->ForceMove();
        }
        return;
    }
    if (pEngine->GetGear() != Neutral)
        return;
    // Back in Neutral without a move. An engine that shifts to Neutral after
    // announcing its move has undone our Active before it looked at the
    // record: shift once more. One that thought and gave no move fails it.
    if (!fSearched && nRestarts == 0) {
        nRestarts++;
        pEngine->SetGear(Active);
        return;
    }
    fAwaiting = 0;
    WriteCounts("? no move proposed");
    StartNext();
}
