#include "search/quarneng.h"

#include "chesslib/movegen.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "search/version.h"
#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "search/quarneng";

// The engine's board, line and hash table are single global instances, so
// only one engine may use them at a time.
CSearchEngine* pquarn = nullptr;

}  // namespace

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

void CSearchEngine::PlayMove(const CMove& mvPlayed)
{
    CMove mv = mvPlayed;
    CMoveGenerator gen(position);
    if (gen.FindMove(mv) != 0)
        return;
    // The side that was to move is charged up to now, before the move
    // switches the running clock.
    clocks.Update();
    SetGear(Neutral);
    if (MakeRootMove(FromCMove(mv), 1) != 0) {
        // The line is full even after trimming: start it again from the
        // new position (the repetition history is lost, the game is not).
        position.Play(mv);
        LoadPosition(position);
    } else {
        position.Play(mv);
    }
    clocks.ResetAtControl();
    NotifyMoveMade(mv);
}

void CSearchEngine::ClearMemory()
{
    HashClear();
    playerAtClear = position.Player;
    NotifyGeneral("Hash table cleared\n");
}

void CSearchEngine::Stop()
{
    UnwindToRoot();
    fMustStop = 1;
}

void CSearchEngine::SetGear(int newGear)
{
    if (newGear == gear || newGear < 0 || newGear >= GearCount)
        return;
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
        // The thinking gears poll like Neutral until the search takes them
        // over; the normal event then comes at the search's rhythm.
        Poll();
    }
    fInLoop = 0;
}
