// The multiple-move mode: several root moves scored by iterative deepening,
// each with a window just wide enough for what the flags ask of it.
#include <algorithm>
#include <cstdint>

#include "lowlevel/board.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "search/quarneng.h"
#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "search/quarnmult";
// Score bound for this mode; every window below is clamped to the range from -Infinity to Infinity
// - 1.
constexpr int Infinity = 32760;

}  // namespace

// fSearching is set only while the iterations run. The gear drops to Neutral when the iterations
// end by themselves or when fLimitReached is set; any other stop leaves the gear as it was.
void CSearchEngine::RunMultiple()
{
    fSearching = 1;
    fLimitReached = 0;
    const int fStopped = MultipleIterations();
    fSearching = 0;
    // The tree's preparations leave the tables of some deep node behind.
    PrepareRoot();
    if (!fStopped || fLimitReached)
        SetGear(Neutral);
}

int CSearchEngine::MultipleIterations()
{
    // The iterations make and unmake root moves from hmRoot, so the line must already be back at
    // the root.
    if (iCurrent != hmRoot)
        FatalError("hmCurrent != hmRoot", kszSourceName, __LINE__);
    StartSearch(GetPosition());
    fRecordOn = GetRecording();
    fPondering = 0;
    uint32_t list[MaxMoves];
    int scores[MaxMoves];
    const int n = LegalRootMoves(list);
    cRootMoves = n;
    // Unscored entries stay at -Infinity, so in the first iteration the n-best bound below is
    // -Infinity - 1, clamped back to -Infinity, and every move gets a full window.
    for (int i = 0; i < n; i++)
        scores[i] = -Infinity;
    for (int i = hmRoot; i < LineLength; i++)
        thmLine[i].mvKiller[0] = thmLine[i].mvKiller[1] = 0;
    HashNewSearch();
    const int fAll = mFlags & MultipleAll, fList = mFlags & MultipleList;
    const int fNBest = mFlags & MultipleNBest, fThreshold = mFlags & MultipleThreshold;
    const int cBest = std::max(1, nBest);

    for (int depth = 1;; depth++) {
        NotifyDepth(depth);
        if (fMustStop)
            return 1;
        int best = -Infinity;
        int searched = 0;
        if (n == 0)
            break;
        for (int i = 0; i < n; i++) {
            const uint32_t m = list[i];
            NotifyCurrMove(LibraryMove(m), i + 1, n);
            if (fMustStop)
                return 1;
            int l;
            const int fInList = fList && std::any_of(moveList.begin(), moveList.end(), [&](const CMove& mv) {
                                    return mv.SameMove(LibraryMove(m));
                                });
            // These moves need an exact score and get the full window. The list is kept in score
            // order, so i < cBest are the cBest best moves so far and i == 0 is the best.
            if (fAll || fInList || (fNBest && i < cBest) || (fThreshold && i == 0)) {
                l = -Infinity;
            } else {
                if (fNBest) {
                    // Just below the cBest-th score: with cBest 3 and scores 50, 20, 10, l is 9,
                    // so any move scoring 10 or more gets its true score.
                    l = scores[std::min(cBest, n) - 1] - 1;
                } else {
                    l = Infinity;
                    if (!fThreshold)
                        continue;
                }
                // With a threshold, any move within threshold of this iteration's best so far gets
                // a real score: best 40 and threshold 25 cap l at 15.
                if (fThreshold)
                    l = int(std::min<long long>(l, (long long)best - threshold));
            }
            // A window must stay inside the score range whatever the threshold.
            l = std::clamp(l, -Infinity, Infinity - 1);
            MakeMove(m);
            thmLine[hmRoot].mvBest = m;
            iPVEnd = hmRoot + 1;
            CountNode(m);
            // Only scores above l are exact; a move at or below l returns a bound and is neither
            // reported nor moved up.
            const int score = -Search(1, 1, depth - 1, -Infinity, -l);
            scores[i] = score;
            if (fMustStop)
                return 1;
            LeaveRecordedNode();
            UnmakeMove();
            searched++;
            if (score > l) {
                ReportPV(score);
                best = std::max(best, score);
                // Insertion step that keeps list and scores sorted best first, so the next
                // iteration searches the strongest moves first.
                for (int j = i; j > 0 && scores[j] > scores[j - 1]; j--) {
                    std::swap(scores[j], scores[j - 1]);
                    std::swap(list[j], list[j - 1]);
                }
            }
        }
        EndIteration();
        if (searched == 0 || depth >= 101 || (maxDepth > 0 && depth >= maxDepth))
            break;
    }
    return 0;
}
