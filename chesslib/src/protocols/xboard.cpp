#include "protocols/xboard.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/tcontrol.h"
#include "util/input.h"

namespace {

const char* const tszCommands[] = {
    "?", "help", "quit", "new", "undo", "remove", "edit", "post", "nopost", "level", "time",
    "otim", "go", "white", "black", "playother", "force", "pause", "easy", "hard", "interrupt",
    "noise", "analyze", "exit", ".", "draw", "random", "result", "hint", "bk", "computer",
    "name", "rating", "xboard", "depth", "sd", "st", "nodelimit", "ping", "setboard",
    "acknowledged", "rejected", "accepted", "protover", nullptr};

enum {
    CmdMoveNow, CmdHelp, CmdQuit, CmdNew, CmdUndo, CmdRemove, CmdEdit, CmdPost, CmdNoPost,
    CmdLevel, CmdTime, CmdOtim, CmdGo, CmdWhite, CmdBlack, CmdPlayOther, CmdForce, CmdPause,
    CmdEasy, CmdHard, CmdInterrupt, CmdNoise, CmdAnalyze, CmdExit, CmdStat, CmdDraw, CmdRandom,
    CmdResult, CmdHint, CmdBk, CmdComputer, CmdName, CmdRating, CmdXboard, CmdDepth, CmdSd,
    CmdSt, CmdNodeLimit, CmdPing, CmdSetBoard, CmdAcknowledged, CmdRejected, CmdAccepted,
    CmdProtover
};

const char kszHelp[] =
    "xboard interface commands\n"
    "~~~~~~~~~~~~~~~~~~~~~~~~~\n"
    "xboard .......... start xboard mode\n"
    "acknowledged <n>  acknowledge features\n"
    "rejected ........ reject feature\n"
    "accepted ........ accept feature\n"
    "protover <n> .... protocol version, reply with features\n"
    "ping <n> ........ reply with pong <n>\n"
    "quit ............ stop the program\n"
    "\n"
    "new ............. start a new game\n"
    "undo ............ take back a move in the current line\n"
    "remove .......... undo two half moves\n"
    "edit ............ start the edit mode\n"
    "setboard <fen> .. set a new starting position\n"
    "\n"
    "post ............ view the PV\n"
    "nopost .......... hide the PV\n"
    "\n"
    "level mvs mn inc  set the level (moves, minutes, increment)\n"
    "st <n> .......... set <n> seconds search time per move\n"
    "time ............ set the player's time\n"
    "otim ............ set the opponent's time\n"
    "\n"
    "? ............... force the engine to move when it is active\n"
    "go .............. select the active gear if right side to move\n"
    "white ........... computer plays white\n"
    "black ........... computer plays black\n"
    "playother ....... computer plays color not on move\n"
    "force ........... computer does not play\n"
    "pause ........... pause, waiting for resume\n"
    "easy ............ disable pondering\n"
    "hard ............ enable pondering\n"
    "interrupt [f] ... get [set] interrupt flag\n"
    "\n"
    "analyze ......... turn analyze mode on\n"
    ". ............... write some analyze data\n"
    "exit ............ leave analyze mode\n"
    "\n"
    "draw ............ ask for a draw\n"
    "\n"
    "nodelimit [n] ... set [get] node limit\n"
    "sd [n] .......... set [get] search depth\n"
    "\n";

// Time controls are kept well inside the 32-bit clock arithmetic that adds
// periods and increments over a whole game.
constexpr long long MaxTotalTime = 100000000;   // hundredths, about 11 days
constexpr long long MaxIncrement = 1000000;     // hundredths, about 3 hours
constexpr long long MaxMoves = 10000;

// Width of the right-aligned head of a thinking line; the variation after it
// is wrapped at a width no real line reaches.
constexpr int HeaderWidth = 27;
constexpr int PVLineWidth = 500;

// A decimal number at p (blanks, an optional sign, digits), saturating;
// p moves past it. fFound says whether there were digits at all.
long long ReadNumber(const char*& p, int& fFound)
{
    while (*p == ' ' || *p == '\t')
        p++;
    int sign = 1;
    const char* q = p;
    if (*q == '-' || *q == '+') {
        if (*q == '-') sign = -1;
        q++;
    }
    fFound = 0;
    long long v = 0;
    while (*q >= '0' && *q <= '9') {
        if (v < 1000000000000LL)
            v = v * 10 + (*q - '0');
        q++;
        fFound = 1;
    }
    if (fFound)
        p = q;
    return sign * v;
}

// Seconds with an optional fraction, in hundredths: "2" is 200, "0.1" is 10.
// Digits beyond the hundredths are read and dropped.
long long ReadSeconds(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    int sign = 1;
    if (*p == '-' || *p == '+') {
        if (*p == '-') sign = -1;
        p++;
    }
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 1000000000000LL)
            v = v * 10 + (*p - '0');
        p++;
    }
    v *= 100;
    if (*p == '.') {
        p++;
        for (int scale = 10; *p >= '0' && *p <= '9'; p++, scale /= 10)
            v += (*p - '0') * scale;
    }
    return sign * v;
}

long long Clamp(long long v, long long hi)
{
    return std::clamp(v, 0LL, hi);
}

// Discards the next input line, however long: it is one answer.
void SkipLine(std::istream& in)
{
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
    }
}

// A process has few interrupt flags to give out and one board to talk to,
// so every xboard listener shares this one.
CUserFlag& XboardInterruptFlag()
{
    static CUserFlag flag;
    return flag;
}

}  // namespace

CXboardListener::CXboardListener(CEngineCursor* pEngineCursor, CListenerUI* pPreviousListener, int kindUI)
    : CListenerUI(pEngineCursor->GetEngine(), pPreviousListener, kindUI),
      pEngineConsole(pEngineCursor),
      interruptFlag(XboardInterruptFlag())
{
}

void CXboardListener::PrintName(std::ostream& out)
{
    out << "xboard";
}

void CXboardListener::UnknownCommand(std::ostream& out, const char* szCmd)
{
    out << "Illegal move:" << szCmd << "\n";
}

// ---------------------------------------------------------------------------
// Commands

int CXboardListener::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    pEngine->clocks.Update();
    // Logging listeners record what the board sent.
    std::string sReceived = std::string("xboard: ") + szCmd + " " + szParams + "\n";
    pEngine->NotifyGeneral(sReceived.c_str());

    switch (FindCommand(szCmd, tszCommands)) {
    case CmdMoveNow:
        pEngine->ForceMove();
        return Continue;
    case CmdHelp:
        CListenerUI::Command("?", "", in, out);
        out << kszHelp;
        return Continue;
    case CmdQuit:
        return Close;
    case CmdNew:
        computerColour = 1;
        fForce = 0;
        fAnalysisStarted = 0;
        pEngineConsole->NewGame();
        pEngine->clocks.Reset();
        return Continue;
    case CmdUndo:
        fAnalysisStarted = 0;
        TakeBack(1);
        return Continue;
    case CmdRemove:
        fAnalysisStarted = 0;
        TakeBack(2);
        return Continue;
    case CmdEdit:
        Edit(in, out);
        return Continue;
    case CmdPost:
        fPost = 1;
        return Continue;
    case CmdNoPost:
        fPost = 0;
        return Continue;
    case CmdLevel:
        Level(szParams);
        return Continue;
    case CmdTime: {
        // Any time the board sends is applied, even none left: only a
        // missing number leaves nothing pending.
        const char* p = szParams;
        int fFound;
        long long t = ReadNumber(p, fFound);
        ownTime = fFound ? static_cast<int>(std::clamp(t, 1LL, 2000000000LL)) : 0;
        return Continue;
    }
    case CmdGo:
        computerColour = pEngine->GetPosition().Player ? 1 : 0;
        fForce = 0;
        ApplyOwnTime();
        pEngine->SetGear(Active);
        fPonderLoop = 0;
        return Continue;
    case CmdWhite:
        computerColour = 0;
        fForce = 0;
        return Continue;
    case CmdBlack:
        computerColour = 1;
        fForce = 0;
        return Continue;
    case CmdPlayOther:
        computerColour = pEngine->GetPosition().Player ? 0 : 1;
        fForce = 0;
        return Continue;
    case CmdForce:
        fForce = 1;
        pEngine->clocks.SetStopped(1);
        return Continue;
    case CmdPause: {
        // The board sends "resume" on a line of its own; whatever it says,
        // the pause ends there and is not charged to anybody.
        SkipLine(in);
        int fWasStopped = pEngine->clocks.fStopped;
        pEngine->clocks.SetStopped(1);
        pEngine->clocks.Update();
        pEngine->clocks.SetStopped(fWasStopped);
        return Continue;
    }
    case CmdEasy:
        fEasy = 1;
        return Continue;
    case CmdHard:
        fEasy = 0;
        return Continue;
    case CmdInterrupt:
        out << ParseOnOff(szParams, fInterrupt);
        return Continue;
    case CmdAnalyze:
        fAnalyze = 1;
        fAnalysisStarted = 0;
        fPonderLoop = 0;
        return Continue;
    case CmdExit:
        fAnalyze = 0;
        pEngine->SetGear(Neutral);
        return Continue;
    case CmdStat:
        out << "stat01: " << 0 << " " << pEngine->GetNodes() << " " << lastDepth << " " << 0 << " "
            << 0 << " " << "\n";
        return Continue;
    case CmdDraw:
        // The engine decides on offers by itself, and this one plays on.
        return Continue;
    case CmdDepth:
        // The old protocol sends the depth on a line of its own.
        SkipLine(in);
        return Continue;
    case CmdSd: {
        const char* p = szParams;
        int fFound;
        long long v = ReadNumber(p, fFound);
        if (fFound)
            depthLimit = static_cast<int>(Clamp(v, 1000));
        out << depthLimit << "\n";
        return Continue;
    }
    case CmdSt:
        SearchTime(szParams);
        return Continue;
    case CmdNodeLimit: {
        const char* p = szParams;
        int fFound;
        long long v = ReadNumber(p, fFound);
        if (fFound)
            nodeLimit = static_cast<uint32_t>(Clamp(v, 0xFFFFFFFFLL));
        out << nodeLimit << "\n";
        return Continue;
    }
    case CmdPing:
        out << "pong " << szParams << "\n";
        return Continue;
    case CmdSetBoard:
        SetBoard(szParams, out);
        return Continue;
    case CmdProtover:
        if (szParams[0] > '1') {
            out << "feature done=0\n"
                   "feature ping=1\n"
                   "feature playother=1\n"
                   "feature setboard=1\n"
                   "feature myname=\"" << pEngine->GetName() << "\"\n"
                   "feature variants=\"normal,nocastle\"\n"
                   "feature colors=0\n"
                   "feature pause=1\n"
                   "feature done=1\n";
        }
        return Continue;
    case CmdOtim:
    case CmdNoise:
    case CmdRandom:
    case CmdResult:
    case CmdHint:
    case CmdBk:
    case CmdComputer:
    case CmdName:
    case CmdRating:
    case CmdXboard:
    case CmdAcknowledged:
    case CmdRejected:
    case CmdAccepted:
        return Continue;
    default: {
        CMove mv;
        if (ParseLegalMove(szCmd, mv)) {
            out << pEngine->GetPosition().MoveNumber << ". " << szCmd << "\n";
            PlayMove(mv, out);
            return Continue;
        }
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
    }
}

int CXboardListener::ParseLegalMove(const char* szText, CMove& mv)
{
    const CPosition& pos = pEngine->GetPosition();
    if (ParseSAN(pos, szText, mv) != 0 || mv.IsNull())
        return 0;
    // The parser accepts castling and single matches without the legal
    // filter; only a move of the legal list may reach the engine.
    CMoveGenerator gen(pos);
    return gen.FindMove(mv) == 0 ? 1 : 0;
}

void CXboardListener::PlayMove(const CMove& mv, std::ostream& out)
{
    pEngine->PlayMove(mv);
    pEngine->clocks.SetStopped(0);
    const CPosition& pos = pEngine->GetPosition();
    if (fAnalyze) {
        CatchInterrupt();
        fAnalysisStarted = 0;
    } else if (!fForce && pos.Player == computerColour) {
        CatchInterrupt();
        ApplyOwnTime();
        pEngine->SetGear(Active);
        fPonderLoop = 0;
    }
    CMoveGenerator gen(pEngine->GetPosition());
    switch (gen.GetResult()) {
    case CMoveGenerator::Mate:
        out << (pEngine->GetPosition().Player ? "White" : "Black") << " mates\n";
        break;
    case CMoveGenerator::Stalemate:
        out << "Draw\n";
        break;
    default:
        break;
    }
}

void CXboardListener::ApplyOwnTime()
{
    long long t = ownTime;
    if (t == 0)
        return;
    // The board's clock is the one that counts: keep a margin for the
    // pipes and the board's own reaction.
    if (t > 2000)
        t -= 1500;
    else if (t > 1200)
        t -= 600;
    else if (t > 600)
        t = 100;
    else
        t = 1;
    CClocksPair& clocks = pEngine->clocks;
    int c = computerColour ? 1 : 0;
    uint32_t used = clocks.clock[c];
    uint32_t limit = std::max(clocks.tc[c].TimeLimit(pEngine->GetPosition().MoveNumber), used);
    clocks.clock[c] = static_cast<long long>(limit) > t ? limit - static_cast<uint32_t>(t) : 0;
    ownTime = 0;
}

void CXboardListener::TakeBack(int count)
{
    for (int k = 0; k < count; k++)
        pEngineConsole->Back();
}

void CXboardListener::SetStart(const CPosition& pos)
{
    // The engine cursor follows the engine: the game starts again from here.
    pEngine->SetPosition(pos);
    pEngine->clocks.Reset();
    fAnalysisStarted = 0;
}

void CXboardListener::Level(const char* szParams)
{
    const char* p = szParams;
    int fFound;
    long long moves = ReadNumber(p, fFound);
    long long minutes = ReadNumber(p, fFound);
    long long seconds = 0;
    if (*p == ':') {
        p++;
        seconds = ReadNumber(p, fFound);
    }
    long long increment = ReadSeconds(p);
    CTimeControl tc;
    tc.moves = static_cast<int>(Clamp(moves, MaxMoves));
    tc.fResetClock = 0;
    tc.total = static_cast<uint32_t>(
        Clamp((Clamp(minutes, MaxTotalTime) * 60 + Clamp(seconds, MaxTotalTime)) * 100, MaxTotalTime));
    tc.perMove = static_cast<uint32_t>(Clamp(increment, MaxIncrement));
    pEngine->clocks.tc[0] = tc;
    pEngine->clocks.tc[1] = tc;
}

void CXboardListener::SearchTime(const char* szParams)
{
    const char* p = szParams;
    CTimeControl tc;
    tc.moves = 1;
    tc.fResetClock = 1;
    tc.total = static_cast<uint32_t>(Clamp(ReadSeconds(p), MaxTotalTime));
    tc.perMove = 0;
    pEngine->clocks.tc[0] = tc;
    pEngine->clocks.tc[1] = tc;
}

void CXboardListener::SetBoard(const char* szParams, std::ostream& out)
{
    CPosition pos = pEngine->GetPosition();
    if (pos.SetFEN(szParams, 0) != 0 || !pos.IsLegal()) {
        out << "Error (illegal position): setboard " << szParams << "\n";
        return;
    }
    SetStart(pos);
}

void CXboardListener::Edit(std::istream& in, std::ostream& out)
{
    const int eof = std::char_traits<char>::eof();
    CPosition pos = pEngine->GetPosition();
    int colour = 0;
    int fChanged = 0;
    for (;;) {
        int c = in.get();
        if (c == eof || c == '.')
            break;
        if (c == '\n')
            continue;
        if (c == '#') {
            int player = pos.Player;
            pos.Clear();
            pos.Player = static_cast<uint8_t>(player);
            fChanged = 1;
            continue;
        }
        if (c == 'c') {
            colour ^= 1;
            continue;
        }
        static const char kszLetters[] = "KQRBNPX";
        static const uint8_t tPieces[] = {King, Queen, Rook, Bishop, Knight, Pawn, Empty};
        const char* pLetter =
            c < 128 ? std::char_traits<char>::find(kszLetters, 7, static_cast<char>(std::toupper(c))) : nullptr;
        if (!pLetter) {
            out << "Error: unknown edit command: " << static_cast<char>(c) << "\n";
            continue;
        }
        // A square cut short by the end of a line or of the mode leaves
        // that character to end them, so a broken line never swallows the
        // final "." and the commands after it.
        int file = in.get();
        if (file == eof || file == '\n' || file == '.') {
            if (file != eof)
                in.unget();
            continue;
        }
        int rank = in.get();
        while (rank == ' ' || rank == '\t')
            rank = in.get();
        if (rank == eof || rank == '\n' || rank == '.') {
            if (rank != eof)
                in.unget();
            continue;
        }
        // Only real squares: a letter past h or a digit past 8 would
        // otherwise land on some other square of the board.
        if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
            continue;
        int sq = (file - 'a') + 8 * (rank - '1');
        uint8_t piece = tPieces[pLetter - kszLetters];
        pos.Board[sq] = piece == Empty ? uint8_t(Empty) : static_cast<uint8_t>(piece | (colour ? BlackBit : 0));
        fChanged = 1;
    }

    if (pos.Board[4] == King) {
        if (pos.Board[7] == Rook) pos.WhiteOO = 1;
        if (pos.Board[0] == Rook) pos.WhiteOOO = 1;
    }
    if (pos.Board[60] == (King | BlackBit)) {
        if (pos.Board[63] == (Rook | BlackBit)) pos.BlackOO = 1;
        if (pos.Board[56] == (Rook | BlackBit)) pos.BlackOOO = 1;
    }
    if (fChanged) {
        // Rights kept from the old position whose king or rook has gone,
        // and a double step that no longer describes the board, would make
        // a sound edit illegal or give the engine a capture that does not
        // exist.
        if (pos.Board[4] != King || pos.Board[7] != Rook) pos.WhiteOO = 0;
        if (pos.Board[4] != King || pos.Board[0] != Rook) pos.WhiteOOO = 0;
        if (pos.Board[60] != (King | BlackBit) || pos.Board[63] != (Rook | BlackBit)) pos.BlackOO = 0;
        if (pos.Board[60] != (King | BlackBit) || pos.Board[56] != (Rook | BlackBit)) pos.BlackOOO = 0;
        pos.EnPassant = 0;
    }
    if (!pos.IsLegal()) {
        out << "Error (illegal position)\n";
        return;
    }
    SetStart(pos);
}

// ---------------------------------------------------------------------------
// Events

void CXboardListener::ProcessOneLine()
{
    IgnoreInterrupt();
    if (ProcessPendingLine() != Continue)
        fPonderLoop = 0;
    CatchInterrupt();
}

void CXboardListener::OnNormal()
{
    if (fAnalyze && !fAnalysisStarted) {
        fAnalysisStarted = 1;
        pEngine->SetGear(Infinite);
        return;
    }
    int gear = pEngine->GetGear();
    if (gear == Neutral && fWait) {
        ProcessOneLine();
        return;
    }
    int fPending = InputPending();
    if (!interruptFlag.IsSet() && !fPending)
        return;
    interruptFlag.Clear();
    if (gear == Active) {
        // The line waits for the move; but once the board has gone there
        // is no line to wait for, and the search may have far to go.
        if (fInterrupt || (fPending && pIn->peek() == std::char_traits<char>::eof()))
            pEngine->ForceMove();
        return;
    }
    // A signal without a line has nothing to read: waiting for one here
    // would stop the search until the board writes again.
    if (!fPending)
        return;
    fPonderLoop = gear == Ponder ? 1 : 0;
    do
        ProcessOneLine();
    while (fPonderLoop);
}

void CXboardListener::OnProposeMove(const CMove& mv)
{
    *pOut << "move " << MoveToCoordinates(mv) << "\n";
    PlayMove(mv, *pOut);
    CatchInterrupt();
    if (!fEasy) {
        fPonderLoop = 0;
        pEngine->SetGear(Ponder);
    }
    pOut->flush();
}

void CXboardListener::OnGearShift(int gear)
{
    interruptFlag.Clear();
    if (gear > Neutral)
        pEngine->clocks.SetStopped(0);
}

void CXboardListener::OnProposeDraw(int fClaim)
{
    *pOut << "draw\n";
    if (fClaim)
        *pOut << "Draw\n";
    pOut->flush();
}

void CXboardListener::OnResign()
{
    *pOut << "resign\n";
    pOut->flush();
}

void CXboardListener::InfoDepth(int depth)
{
    lastDepth = depth;
    // Only a search that will propose a move can be told to move: stopping
    // a ponder or analysis search would only start it again.
    if (depthLimit && depth > depthLimit && pEngine->GetGear() == Active)
        pEngine->ForceMove();
}

void CXboardListener::InfoPV(const CGame& pv, int eval)
{
    if (fPost && lastDepth > 2) {
        const CPosition& pos = pEngine->GetPosition();
        std::ostringstream head;
        head << lastDepth << ". " << eval << " " << pEngine->clocks.clock[pos.Player ? 1 : 0] << " "
             << pEngine->GetNodes() << " ";
        *pOut << std::setw(HeaderWidth) << head.str();
        CWrapWriter writer(*pOut, PVLineWidth);
        WriteMovetext(writer, pv, PGNNoNumbers | PGNNoComments | PGNNoNAGs | PGNNoVariations, 0);
        writer.EndLine();
        pOut->flush();
    }
    if (nodeLimit && pEngine->GetNodes() >= nodeLimit && pEngine->GetGear() == Active)
        pEngine->ForceMove();
}
