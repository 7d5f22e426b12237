#include "protocols/cpip.h"

#include <ostream>
#include <string>

#include "chesslib/movegen.h"
#include "chesslib/tcontrol.h"

namespace {

const char* const tszCommands[] = {
    "?", "bye", "go", "move", "ping", "ponder", "pos", "stop", "undo", "user", nullptr};

const char kszHelp[] =
    "CPIP Commands\n"
    "~~~~~~~~~~~~~\n"
    "bye ............. end of the program\n"
    "go <1> <2> <3> .. start thinking\n"
    "move <move> ..... make a move\n"
    "ping <version> .. send a pong back\n"
    "ponder [on|off] . set pondering on or off\n"
    "pos <FEN> ....... set position with the <FEN> string\n"
    "stop ............ stop thinking\n"
    "undo ............ take back one half move\n"
    "user <cmd> ...... user command (does nothing)\n"
    "\n";

// The next decimal word of the text, 0 when there is none; p moves past it.
int NextNumber(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    int n = ReadDecimal(p);
    while (*p && *p != ' ' && *p != '\t')
        p++;
    return n;
}

}  // namespace

std::string CPIPMoveText(const CMove& mv)
{
    std::string s;
    s += static_cast<char>('a' + SquareFile(mv.From));
    s += static_cast<char>('1' + SquareRank(mv.From));
    s += static_cast<char>('a' + SquareFile(mv.To));
    s += static_cast<char>('1' + SquareRank(mv.To));
    if (mv.Special & SpecialPromotion) {
        switch (mv.Special & 15) {
        case Queen:  s += 'Q'; break;
        case Rook:   s += 'R'; break;
        case Bishop: s += 'B'; break;
        case Knight: s += 'N'; break;
        default: break;
        }
    }
    return s;
}

CCPIPListener::CCPIPListener(CEngineCursor* pEngineCursor, CListenerUI* pPreviousListener, int kindUI)
    : CListenerUI(pEngineCursor->GetEngine(), pPreviousListener, kindUI), pCursor(pEngineCursor)
{
}

void CCPIPListener::PrintName(std::ostream& out)
{
    out << "CPIP";
}

void CCPIPListener::UnknownCommand(std::ostream&, const char*)
{
}

void CCPIPListener::OnProposeMove(const CMove& mv)
{
    *pOut << "move " << CPIPMoveText(mv) << "\n";
    pOut->flush();
}

void CCPIPListener::Go(const char* szParams)
{
    const char* p = szParams;
    int a = NextNumber(p);
    int b = NextNumber(p);
    int c = NextNumber(p);
    CClocksPair& clocks = pEngine->clocks;
    if (a == 0) {
        pEngine->SetGear(Infinite);
        clocks.SetStopped(0);
        return;
    }

    // The moves already played make a first control of their own, with the
    // clock reset after it, so that the given control counts from now.
    CPosition pos = pCursor->cursor.pos;
    if (fPredictedPending)
        pos.Play(mvPredicted);
    int played = pos.MoveNumber - 1;
    CTimeControl chain;
    CTimeControl* pFilled = &chain;
    if (played > 0) {
        chain.moves = played;
        chain.fResetClock = 1;
        chain.total = 0;
        chain.perMove = 0;
        chain.CreateNext();
        pFilled = chain.next.get();
    }
    pFilled->moves = a > 0 ? a : 0;
    pFilled->fResetClock = 0;
    pFilled->total = b >= 10 ? static_cast<uint32_t>(b / 10) : 1;
    // A negative increment would read as a huge time.
    pFilled->perMove = c > 0 ? static_cast<uint32_t>(c / 10) : 0;
    clocks.tc[0] = chain;
    clocks.tc[1] = chain;
    clocks.clock[0] = 0;
    clocks.clock[1] = 0;

    if (fPredictedPending) {
        fPredictedPending = 0;
        pEngine->PlayMove(mvPredicted);
    }
    pEngine->SetGear(Active);
    clocks.SetStopped(0);
}

void CCPIPListener::Move(const char* szParams)
{
    // A received move that still waits comes first: the new one belongs to
    // the position after it.
    CPosition pos = pEngine->GetPosition();
    if (fPredictedPending)
        pos.Play(mvPredicted);
    CMoveGenerator gen(pos);
    const CMoveNode* pFound = nullptr;
    for (const CMoveNode* p = gen.GenerateLegal(); p && !pFound; p = p->pNext)
        if (CPIPMoveText(p->mv) == szParams)
            pFound = p;
    if (!pFound)
        return;
    CMove mv = pFound->mv;
    int fPondering = pEngine->GetGear() == Ponder;
    if (fPredictedPending) {
        fPredictedPending = 0;
        pEngine->PlayMove(mvPredicted);
    }
    if (fPondering) {
        // The engine goes on pondering; the move is played at the next go.
        mvPredicted = mv;
        fPredictedPending = 1;
        return;
    }
    pEngine->PlayMove(mv);
    if (fPonder)
        pEngine->SetGear(Ponder);
}

void CCPIPListener::Pos(const char* szParams)
{
    // The controller is told nothing, but a text that is no position must
    // not reach the engine half read.
    CPosition pos;
    pos.Reset();
    if (pos.SetFEN(szParams, 0) != 0) {
        // Controllers may stop after the side to move: no castling, no en
        // passant.
        std::string szPadded = std::string(szParams) + " - -";
        if (pos.SetFEN(szPadded.c_str(), 0) != 0)
            return;
    }
    if (!pos.IsLegal())
        return;
    fPredictedPending = 0;
    pEngine->SetPosition(pos);
}

int CCPIPListener::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    pEngine->clocks.Update();
    std::string szInfo = std::string("CPIP command: ") + szCmd + " " + szParams + "\n";
    pEngine->NotifyGeneral(szInfo.c_str());
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        CListenerUI::Command(szCmd, szParams, in, out);
        out << kszHelp;
        out.flush();
        return Continue;
    case 1:  // bye
        return Close;
    case 2:
        Go(szParams);
        return Continue;
    case 3:
        Move(szParams);
        return Continue;
    case 4:  // ping
        out << "pong 0.101\n";
        out.flush();
        return Continue;
    case 5: {  // ponder
        ParseOnOff(szParams, fPonder);
        if (pEngine->GetGear() == Ponder)
            pEngine->SetGear(Neutral);
        return Continue;
    }
    case 6:
        Pos(szParams);
        return Continue;
    case 7:  // stop
        if (pEngine->GetGear() != Ponder)
            pEngine->SetGear(Neutral);
        return Continue;
    case 8:  // undo
        // A received move not yet played is the last half move.
        if (fPredictedPending)
            fPredictedPending = 0;
        else
            pCursor->Back();
        return Continue;
    case 9:  // user
        return Continue;
    default:
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
}
