// The engine as the chess library sees it: a position, a gear saying what it
// is doing, a pair of clocks, and listeners informed of everything it does.
// The searching engine is the implementation; front ends, loggers and the
// engine cursor are listeners.
#pragma once

#include <list>
#include <vector>

#include "chesslib/clocks.h"
#include "chesslib/position.h"
#include "chesslib/treerec.h"

class CChrono;
class CGame;
class CEngine;

// Gears
enum { Stopped = 0, Neutral = 1, Infinite = 2, Active = 3, Ponder = 4, Multiple = 5 };
constexpr int GearCount = 6;
// Indexed by gear.
inline constexpr char kszGearLetters[] = "sniapm";
const char* GearName(int gear);
// Gear of a letter of kszGearLetters, or -1.
int GearFromLetter(char c);

// Bits of the multiple-mode flags
enum { MultipleNBest = 1, MultipleAll = 2, MultipleList = 4, MultipleThreshold = 8 };

class CEngineListener {
public:
    explicit CEngineListener(CEngine* pEngine);
    CEngineListener(const CEngineListener&) = delete;
    CEngineListener& operator=(const CEngineListener&) = delete;

    virtual void OnNormal() {}
    virtual void OnMoveMade(const CMove&) {}
    virtual void OnPositionSet() {}
    virtual void OnProposeMove(const CMove&) {}
    virtual void OnGearShift(int) {}
    virtual void OnBug(const char*) {}
    virtual void OnProposeDraw(int) {}       // non-zero: a claim, 0: an offer
    virtual void OnResign() {}
    virtual void InfoPV(const CGame&, int) {}  // moves from the root, eval in centipawns
    virtual void InfoDepth(int) {}
    virtual void InfoCurrMove(const CMove&, int, int) {}  // move, its number, root moves
    virtual void InfoGeneral(const char*) {}
    virtual void Attach();
    virtual void Detach();
    // Leaves the engine's list, so a listener may die while attached.
    virtual ~CEngineListener();

    CEngine* GetEngine() const { return pEngine; }

protected:
    friend class CEngine;
    CEngine* pEngine;   // not owned; cleared if the engine dies first
};

class CEngine : public CTreeRecorder {
public:
    explicit CEngine(CChrono* pChrono);
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;
    ~CEngine() override;

    virtual const char*      GetName() { return ""; }
    virtual const char*      GetAuthor() { return ""; }
    virtual void             SetPosition(const CPosition& pos) = 0;
    virtual const CPosition& GetPosition() = 0;
    virtual void             PlayMove(const CMove& mv) = 0;
    // Plays a move the engine keeps from its own search.
    virtual void             PlayOwnMove() {}
    // Hash table and the like.
    virtual void             ClearMemory() {}
    // Spare slots with no caller in this program, kept for engines that want them.
    virtual void             SpareSlot() {}
    virtual int              GetGear() = 0;
    virtual void             SetGear(int gear) = 0;
    // Stop thinking and propose the move now.
    virtual void             ForceMove() = 0;
    virtual void             SpareSlot2() {}
    virtual float            SpareValue(int) { return 0.0f; }
    // The main loop: returns when the gear becomes Stopped.
    virtual void             Loop() = 0;

    // Listeners, newest first; none is owned.
    void AddListener(CEngineListener* pListener);
    void RemoveListener(CEngineListener* pListener);
    int  IsListening(const CEngineListener* pListener) const;

    // Each brings the clocks up to date, then calls every listener.
    void NotifyMoveMade(const CMove& mv);
    void NotifyPositionSet();
    void NotifyProposeMove(const CMove& mv);
    void NotifyGearShift(int gear);
    void NotifyBug(const char* szText);
    void NotifyProposeDraw(int fClaim);
    void NotifyResign();
    void NotifyPV(const CGame& pv, int eval);
    void NotifyDepth(int depth);
    void NotifyCurrMove(const CMove& mv, int number, int count);
    void NotifyGeneral(const char* szText);

    // The periodic call: every time in Neutral, else once every interval + 1 calls.
    void Poll();
    // The countdown is shared by the whole process.
    static void ResetPollCountdown();

    // The clocks ask their owner for the side to move and the move number.
    class CEngineClocks : public CClocksPair {
    public:
        CEngineClocks(CEngine* pOwner, CChrono* pChronometer) : CClocksPair(pChronometer), pEngine(pOwner) {}
        int GetMoveNumber() override;
        int GetSideToMove() override;

    private:
        CEngine* pEngine;
    };

    CEngineClocks      clocks;
    std::vector<CMove> moveList;     // multiple mode: moves to consider
    int                nBest = 1;
    int                threshold = 0;   // centipawns
    int                mFlags = MultipleAll;
    int                interval = 500;
    // A larger interval would leave console input unread for seconds while
    // the engine thinks.
    static constexpr int MaxInterval = 100000;

private:
    // Calls fn on every listener, from the head; a listener that leaves
    // during the round (or is destroyed) is skipped from then on.
    template <class F> void ForEachListener(F fn);

    std::list<CEngineListener*> listeners;
};
