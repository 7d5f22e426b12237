/*
 * Keeps one working game with a cursor into it. StartSearch clears the game and sets its start
 * position; each entered move is added at the cursor and stepped into, and each leave steps back.
 * EndIteration stores a copy of the finished game in plies and starts afresh. fRecord is the
 * user's switch and fRecording is copied from it in StartSearch, so switching on takes effect at
 * the next search.
 */
#include "chesslib/treerec.h"

#include "chesslib/game.h"

CTreeRecorder::CTreeRecorder()
    : pGame(std::make_unique<CGame>()), pCursor(std::make_unique<CGameCursor>(pGame.get()))
{
}

CTreeRecorder::~CTreeRecorder() = default;

void CTreeRecorder::SetRecording(int flag)
{
    fRecord = flag ? 1 : 0;
    if (!fRecord) {
        pGame->Clear();
        pCursor->ToRoot();
        fRecording = 0;
    }
}

void CTreeRecorder::StartSearch(const CPosition& pos)
{
    pGame->Clear();
    nodes = 0;
    plies.clear();
    fRecording = fRecord;
    if (fRecording)
        pGame->SetStart(pos);
    pCursor->ToRoot();
}

void CTreeRecorder::RecordEnter(const CMove& mv)
{
    // Past nodeLimit the tree stops growing, though nodes keeps counting.
    if (!UnderLimit())
        return;
    // The cursor stays on the node just left, so a further move at the same
    // level joins it as the next variation.
    pCursor->AddMove(mv);
    pCursor->Forward();
}

void CTreeRecorder::RecordLeave()
{
    if (UnderLimit())
        pCursor->Back();
}

void CTreeRecorder::EndIteration()
{
    if (!fRecording)
        return;
    plies.push_back(std::make_unique<CGame>(*pGame));
    pGame->Clear();
    pCursor->ToRoot();
}

const CGame* CTreeRecorder::GetPly(int p) const
{
    if (p < 0 || p >= GetPlies())
        return nullptr;
    return plies[static_cast<size_t>(p)].get();
}
