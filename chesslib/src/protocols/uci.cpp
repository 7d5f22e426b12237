#include "protocols/uci.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"

namespace {

const char* const tszCommands[] = {
    "?", "uci", "debug", "isready", "setoption", "position", "go", "stop", "ponderhit", "quit",
    "ucinewgame", nullptr};

// Bounds on what a client may ask, so that the clock arithmetic (unsigned
// hundredths, sums of totals and increments) can never wrap.
constexpr uint32_t MaxTime = 100000000;   // hundredths: more than eleven days
constexpr uint32_t MaxInc = 1000000;
constexpr int      MaxMovesToGo = 1000;
constexpr int      MaxDepth = 1000;

// Scores beyond these are mates; mate base as the search reports it.
constexpr int MateBound = 32000;
constexpr int MateBase = 32759;

// An error line quotes the rest of the move list; a hostile list of many bad
// tokens must not turn that into output quadratic in its length.
constexpr std::size_t MaxQuoted = 200;

// The engine's clock shows a little less than the client's: on the last move
// of a period the allocation may spend everything it sees, and the move
// still has to travel through pipes and the client before its clock stops.
uint32_t Reserve(uint32_t t)
{
    return std::min({t / 2, 5 + t / 20, uint32_t{100}});
}

int IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of a parameter text: its start and length; 0 at the end.
int NextWord(const char*& p, const char*& pszWord, std::size_t& length)
{
    while (IsBlank(*p))
        p++;
    if (!*p)
        return 0;
    pszWord = p;
    while (*p && !IsBlank(*p))
        p++;
    length = static_cast<std::size_t>(p - pszWord);
    return 1;
}

int WordIs(const char* pszWord, std::size_t length, const char* sz)
{
    return std::strlen(sz) == length && std::strncmp(pszWord, sz, length) == 0;
}

const char* const tszGoWords[] = {
    "searchmoves", "ponder", "wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes",
    "mate", "movetime", "infinite", nullptr};

int IsGoWord(const char* pszWord, std::size_t length)
{
    for (int k = 0; tszGoWords[k]; k++)
        if (WordIs(pszWord, length, tszGoWords[k]))
            return 1;
    return 0;
}

// The number after a go keyword. A missing number counts as 0 and leaves
// the next word to be read as a keyword; a negative one counts as 0; a huge
// one saturates.
long long ReadGoNumber(const char*& p)
{
    const char* q = p;
    const char* pszWord;
    std::size_t length;
    if (!NextWord(q, pszWord, length))
        return 0;
    const char* d = pszWord;
    int fNegative = 0;
    if (*d == '-' || *d == '+') {
        fNegative = *d == '-';
        d++;
    }
    if (*d < '0' || *d > '9')
        return 0;
    long long v = 0;
    for (; *d >= '0' && *d <= '9'; d++)
        v = std::min(v * 10 + (*d - '0'), 1000000000000LL);
    p = q;
    return fNegative ? 0 : v;
}

uint32_t MillisecondsToTime(long long ms, uint32_t limit)
{
    return static_cast<uint32_t>(std::min(ms / 10, static_cast<long long>(limit)));
}

// One line for each info text: a text with newlines of its own must not
// leave lines behind that a client would take for commands.
std::string OneLine(const char* szText)
{
    std::string s = szText ? szText : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

// A move text in a position: 0 and mv set to the legal move, or 1.
int ParseLegalMove(const CPosition& pos, const char* szText, CMove& mv)
{
    if (ParseSAN(pos, szText, mv) != 0 || mv.IsNull())
        return 1;
    CMoveGenerator gen(pos);
    return gen.FindMove(mv);
}

// The chain of a player who has played n - 1 moves: the moves so far cost
// nothing, and move n begins the given control, so the clock arithmetic
// counts exactly the time and moves the client gave.
CTimeControl ChainFrom(int n, const CTimeControl& control)
{
    if (n <= 1)
        return control;
    CTimeControl head;
    head.moves = n - 1;
    head.fResetClock = 0;
    head.total = 0;
    head.perMove = 0;
    head.next = std::make_unique<CTimeControl>(control);
    return head;
}

}  // namespace

CUCIListener::CUCIListener(CEngine* pEngineListened, CEngineCursor* pCursor,
                           CListenerUI* pPreviousListener, int kindUI)
    : CListenerUI(pEngineListened, pPreviousListener, kindUI), pEngineCursor(pCursor)
{
}

void CUCIListener::PrintName(std::ostream& out)
{
    out << "UCI";
}

void CUCIListener::UnknownCommand(std::ostream& out, const char* szCmd)
{
    out << "info string error: unknown command: " << szCmd << "\n";
}

void CUCIListener::Identify(std::ostream& out)
{
    out << "id name " << pEngine->GetName() << "\n"
        << "id author " << pEngine->GetAuthor() << "\n"
        << "uciok\n";
    out.flush();
}

int CUCIListener::ProcessPendingLine()
{
    if (fPrompt) {
        *pOut << "(@" << kszGearLetters[pEngine->GetGear()] << ")";
        PrintPrompt(*pOut);
        *pOut << '>';
        pOut->flush();
    }

    // The whole physical line, however long (up to a bound against memory
    // exhaustion); a client may end its lines with CR LF.
    std::string szLine;
    int fEOF = 0;
    for (;;) {
        int c = pIn->get();
        if (c == std::char_traits<char>::eof()) {
            fEOF = 1;
            break;
        }
        if (c == '\n')
            break;
        if (szLine.size() < MaxLineLength)
            szLine.push_back(static_cast<char>(c));
    }
    if (!szLine.empty() && szLine.back() == '\r')
        szLine.pop_back();

    int r = Continue;
    if (szLine.size() <= static_cast<std::size_t>(LineSize)) {
        // The console's own line handling (redirection, comments, universal
        // commands), with this line as its input.
        std::istringstream line(szLine + "\n");
        int fSavedPrompt = fPrompt;
        fPrompt = 0;
        r = ProcessLine(line, *pOut);
        fPrompt = fSavedPrompt;
    } else {
        std::vector<char> buffer(szLine.begin(), szLine.end());
        buffer.push_back(0);
        char *pszCmd, *pszParams, *pszInput, *pszOutput;
        SplitLine(buffer.data(), pszCmd, pszParams, pszInput, pszOutput);
        if (*pszCmd)
            r = Command(pszCmd, pszParams, *pIn, *pOut);
        pOut->flush();
    }
    if (r == Continue && fEOF)
        r = Close;

    if (r == Continue)
        return r;
    // Leaving: the client still gets the answer to its go.
    FinishGo();
    pOut->flush();
    return Leave(r);
}

int CUCIListener::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    pEngine->clocks.Update();
    if (debug) {
        out << "info string pszCommand = " << szCmd << "\n"
            << "info string pszParameters = " << szParams << "\n";
    }
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        CListenerUI::Command(szCmd, szParams, in, out);
        out << "UCI Commands\n"
               "~~~~~~~~~~~~\n"
               "uci ............. boot interface\n"
               "debug [on|off] .. set debug mode\n"
               "isready ......... test engine ready\n"
               "setoption ....... set option\n"
               "position ........ set position (and moves)\n"
               "Go .............. start thinking\n"
               "stop ............ stop thinking\n"
               "ponderhit ....... ponder hit\n"
               "quit ............ quit program\n"
               "\n";
        return Continue;
    case 1:
        Identify(out);
        return Continue;
    case 2:
        ParseOnOff(szParams, debug);
        return Continue;
    case 3:
        out << "readyok\n";
        return Continue;
    case 4:  // setoption: there are no options
        return Continue;
    case 5:
        Position(szParams, out);
        return Continue;
    case 6:
        Go(szParams);
        return Continue;
    case 7:
        Stop();
        return Continue;
    case 8:
        PonderHit();
        return Continue;
    case 9:
        return Close;
    case 10:  // ucinewgame: every client sends it; the next position says all
        return Continue;
    default:
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
}

void CUCIListener::Position(const char* szParams, std::ostream& out)
{
    // A new position while a go waits: that go is answered first, on the
    // position it was given.
    FinishGo();

    CPosition pos;
    pos.Reset();
    if (szParams[0] == 'f') {
        const char* szFEN = std::strlen(szParams) > 4 ? szParams + 4 : "";
        if (pos.SetFEN(szFEN, 0) != 0)
            out << "info string error: could not parse FEN\n";
    }
    if (!pos.IsLegal()) {
        // The moves belong to the refused position: played on the old one
        // they would give a game the client never had.
        out << "info string error: illegal position\n";
        return;
    }
    pEngine->SetPosition(pos);

    const char* p = std::strstr(szParams, "moves");
    if (!p)
        return;
    p += 5;
    const char* pszWord;
    std::size_t length;
    while (NextWord(p, pszWord, length)) {
        std::string szMove(pszWord, length);
        CMove mv;
        if (ParseLegalMove(pEngine->GetPosition(), szMove.c_str(), mv) == 0) {
            pEngine->PlayMove(mv);
            continue;
        }
        out << "info string error parsing moves at: ";
        std::size_t rest = std::strlen(pszWord);
        if (rest > MaxQuoted)
            out.write(pszWord, static_cast<std::streamsize>(MaxQuoted)) << "...";
        else
            out << pszWord;
        out << "\n";
    }
}

void CUCIListener::Go(const char* szParams)
{
    FinishGo();
    // Whatever the engine was doing, the new search starts afresh.
    if (pEngine->GetGear() != Neutral)
        pEngine->SetGear(Neutral);

    limits = CGoLimits();
    const char* p = szParams;
    const char* pszWord;
    std::size_t length;
    while (NextWord(p, pszWord, length)) {
        if (WordIs(pszWord, length, "ponder"))
            limits.fPonder = 1;
        else if (WordIs(pszWord, length, "infinite"))
            limits.fInfinite = 1;
        else if (WordIs(pszWord, length, "wtime") || WordIs(pszWord, length, "btime")) {
            int side = *pszWord == 'b' ? 1 : 0;
            limits.fTime[side] = 1;
            limits.time[side] = MillisecondsToTime(ReadGoNumber(p), MaxTime);
        } else if (WordIs(pszWord, length, "winc") || WordIs(pszWord, length, "binc"))
            limits.inc[*pszWord == 'b' ? 1 : 0] = MillisecondsToTime(ReadGoNumber(p), MaxInc);
        else if (WordIs(pszWord, length, "movestogo"))
            limits.movesToGo = static_cast<int>(std::min<long long>(ReadGoNumber(p), MaxMovesToGo));
        else if (WordIs(pszWord, length, "movetime")) {
            limits.fMoveTime = 1;
            limits.moveTime = MillisecondsToTime(ReadGoNumber(p), MaxTime);
        } else if (WordIs(pszWord, length, "depth")) {
            // At least one iteration: the move comes from a finished one.
            limits.depth = static_cast<int>(std::clamp<long long>(ReadGoNumber(p), 1, MaxDepth));
        } else if (WordIs(pszWord, length, "mate")) {
            // A mate in n moves is found within 2n plies.
            limits.depth = static_cast<int>(std::clamp<long long>(2 * ReadGoNumber(p), 1, MaxDepth));
        } else if (WordIs(pszWord, length, "nodes")) {
            limits.fNodes = 1;
            limits.nodes = static_cast<uint32_t>(std::min<long long>(ReadGoNumber(p), 0xFFFFFFFFLL));
        } else if (WordIs(pszWord, length, "searchmoves")) {
            // Not supported: the moves that follow are skipped.
            const char* q = p;
            while (NextWord(q, pszWord, length) && !IsGoWord(pszWord, length))
                p = q;
        }
        // Anything else is ignored, as the protocol asks.
    }

    fGoPending = 1;
    fForced = 0;
    fRetried = 0;
    lastDepth = 0;
    fNodeBase = 0;
    fHaveBest = 0;
    SetClocks();
    int side = pEngine->GetPosition().Player ? 1 : 0;
    int fLimited = limits.fMoveTime || limits.fTime[side] || limits.depth || limits.fNodes;
    fHold = limits.fInfinite || limits.fPonder || !fLimited;
    pEngine->SetGear(fHold ? Infinite : Active);
}

void CUCIListener::SetClocks()
{
    CClocksPair& clocks = pEngine->clocks;
    const int n = pEngine->GetPosition().MoveNumber;
    clocks.SetStopped(1);
    for (int side = 0; side < 2; side++) {
        CTimeControl control;
        control.fResetClock = 0;
        control.perMove = 0;
        if (limits.fMoveTime) {
            // One move in the given time, as xboard's st: every move its own period.
            control.moves = 1;
            control.fResetClock = 1;
            control.total = limits.moveTime;
        } else if (limits.fTime[side]) {
            control.moves = limits.movesToGo;
            control.total = limits.time[side] - Reserve(limits.time[side]);
            control.perMove = limits.inc[side];
        } else {
            // No clock: only a depth or node limit, or stop, ends the search.
            control.moves = 0;
            control.total = MaxTime;
        }
        clocks.tc[side] = ChainFrom(n, control);
        clocks.clock[side] = 0;
    }
    // The latest the engine may move: a few times its average share (its own
    // limits stay below that), never beyond the time given.
    const uint32_t limit = clocks.tc[pEngine->GetPosition().Player ? 1 : 0].TimeLimit(n);
    const uint64_t share = clocks.AvgTimeLimit();
    timeCeiling = static_cast<uint32_t>(std::min<uint64_t>(limit, std::max<uint64_t>(6 * share, limit / 8)));
    clocks.SetStopped(0);
}

void CUCIListener::Stop()
{
    if (!fGoPending)
        return;
    fHold = 0;
    limits.fPonder = 0;
    int gear = pEngine->GetGear();
    if (gear == Neutral) {
        // The search ended by itself; its result was kept.
        FinishGo();
        return;
    }
    // The search in progress becomes the active one and moves now; its
    // proposal writes the bestmove.
    pEngine->SetGear(Active);
    if (fGoPending)
        pEngine->ForceMove();
}

void CUCIListener::PonderHit()
{
    if (!fGoPending || !limits.fPonder)
        return;
    limits.fPonder = 0;
    int side = pEngine->GetPosition().Player ? 1 : 0;
    int fLimited = limits.fMoveTime || limits.fTime[side] || limits.depth || limits.fNodes;
    if (limits.fInfinite || !fLimited)
        return;   // still a search until stop
    fHold = 0;
    // The time of the go counts from now: the pondering was free.
    SetClocks();
    pEngine->SetGear(Active);
    CheckLimits();
}

void CUCIListener::CheckLimits()
{
    if (!fGoPending || fHold || fForced)
        return;
    int gear = pEngine->GetGear();
    if (gear != Active && gear != Infinite)
        return;
    // The engine's own time checks wait for its first iteration; a client's
    // clock does not. Once the time is well beyond the move's share, the
    // engine moves whatever it has, so one slow iteration cannot eat the
    // clock of the moves still to come.
    const CClocksPair& clocks = pEngine->clocks;
    const int side = pEngine->GetPosition().Player ? 1 : 0;
    if ((limits.fMoveTime || limits.fTime[side]) && clocks.clock[side] >= timeCeiling) {
        fForced = 1;
        pEngine->ForceMove();
        return;
    }
    // Never before the first iteration has given a move.
    if (lastDepth < 2)
        return;
    int fReached = limits.depth && lastDepth > limits.depth;
    if (limits.fNodes && fNodeBase && pEngine->GetNodes() - nodeBase >= limits.nodes)
        fReached = 1;
    if (fReached) {
        fForced = 1;
        pEngine->ForceMove();
    }
}

void CUCIListener::FinishGo()
{
    if (!fGoPending)
        return;
    const CPosition& pos = pEngine->GetPosition();
    CMove mv = mvBest;
    CMoveGenerator gen(pos);
    if (!fHaveBest || gen.FindMove(mv) != 0) {
        // No search result for this position: any legal move, or none.
        CMoveNode* pNode = gen.GenerateLegal();
        if (pNode)
            mv = pNode->mv;
        else
            mv = CMove{};
    }
    fGoPending = 0;
    fHold = 0;
    limits.fPonder = 0;
    WriteBestMove(mv.IsNull() ? "0000" : MoveToCoordinates(mv).c_str());
    if (pEngine->GetGear() != Neutral && pEngine->GetGear() != Stopped)
        pEngine->SetGear(Neutral);
}

void CUCIListener::WriteBestMove(const char* szMove)
{
    *pOut << "bestmove " << szMove << "\n";
    pOut->flush();
}

void CUCIListener::WriteInfoString(const char* szPrefix, const char* szText)
{
    *pOut << "info string " << szPrefix << OneLine(szText) << "\n";
    pOut->flush();
}

void CUCIListener::OnNormal()
{
    CheckLimits();
    CListenerUI::OnNormal();
}

void CUCIListener::OnProposeMove(const CMove& mv)
{
    // A proposal nobody asked for (the go was already answered) stays
    // unwritten: the client counts one bestmove per go.
    if (fGoPending) {
        fGoPending = 0;
        fHold = 0;
        WriteBestMove(MoveToCoordinates(mv).c_str());
    }
    pEngine->SetGear(Neutral);
}

void CUCIListener::OnGearShift(int gear)
{
    if (gear > Neutral) {
        pEngine->clocks.SetStopped(0);
        return;
    }
    if (gear != Neutral || !fGoPending || fHold)
        return;
    // A timed search ended without proposing. In a position already drawn
    // by repetition or the fifty-move rule the engine does not search, but
    // a client that does not claim the draw still needs a good move: search
    // once more without the history that makes the draw.
    if (!fHaveBest && !fRetried) {
        CPosition pos = pEngine->GetPosition();
        CMoveGenerator gen(pos);
        if (gen.GenerateLegal()) {
            fRetried = 1;
            pos.Reversibles = 0;
            pEngine->SetPosition(pos);
            pEngine->SetGear(Active);
            return;
        }
    }
    // No legal move, or nothing better known: answered here.
    FinishGo();
}

void CUCIListener::OnBug(const char* szText)
{
    WriteInfoString("engine bug: ", szText);
}

void CUCIListener::InfoPV(const CGame& pv, int eval)
{
    if (pv.Root) {
        mvBest = pv.Root->Move;
        fHaveBest = 1;
    }
    if (eval >= MateBound || eval <= -MateBound) {
        // Plies to the mate, as moves of the side that mates.
        int plies = std::max(0, MateBase - std::abs(eval));
        int moves = (plies + 1) / 2;
        *pOut << "info score mate " << (eval > 0 ? std::max(moves, 1) : -moves) << "\n";
    } else {
        *pOut << "info score cp " << eval << "\n";
    }
    pOut->flush();
    CheckLimits();
}

void CUCIListener::InfoDepth(int depth)
{
    lastDepth = depth;
    if (depth == 1 || !fNodeBase) {
        nodeBase = pEngine->GetNodes();
        fNodeBase = 1;
    }
    CheckLimits();
    // The iteration beyond the depth limit is never searched: not announced.
    if (fForced && limits.depth && depth > limits.depth)
        return;
    *pOut << "info depth " << depth << "\n";
    pOut->flush();
}

void CUCIListener::InfoCurrMove(const CMove& mv, int number, int)
{
    *pOut << "info currmove " << MoveToCoordinates(mv) << " currmovenumber " << number << "\n";
    pOut->flush();
}

void CUCIListener::InfoGeneral(const char* szText)
{
    if (debug)
        WriteInfoString("InfoGeneral: ", szText);
}
