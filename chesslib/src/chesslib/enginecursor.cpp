/*
 * Keeps a game tree in step with an engine, acting as one of its listeners. Moves the engine
 * reports are added to the game, or followed if already there, and a new position restarts the
 * game. Going the other way, Synchronise replays the game from its start position along the
 * cursor's path into the engine, with fSync at 0 so the engine's own notifications are not echoed
 * back into the game. Observers are told of each added move and of every other cursor change.
 */
#include "chesslib/enginecursor.h"

#include <algorithm>

CEngineCursor::CEngineCursor(CEngine* pEngineFollowed) : CEngineListener(pEngineFollowed)
{
    game.SetStart(pEngine->GetPosition());
    cursor.ToRoot();
    Synchronise();
}

void CEngineCursor::AddObserver(CCursorObserver* pObserver)
{
    if (pObserver && std::find(observers.begin(), observers.end(), pObserver) == observers.end())
        observers.push_back(pObserver);
}

void CEngineCursor::RemoveObserver(CCursorObserver* pObserver)
{
    // Removes every copy of the observer; AddObserver keeps at most one.
    observers.erase(std::remove(observers.begin(), observers.end(), pObserver), observers.end());
}

void CEngineCursor::CursorChanged()
{
    // Iterates over a copy, so an observer may add or remove observers during the call.
    for (CCursorObserver* p : std::vector<CCursorObserver*>(observers))
        p->CursorChanged();
}

void CEngineCursor::OnMoveMade(const CMove& mv)
{
    // fSync is 0 only while this cursor is itself feeding moves to the engine; those moves are
    // already in the game.
    if (!fSync)
        return;
    // A move already in the game at this point is followed, not added twice.
    CGameNode* pFound = nullptr;
    // Only the siblings at the cursor's current level are searched, so an identical move elsewhere
    // in the tree does not count.
    for (CGameNode* p = cursor.FirstOfLevel(); p && !pFound; p = p->Next)
        if (p->Move.SameMove(mv))
            pFound = p;
    if (pFound)
        cursor.pSelected = pFound;
    else
        cursor.AddMove(mv);
    cursor.Forward();
    for (CCursorObserver* p : std::vector<CCursorObserver*>(observers))
        p->MoveAdded(mv);
}

void CEngineCursor::OnPositionSet()
{
    if (!fSync)
        return;
    game.Reset();
    game.SetStart(pEngine->GetPosition());
    cursor.ToRoot();
    CursorChanged();
}

void CEngineCursor::Synchronise()
{
    fSync = 0;
    std::vector<CMove> path;
    // Walks from the current node up to the root, so path holds the moves last first; they are
    // replayed in reverse below.
    for (CGameNode* p = cursor.pLast; p; p = p->Parent)
        path.push_back(p->Move);
    // Resetting to the start and replaying the whole path is the only way back, since CEngine
    // offers no way to take a move back.
    pEngine->SetPosition(game.Start);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        pEngine->PlayMove(*it);
    fSync = 1;
    CursorChanged();
}

void CEngineCursor::Forward()
{
    if (!cursor.pSelected)
        return;
    fSync = 0;
    // fSync is lowered so the engine's OnMoveMade does not advance the cursor too; the cursor is
    // moved once, just after.
    pEngine->PlayMove(cursor.pSelected->Move);
    fSync = 1;
    cursor.Forward();
    CursorChanged();
}

void CEngineCursor::Back()
{
    cursor.Back();
    // The cursor steps back first, then the engine is rebuilt on the shorter path.
    Synchronise();
}

void CEngineCursor::NewGame()
{
    game.Reset();
    cursor.ToRoot();
    Synchronise();
}
