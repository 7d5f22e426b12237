/*
 * Tests the engine's listener list and how it dispatches events, using the small test engine.
 * Listeners are kept newest first and called once each per notification. They may attach, detach
 * or be destroyed in the middle of a round. Poll sends OnNormal on a countdown set from the
 * interval, except in Neutral, where every poll fires. Notifications also bring the clocks up to
 * date before listeners run, and a listener whose engine dies is left with a null engine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chesslib/engine.h"
#include "test_engine_fake.h"
#include "util/clock.h"

namespace {

// Writes every event it gets into a shared journal, tagged with its name.
class CJournal : public CEngineListener {
public:
    CJournal(CEngine* pEng, std::string tag, std::vector<std::string>* pLog)
        : CEngineListener(pEng), szTag(std::move(tag)), pJournal(pLog) {}
    void OnNormal() override { Note("normal"); }
    void OnGearShift(int g) override { Note(std::string("gear ") + GearName(g)); }
    void OnMoveMade(const CMove&) override { Note("move"); }
    void InfoGeneral(const char* sz) override { Note(sz); }
    // Every event lands in one shared vector, so the order of calls across listeners can be
    // compared.
    void Note(const std::string& s) { pJournal->push_back(szTag + ":" + s); }

    std::string szTag;
    std::vector<std::string>* pJournal;
};

class EngineTest : public testing::Test {
protected:
    // The countdown is reset through a static call, so it is shared state; without this, polls
    // left over from another test would shift when the first OnNormal fires.
    void SetUp() override { CEngine::ResetPollCountdown(); }
    CChrono chrono;
    CTestEngine engine{&chrono};
    std::vector<std::string> journal;
};

TEST_F(EngineTest, ListenersAreCalledNewestFirstAndOnlyOnce)
{
    CJournal a(&engine, "a", &journal), b(&engine, "b", &journal), c(&engine, "c", &journal);
    a.Attach();
    b.Attach();
    c.Attach();
    a.Attach();   // already there: stays last
    engine.NotifyGeneral("hi");
    EXPECT_EQ(journal, (std::vector<std::string>{"c:hi", "b:hi", "a:hi"}));

    journal.clear();
    b.Detach();
    b.Detach();   // not attached: nothing happens
    EXPECT_FALSE(engine.IsListening(&b));
    EXPECT_TRUE(engine.IsListening(&a));
    // b has left, so the gear change reaches only c and a, still newest first.
    engine.SetGear(Active);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:gear Active", "a:gear Active"}));
}

TEST_F(EngineTest, SettingTheCurrentGearSendsNothing)
{
    CJournal a(&engine, "a", &journal);
    a.Attach();
    // The engine starts in Neutral, and the test engine's SetGear returns without notifying when
    // the gear is unchanged.
    engine.SetGear(Neutral);
    EXPECT_TRUE(journal.empty());
}

TEST_F(EngineTest, ListenerDestroyedWhileAttachedLeavesTheList)
{
    CJournal a(&engine, "a", &journal);
    a.Attach();
    {
        CJournal b(&engine, "b", &journal);
        b.Attach();
        EXPECT_TRUE(engine.IsListening(&b));
    }
    // b's destructor took it off the list, so the notification reaches only a.
    engine.NotifyGeneral("x");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:x"}));
}

TEST_F(EngineTest, PollFiresEveryIntervalPlusOneOutsideNeutral)
{
    CJournal a(&engine, "a", &journal);
    a.Attach();
    struct Case { int gear, interval, polls, expected; };
    const Case tCases[] = {
        {Active, 500, 1003, 3},     // polls 1, 502 and 1003
        {Active, 500, 1002, 2},
        {Infinite, 0, 10, 10},      // interval 0: every poll
        {Ponder, 4, 10, 2},         // polls 1 and 6
        {Neutral, 500, 7, 7},       // Neutral: every poll whatever the interval
    };
    for (const Case& c : tCases) {
        // Setting the fields directly bypasses SetGear, so no gear event lands in the journal.
        engine.gear = c.gear;
        engine.interval = c.interval;
        // A fresh countdown makes the first poll fire in every case.
        CEngine::ResetPollCountdown();
        journal.clear();
        for (int k = 0; k < c.polls; k++)
            engine.Poll();
        EXPECT_EQ(static_cast<int>(journal.size()), c.expected)
            << "gear " << c.gear << " interval " << c.interval << " polls " << c.polls;
    }
}

TEST_F(EngineTest, NewIntervalTakesEffectWhenTheCountdownRunsOut)
{
    CJournal a(&engine, "a", &journal);
    a.Attach();
    engine.gear = Active;
    engine.interval = 3;
    engine.Poll();             // fires, countdown 3
    engine.interval = 0;
    for (int k = 0; k < 3; k++)
        engine.Poll();         // still counting down from 3
    EXPECT_EQ(journal.size(), 1u);
    engine.Poll();             // runs out, now every poll
    engine.Poll();
    EXPECT_EQ(journal.size(), 3u);
}

// A front end hands the engine over from inside its event: the listener it
// removes must not be called afterwards, nor the departed one crash the round.
class CHandOver : public CEngineListener {
public:
    CHandOver(CEngine* pEng, CEngineListener* pOther, std::vector<std::string>* pLog)
        : CEngineListener(pEng), pNext(pOther), pJournal(pLog) {}
    // Runs in the middle of a notification round. It drops itself, moves the other listener to the
    // head by detaching and reattaching it, and destroys the victim, which sits between them in
    // the list.
    void OnNormal() override
    {
        pJournal->push_back("handover");
        Detach();
        pNext->Detach();
        pNext->Attach();
        pVictim.reset();
    }
    CEngineListener* pNext;
    std::unique_ptr<CJournal> pVictim;
    std::vector<std::string>* pJournal;
};

TEST_F(EngineTest, ListenersMayChangeTheListDuringAnEvent)
{
    CJournal other(&engine, "other", &journal);
    other.Attach();
    CHandOver h(&engine, &other, &journal);
    h.pVictim = std::make_unique<CJournal>(&engine, "victim", &journal);
    h.pVictim->Attach();
    h.Attach();
    // Before the poll the list order is h, victim, other, and Neutral makes this poll fire.
    engine.Poll();
    // "other" was moved to the head during the round and still gets its event.
    EXPECT_EQ(journal, (std::vector<std::string>{"handover", "other:normal"}));
    EXPECT_FALSE(engine.IsListening(&h));
    journal.clear();
    engine.Poll();
    // h has left the list, so only other is called on the next round.
    EXPECT_EQ(journal, (std::vector<std::string>{"other:normal"}));
}

// Each notification charges the side to move before the listeners look.
class CClockReader : public CEngineListener {
public:
    using CEngineListener::CEngineListener;
    void OnGearShift(int) override { seen = pEngine->clocks.clock[0]; }
    uint32_t seen = 0;
};

TEST_F(EngineTest, NotificationsBringTheClocksUpToDate)
{
    CClockReader r(&engine);
    r.Attach();
    engine.clocks.SetStopped(0);
    uint32_t t0 = Now();
    // Busy-waits 30 ms with the clocks running, so the gear change has time to charge.
    while (Now() - t0 < 30) {
    }
    engine.SetGear(Active);
    // Thirty ms is three units; the bound of two leaves slack for timing.
    EXPECT_GE(r.seen, 2u);
    EXPECT_EQ(engine.clocks.clock[1], 0u);
}

TEST(EngineLifetime, ListenerOutlivingItsEngineLetsGo)
{
    CChrono chrono;
    std::vector<std::string> journal;
    auto pEngine = std::make_unique<CTestEngine>(&chrono);
    CJournal a(pEngine.get(), "a", &journal);
    a.Attach();
    pEngine.reset();
    // Destroying the engine cleared the listener's engine pointer, and the later Attach and Detach
    // must still return.
    EXPECT_EQ(a.GetEngine(), nullptr);
    a.Attach();
    a.Detach();
}

TEST(GearNames, LettersAndNames)
{
    EXPECT_STREQ(GearName(Stopped), "Stopped");
    EXPECT_STREQ(GearName(Multiple), "Multiple");
    for (int g = 0; g < GearCount; g++)
        EXPECT_EQ(GearFromLetter(kszGearLetters[g]), g);
    EXPECT_EQ(GearFromLetter('x'), -1);
    EXPECT_EQ(GearFromLetter(0), -1);
}

}  // namespace
