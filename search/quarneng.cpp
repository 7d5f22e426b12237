#include "search/quarneng.h"

#include <algorithm>
#include <string>

#include "chesslib/bkentry.h"
#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "eval/eval.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "nalimov/egtb.h"
#include "search/version.h"
#include "util/clock.h"
#include "util/fatal.h"
#include "util/random.h"

namespace {

constexpr char kszSourceName[] = "search/quarneng";

constexpr int MateScore = 32000;
constexpr int MaxIterationDepth = 101;

// The engine's board, line and hash table are single global instances, so
// only one engine may use them at a time.
CSearchEngine* pquarn = nullptr;

// Clock arithmetic in 64 bits: a long control times 14 does not fit 32.
uint32_t ClampTime(uint64_t t)
{
    return t > 0xffffffffu ? 0xffffffffu : uint32_t(t);
}

uint32_t LowerBy(uint32_t t, uint32_t diff)
{
    return t > diff ? t - diff : 0;
}

// The library move for m in pos, annotated, or 1 when it is not legal there.
int FindLibraryMove(const CPosition& pos, uint32_t m, CMove& mv)
{
    if (m == 0 || m == NoMove || IsNullMove(m))
        return 1;
    mv = LibraryMove(m);
    CMoveGenerator gen(pos);
    return gen.FindMove(mv);
}

int IsLegalMove(const CPosition& pos, CMove& mv)
{
    CMoveGenerator gen(pos);
    return gen.FindMove(mv) == 0;
}

}  // namespace

int LegalRootMoves(uint32_t* moves)
{
    uint32_t pseudo[MaxMoves];
    const int n = GenerateMoves(hmCurrent->player, pseudo);
    const int fInCheck = InCheck();
    int k = 0;
    for (int i = 0; i < n; i++) {
        const uint32_t m = pseudo[i];
        const int flags = MoveFlags(m);
        if ((flags == MoveKingSide || flags == MoveQueenSide) && (fInCheck || IsCastlingBlocked(m)))
            continue;
        MakeMove(m);
        const int fIllegal = LastMoveIllegal();
        UnmakeMove();
        if (!fIllegal)
            moves[k++] = m;
    }
    return k;
}

CMove LibraryMove(uint32_t m)
{
    return ToCMove(m);
}

CMove CSearchEngine::MoveForRecorder(uint32_t m)
{
    return ToCMove(m);
}

CSearchEngine::CSearchEngine(CChrono* pChrono)
    : CEngine(pChrono), name(std::string("Quarn ") + kszVersion)
{
    FATAL_IF(pquarn);
    pquarn = this;
    HashSetSize(DefaultHashBytes);
    HashClear();
    position.Reset();
    LoadPosition(position);
    UnwindToRoot();
    playerAtClear = position.Player;
}

CSearchEngine::~CSearchEngine()
{
    pquarn = nullptr;
}

const char* CSearchEngine::GetAuthor()
{
    return "The Quarn developers";
}

void CSearchEngine::SetPosition(const CPosition& pos)
{
    if (!pos.IsLegal())
        return;
    SetGear(Neutral);
    position = pos;
    LoadPosition(position);
    NotifyPositionSet();
}

uint32_t CSearchEngine::EngineClock()
{
    return clocks.clock[position.Player ? 1 : 0];
}

uint32_t CSearchEngine::BothClocks()
{
    return clocks.clock[0] + clocks.clock[1];
}

void CSearchEngine::PlayMove(const CMove& mvPlayed)
{
    CMove mv = mvPlayed;
    CMoveGenerator gen(position);
    if (gen.FindMove(mv) != 0)
        return;
    // The side that was to move is charged up to now, before the move
    // switches the running clock.
    clocks.Update();
    // The engine's own clock stands still while it ponders on the opponent's
    // time, so the time pondered is what both clocks ran since it began.
    const uint32_t diff = fPondering ? BothClocks() - ponderStart : 0;

    CPosition next = position;
    next.Play(mv);
    CBookEntry bookMoves;
    if (fPondering && mv.SameMove(mvPondered))
        book.Lookup(next, bookMoves);

    if (fPondering && mv.SameMove(mvPondered) && bookMoves.Moves == 0) {
        NotifyGeneral("Expected move\n");
        // The pondered move is already the root's move: the search goes on
        // as the search for our reply.
        fPondering = 0;
        position = next;
        gear = Active;
        NotifyGearShift(gear);
        ComputeTimeLimits();
        timeShort = LowerBy(timeShort, diff);
        timeAverage = LowerBy(timeAverage, diff);
        timeLong = LowerBy(timeLong, diff);
        const uint32_t c = EngineClock();
        if (iPVEnd - hmRoot >= 2 && c >= timeShort && fTimeCheck && !fRootScoreDropped) {
            Stop();
            if (c < timeAverage)
                NotifyGeneral("Instant reply to pondered move\n");
        }
    } else {
        if (fPondering)
            NotifyGeneral("Not expected move\n");
        SetGear(Neutral);
        if (MakeRootMove(FromCMove(mv), 1) != 0) {
            // The line is full even after trimming: start it again from the
            // new position (the repetition history is lost, the game is not).
            position = next;
            LoadPosition(position);
        } else {
            position = next;
        }
    }
    clocks.ResetAtControl();
    NotifyMoveMade(mv);
}

void CSearchEngine::PlayOwnMove()
{
    if (fPondering)
        PlayMove(mvPondered);
}

void CSearchEngine::ClearMemory()
{
    HashClear();
    // The root's colour, not the game's: while pondering the root is the
    // position after the expected reply.
    playerAtClear = thmLine[hmRoot].player;
    NotifyGeneral("Hash table cleared\n");
}

void CSearchEngine::UnmakePondered()
{
    fPondering = 0;
    UnwindToRoot();
    hmRoot--;
    cGamePlies--;
    if (IsNullMove(hmCurrent->move))
        UnmakeNullMove();
    else
        UnmakeMove();
    PrepareRoot();
}

void CSearchEngine::Stop()
{
    UnwindToRoot();
    if (fPondering)
        UnmakePondered();
    fMustStop = 1;
}

void CSearchEngine::SetGear(int newGear)
{
    if (newGear == gear || newGear < 0 || newGear >= GearCount)
        return;
    if (gear == Infinite && newGear == Active && fSearching) {
        // The analysis goes on as the search for a move, unless the tables
        // know the root: then a fresh search plays their move.
        CMove mv;
        int score;
        if (Nalimov::BestMove(position, mv, score)) {
            Stop();
            fMovePending = 0;
        }
        gear = newGear;
        NotifyGearShift(gear);
        return;
    }
    Stop();
    fMovePending = 0;
    gear = newGear;
    NotifyGearShift(gear);
}

void CSearchEngine::ForceMove()
{
    Stop();
}

void CSearchEngine::Loop()
{
    FATAL_IF(fInLoop);
    fInLoop = 1;
    while (gear != Stopped) {
        fMustStop = 0;
        switch (gear) {
        case Neutral:
            Poll();
            break;
        case Infinite:
        case Active:
        case Ponder:
            fTimeCheck = 0;
            RootSearch();
            break;
        case Multiple:
            RunMultiple();
            break;
        default:
            FATAL_UNEXPECTED();
        }
    }
    fInLoop = 0;
}

void CSearchEngine::ComputeTimeLimits()
{
    clocks.Update();
    const int s = position.Player ? 1 : 0;
    const int n = position.MoveNumber > 0 ? position.MoveNumber : 1;
    const CTimeControl& tc = clocks.tc[s];
    const uint32_t t0 = clocks.clock[s];
    uint32_t L = tc.TimeLimit(n);
    if (!tc.IsLastMove(n) && tc.MoveLimit(n) > 0 && L > t0)
        L = t0 + 3 * uint64_t(L - t0) / 4;
    const uint32_t T = std::max(clocks.AvgTimeLimit(), t0);
    timeAverage = ClampTime(t0 + 14 * uint64_t(T - t0) / 10);
    if (t0 > L) {
        timeShort = timeLong = L;
    } else {
        timeShort = ClampTime(t0 + 2 * uint64_t(timeAverage - t0) / 4);
        timeLong = ClampTime(t0 + 4 * uint64_t(timeAverage - t0));
    }
    timeShort = std::min(timeShort, L);
    timeAverage = std::min(timeAverage, L);
    timeLong = std::min(timeLong, L);
    if (tc.ResetClock(n + 1))
        timeShort = timeAverage = timeLong = L;
    timeLimit = L;
    const std::string sz = "Time limits = " + std::to_string(n) + ".p" + std::to_string(s) + " : Short = "
                           + std::to_string(timeShort) + "; Average = " + std::to_string(timeAverage)
                           + "; Long = " + std::to_string(timeLong) + "; Limit = " + std::to_string(L)
                           + "; \n";
    NotifyGeneral(sz.c_str());
}

void CSearchEngine::CheckTime()
{
    if (maxNodes && nodes >= maxNodes) {
        // A limit ends the search as if it had finished.
        fLimitReached = 1;
        Stop();
        return;
    }
    if (gear != Active || !fTimeCheck)
        return;
    // Poll brings the clocks up to date at its own rhythm; a huge interval
    // must not let a search run past its time. Every 16th check keeps the
    // overshoot to well under a hundredth at a negligible cost.
    if (++cTimeChecks >= 16) {
        cTimeChecks = 0;
        clocks.Update();
    }
    const uint32_t c = EngineClock();
    // The clock counts whole hundredths: stopping when it reads the limit
    // would spend part of a hundredth beyond it, so the last one is kept for
    // unwinding and sending the move.
    if (c >= timeLong || (timeLimit > 0 && c + 1 >= timeLimit)) {
        NotifyGeneral("Stop after timeLong\n");
        Stop();
    } else if (c >= timeAverage && !fRootScoreDropped) {
        NotifyGeneral("Stop after timeAverage\n");
        Stop();
    }
}

void CSearchEngine::ReportPV(int score)
{
    CGame game;
    game.SetStart(position);
    CGameCursor cursor(&game);
    CPosition pos = position;
    if (fPondering) {
        CMove mv = mvPondered;
        CMoveGenerator gen(pos);
        if (gen.FindMove(mv) == 0) {
            cursor.AddMove(mv);
            cursor.Forward();
            pos.Play(mv);
        }
    }
    // The moves are checked one by one against the library's position, so
    // the report never carries a move that cannot be played.
    for (int i = hmRoot; i < iPVEnd && i < LineLength; i++) {
        CMove mv;
        if (FindLibraryMove(pos, thmLine[i].mvBest, mv) != 0)
            break;
        cursor.AddMove(mv);
        cursor.Forward();
        pos.Play(mv);
    }
    NotifyPV(game, score);
}

int CSearchEngine::MoveWithoutSearch(const uint32_t* moves, uint32_t& m, int& score)
{
    score = LazyEval(-MateScore, MateScore);
    if (cRootMoves == 1) {
        m = moves[0];
        return 1;
    }
    CBookEntry entry;
    book.Lookup(position, entry);
    if (entry.Moves > 0) {
        // Some variety between games: any legal move the book gives.
        static CRandom random;
        static int fSeeded = 0;
        if (!fSeeded) {
            random.Seed(int(Now() & 0x7fffffff));
            fSeeded = 1;
        }
        const int first = int(random.NextWord() % uint32_t(entry.Moves));
        for (int k = 0; k < entry.Moves; k++) {
            CMove mv = entry.tmv[(first + k) % entry.Moves];
            CMoveGenerator gen(position);
            if (gen.FindMove(mv) == 0) {
                m = FromCMove(mv);
                return 1;
            }
        }
    }
    CMove mv;
    int v;
    if (Nalimov::BestMove(position, mv, v) && IsLegalMove(position, mv)) {
        NotifyGeneral("Best move found in Nalimov EGTBs\n");
        m = FromCMove(mv);
        score = Nalimov::ToSearchScore(v, 0);
        return 1;
    }
    if (!tbList.IsEmpty() && tbList.BestMove(position, mv, v) && IsLegalMove(position, mv)) {
        m = FromCMove(mv);
        score = CTBList::ToSearchScore(v, 0);
        return 1;
    }
    return 0;
}

int CSearchEngine::SetupPonder(const uint32_t* moves)
{
    clocks.Update();
    fPondering = 1;
    ponderStart = BothClocks();
    uint32_t m = 0;
    CMove mv;
    // The second move of the previous principal line, when our move of that
    // line is the one that was played.
    if (hmRoot >= 1 && iPVEnd > hmRoot && thmLine[hmRoot - 1].mvBest == thmLine[hmRoot].move
        && FindLibraryMove(position, thmLine[hmRoot].mvBest, mv) == 0)
        m = thmLine[hmRoot].mvBest;
    if (!m) {
        const CHashEntry* pe = HashProbe();
        if (pe && FindLibraryMove(position, HashMove(pe), mv) == 0)
            m = HashMove(pe);
    }
    // Nothing known about this position: ponder on a legal move all the same.
    if (!m && FindLibraryMove(position, moves[0], mv) == 0)
        m = moves[0];
    if (!m || MakeRootMove(m, 0) != 0) {
        fPondering = 0;
        SetGear(Neutral);
        return 1;
    }
    mvPondered = mv;
    uint32_t replies[MaxMoves];
    cRootMoves = LegalRootMoves(replies);
    if (cRootMoves == 0) {
        SetGear(Neutral);
        return 1;
    }
    return 0;
}

void CSearchEngine::CleanHashForRepetitions()
{
    // Positions of the game come back in the search only as repetitions,
    // which score 0 there: their stored bounds would mislead. The moves stay.
    const int root = hmRoot;
    while (iCurrent > 0) {
        if (IsNullMove(hmCurrent->move))
            UnmakeNullMove();
        else
            UnmakeMove();
    }
    for (int i = 0; i < root; i++) {
        HashClearBounds(HashProbe());
        const uint32_t m = thmLine[i + 1].move;
        if (IsNullMove(m))
            MakeNullMove();
        else
            MakeMove(m);
    }
    if (hmCurrent->Reversibles != 0) {
        uint32_t moves[MaxMoves];
        const int n = GenerateMoves(hmCurrent->player, moves);
        for (int i = 0; i < n; i++) {
            const uint32_t m = moves[i];
            if (MoveFlags(m) || MoveCaptured(m) || (Board(MoveFrom(m)) & PawnBit))
                continue;
            MakeMove(m);
            HashClearBounds(HashProbe());
            UnmakeMove();
        }
    }
    // The moves were remade with whatever tables the last search left.
    PrepareRoot();
}

int CSearchEngine::ProposeMove()
{
    if (gear != Active || !fMovePending)
        return 0;
    if (iCurrent != hmRoot)
        FatalError("hmRoot != hmCurrent", kszSourceName, __LINE__);
    uint32_t legal[MaxMoves];
    const int n = LegalRootMoves(legal);
    uint32_t m = 0;
    if (iPVEnd > hmRoot) {
        const uint32_t best = thmLine[hmRoot].mvBest;
        for (int i = 0; i < n && !m; i++)
            if (legal[i] == best)
                m = best;
    }
    // Stopped before the first root move was searched: any legal move is
    // better than none.
    if (!m && n > 0)
        m = legal[0];
    CMove mv;
    if (!m || FindLibraryMove(position, m, mv) != 0) {
        NotifyGeneral("Error: no move to propose\n");
        m = 0;
    } else {
        MakeMove(m);
        const int fDraw = IsDraw();
        UnmakeMove();
        NotifyProposeMove(mv);
        if (fDraw)
            NotifyProposeDraw(1);
    }
    // A listener may have played the move and shifted already.
    if (fMovePending && gear == Active)
        SetGear(Neutral);
    return m != 0;
}

void CSearchEngine::FinishRootSearch()
{
    // The tree's preparations leave the tables of some deep node behind.
    if (fPondering)
        UnmakePondered();
    else
        PrepareRoot();
    int fProposed = 0;
    if (gear != Infinite && gear != Ponder)
        fProposed = ProposeMove();
    else if (!fMustStop || fLimitReached)
        SetGear(Neutral);
    // Only a move played in a game can be followed by a resignation.
    if (fProposed && resigneval != 0 && cResign > 0 && cResign >= resignplies)
        NotifyResign();
}

void CSearchEngine::RootSearch()
{
    struct CSearching {
        explicit CSearching(int& f) : ref(f) { ref = 1; }
        ~CSearching() { ref = 0; }
        int& ref;
    } searching(fSearching);

    // 1.
    if (iCurrent != hmRoot)
        FatalError("hmCurrent != hmRoot", kszSourceName, __LINE__);
    StartSearch(position);
    fRecordOn = GetRecording();
    fMovePending = 1;
    fPondering = 0;
    fLimitReached = 0;
    cResign = 0;
    cTimeChecks = 0;
    // 2. Drawn already
    if (IsDraw()) {
        if (gear == Active)
            NotifyProposeDraw(1);
        SetGear(Neutral);
        return;
    }
    // 3.
    uint32_t moves[MaxMoves];
    cRootMoves = LegalRootMoves(moves);
    if (cRootMoves == 0) {
        SetGear(Neutral);
        return;
    }
    // 4.
    ComputeTimeLimits();
    // 5. Moves without search
    {
        uint32_t m;
        int score;
        if (MoveWithoutSearch(moves, m, score) && gear == Active) {
            thmLine[hmRoot].mvBest = m;
            iPVEnd = hmRoot + 1;
            ReportPV(score);
            ProposeMove();
        }
    }
    if (fMustStop || (gear != Active && gear != Infinite && gear != Ponder)) {
        FinishRootSearch();
        return;
    }
    // 6.
    lastRootScore = -32760;
    // 7. Ponder on the expected reply
    if (gear == Ponder && SetupPonder(moves) != 0) {
        FinishRootSearch();
        return;
    }
    // 8., 9.
    CleanHashForRepetitions();
    if (thmLine[hmRoot].player != playerAtClear) {
        ClearMemory();
        NotifyGeneral("evs.playerComputer changed\n");
    }
    // 10. Killers of an earlier search describe other positions; clearing
    // them makes a search depend on its position and the hash table only.
    for (int i = hmRoot; i < LineLength; i++)
        thmLine[i].mvKiller[0] = thmLine[i].mvKiller[1] = 0;
    HashNewSearch();
    int alpha = -MateScore, beta = MateScore;
    iPVEnd = hmRoot;
    // 11. Iterative deepening
    int depth = 1;
    int fMateResearch = 0;
    int firstScore = 0;
    uint32_t firstBest = 0;
    for (;;) {
        NotifyDepth(depth);
        if (fMustStop)
            break;
        cRootMoveCounter = 0;
        fRootScoreDropped = 0;
        const int v = Search(1, 1, depth, alpha, beta);
        fTimeCheck = 1;
        EndIteration();
        if (depth >= MaxIterationDepth)
            break;
        if (fMustStop) {
            NotifyGeneral("Stop because fMustStop\n");
            break;
        }
        if (resigneval != 0 && v <= -resigneval)
            cResign++;
        else
            cResign = 0;
        clocks.Update();
        if (gear == Active && iPVEnd - hmRoot >= 2 && EngineClock() >= timeShort) {
            NotifyGeneral("Stop after timeShort\n");
            break;
        }
        if (fMateResearch) {
            if ((firstScore > 0 && v < firstScore) || (firstScore < 0 && v > firstScore)) {
                thmLine[hmRoot].mvBest = firstBest;
                iPVEnd = hmRoot + 1;
                ReportPV(firstScore);
            }
            NotifyGeneral("Stop after mate-score re-search\n");
            break;
        }
        if (v <= alpha || v >= beta) {
            // A mate score: the same depth once more with the window opened.
            firstScore = v;
            firstBest = thmLine[hmRoot].mvBest;
            if (v <= alpha)
                alpha = -32760;
            else
                beta = 32760;
            fMateResearch = 1;
            continue;
        }
        if (maxDepth > 0 && depth >= maxDepth)
            break;
        depth++;
    }
    FinishRootSearch();
}
