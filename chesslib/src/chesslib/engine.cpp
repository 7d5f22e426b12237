/*
 * Provides the shared engine machinery: gear names, listener registration, and the fan-out of
 * every event to the listeners. Each Notify call first brings the clocks up to date, so time is
 * charged to the side to move before any listener reacts. Listeners are kept in a list, newest
 * first; the engine and its listeners clear their pointers to each other when either is destroyed.
 * Poll drives the periodic OnNormal event through a countdown shared by every engine in the
 * process.
 */
#include "chesslib/engine.h"

#include <algorithm>

namespace {

// Indexed by gear value, in the order of the gear enum.
const char* const tszGearNames[GearCount] = {
    "Stopped", "Neutral", "Infinite", "Active", "Ponder", "Multiple"};

// One countdown for the whole process: the normal event keeps its rhythm
// whichever engine object polls.
int PollCountdown = 0;

}  // namespace

const char* GearName(int gear)
{
    // Values outside 0 to GearCount-1 give "?" rather than reading past the table.
    return gear >= 0 && gear < GearCount ? tszGearNames[gear] : "?";
}

int GearFromLetter(char c)
{
    // Only the GearCount letters are searched, so the string's terminating '\0' never matches and
    // returns -1.
    for (int g = 0; g < GearCount; g++)
        if (kszGearLetters[g] == c)
            return g;
    return -1;
}

CEngineListener::CEngineListener(CEngine* pEngineListened) : pEngine(pEngineListened) {}

CEngineListener::~CEngineListener()
{
    // pEngine is cleared by the engine's destructor if the engine dies first, so this call is
    // skipped then.
    if (pEngine)
        pEngine->RemoveListener(this);
}

void CEngineListener::Attach()
{
    if (pEngine)
        pEngine->AddListener(this);
}

void CEngineListener::Detach()
{
    if (pEngine)
        pEngine->RemoveListener(this);
}

int CEngine::CEngineClocks::GetMoveNumber()
{
    return pEngine->GetPosition().MoveNumber;
}

int CEngine::CEngineClocks::GetSideToMove()
{
    // Any non-zero Player counts as Black (1).
    return pEngine->GetPosition().Player ? 1 : 0;
}

CEngine::CEngine(CChrono* pChrono) : clocks(this, pChrono) {}

CEngine::~CEngine()
{
    // A listener that outlives the engine must not reach back into it.
    for (CEngineListener* p : listeners)
        p->pEngine = nullptr;
}

void CEngine::AddListener(CEngineListener* pListener)
{
    // Null and duplicate listeners are ignored, so a listener is in the list at most once and gets
    // each event once.
    if (!pListener || IsListening(pListener))
        return;
    // Added at the front, so the newest listener is called first.
    listeners.push_front(pListener);
}

void CEngine::RemoveListener(CEngineListener* pListener)
{
    listeners.remove(pListener);
}

int CEngine::IsListening(const CEngineListener* pListener) const
{
    return std::find(listeners.begin(), listeners.end(), pListener) != listeners.end() ? 1 : 0;
}

template <class F> void CEngine::ForEachListener(F fn)
{
    // A listener may attach, detach or destroy listeners from inside its
    // event (a front end hands the engine over to another one), so the round
    // runs over a snapshot and checks membership before each call.
    constexpr int Inline = 16;
    CEngineListener* tpInline[Inline];
    std::vector<CEngineListener*> heap;
    CEngineListener** tp = tpInline;
    int n = 0;
    // Up to 16 listeners are copied into a stack array; a longer list is copied into a vector
    // instead of using the heap on every event.
    if (listeners.size() > static_cast<size_t>(Inline)) {
        heap.assign(listeners.begin(), listeners.end());
        tp = heap.data();
        n = static_cast<int>(heap.size());
    } else {
        for (CEngineListener* p : listeners)
            tpInline[n++] = p;
    }
    for (int k = 0; k < n; k++)
        if (k == 0 || IsListening(tp[k]))
            fn(tp[k]);
}

void CEngine::NotifyMoveMade(const CMove& mv)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnMoveMade(mv); });
}

void CEngine::NotifyPositionSet()
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnPositionSet(); });
}

void CEngine::NotifyProposeMove(const CMove& mv)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnProposeMove(mv); });
}

void CEngine::NotifyGearShift(int gear)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnGearShift(gear); });
}

void CEngine::NotifyBug(const char* szText)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnBug(szText); });
}

void CEngine::NotifyProposeDraw(int fClaim)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnProposeDraw(fClaim); });
}

void CEngine::NotifyResign()
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->OnResign(); });
}

void CEngine::NotifyPV(const CGame& pv, int eval)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->InfoPV(pv, eval); });
}

void CEngine::NotifyDepth(int depth)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->InfoDepth(depth); });
}

void CEngine::NotifyCurrMove(const CMove& mv, int number, int count)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->InfoCurrMove(mv, number, count); });
}

void CEngine::NotifyGeneral(const char* szText)
{
    clocks.Update();
    ForEachListener([&](CEngineListener* p) { p->InfoGeneral(szText); });
}

void CEngine::Poll()
{
    if (GetGear() != Neutral) {
        // With interval 500: a countdown of 0 drops to -1, the event fires and the countdown
        // becomes 500; the next 500 calls only count down to 0, and the 501st call fires again.
        if (--PollCountdown >= 0)
            return;
        PollCountdown = interval;
    }
    clocks.Update();
    ForEachListener([](CEngineListener* p) { p->OnNormal(); });
}

void CEngine::ResetPollCountdown()
{
    // With 0, the next Poll outside Neutral goes to -1 and fires at once.
    PollCountdown = 0;
}
