// The engine window (gear box, Move now, the search fields, the log) and the
// warning lamp.
#include <fcntl.h>
#include <unistd.h>

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>
#include <gtest/gtest.h>

#include <iostream>

#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/test_engine_fake.h"
#include "cui/consoleui.h"
#include "inject.h"
#include "shots.h"
#include "util/clock.h"
#include "wingui/enginewin.h"
#include "wingui/warnwin.h"
#include "xserver.h"

namespace {

// Counts ForceMove calls instead of passing them to CTestEngine, so a click on Move now can be
// checked.
class CCountingEngine : public CTestEngine {
public:
    using CTestEngine::CTestEngine;
    void ForceMove() override { nForced++; }
    int nForced = 0;
};

// Clicks a widget in the middle, through the toolkit's dispatch.
void Click(Fl_Widget* pWidget)
{
    Fl_Window* pWin = pWidget->window();
    // The widget's position is relative to its window, so the middle point computed here is
    // already in the window coordinates that Mouse takes.
    int x = pWidget->x() + pWidget->w() / 2, y = pWidget->y() + pWidget->h() / 2;
    Mouse(pWin, FL_PUSH, x, y);
    Mouse(pWin, FL_RELEASE, x, y);
}

// Timeout callback: p is the CEngineWin that the test registered, and the click lands on the
// Infinite gear button.
void ClickInfinite(void* p)
{
    Click(static_cast<CEngineWin*>(p)->GearButton(Infinite));
}

// Fallback timeout: writes a line into the pipe so the blocked ReadLine returns even if the click
// has no effect; that line would give a length of 4, not 0.
void TypeLate(void* p)
{
    (void)!write(*static_cast<int*>(p), "late\n", 5);
}

class EngineWindow : public ::testing::Test {
protected:
    // REQUIRE_DISPLAY skips before any window is touched; Create, Attach and Show then run in that
    // order, and the wait makes sure the window is mapped before a test clicks on it.
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        win.Create();
        win.Attach();
        win.Show();
        ASSERT_TRUE(ServeUntil([&] { return win.IsVisible() != 0; }));
    }

    // Members are built in declaration order, and each one takes a pointer to the one above it, so
    // this order must be kept.
    CChrono chrono;
    CCountingEngine engine{&chrono};
    CEngineWin win{&engine};
};

}  // namespace

TEST_F(EngineWindow, GearButtonsSetTheGearAndFollowIt)
{
    EXPECT_EQ(win.CheckedGear(), Neutral);
    // Neutral comes last and is the only gear expected to leave fRunning at 1.
    const int tGears[] = {Infinite, Active, Ponder, Multiple, Neutral};
    for (int gear : tGears) {
        // fRunning is set again before each click, so whether that click clears it can be seen.
        win.fRunning = 1;
        Click(win.GearButton(gear));
        EXPECT_EQ(engine.GetGear(), gear);
        EXPECT_EQ(win.CheckedGear(), gear);
        // A thinking gear ends the console command that shows the window,
        // so that the engine's loop can start.
        EXPECT_EQ(win.fRunning, gear == Neutral ? 1 : 0) << GearName(gear);
    }
    // The engine's own shifts move the buttons too.
    engine.SetGear(Ponder);
    // A gear set through the engine, not by a click, must still move the checked button and be
    // written to the log.
    EXPECT_EQ(win.CheckedGear(), Ponder);
    EXPECT_NE(win.Log().find("Gear: " + std::string(GearName(Ponder))), std::string::npos);
}

TEST_F(EngineWindow, SearchFieldsFollowInfoDepthAndInfoPV)
{
    engine.NotifyDepth(7);
    EXPECT_EQ(win.Depth(), "7");
    CGame pv;
    CGameCursor cursor(&pv);
    CMove mv{};
    // Each move is added at the cursor and the cursor then steps onto it, so the three moves form
    // one line rather than three alternatives.
    for (const char* sz : {"e2e4", "e7e5", "g1f3"}) {
        ASSERT_EQ(ParseBasic(sz, mv), 0);
        cursor.AddMove(mv);
        cursor.Forward();
    }
    engine.NotifyPV(pv, 35);
    // 35 shows as "+0.35" and -120 as "-1.20": two decimals with the sign always shown.
    EXPECT_EQ(win.Evaluation(), "+0.35");
    EXPECT_EQ(win.MainLine(), "1. e4 e5 2. Nf3");
    engine.NotifyPV(pv, -120);
    EXPECT_EQ(win.Evaluation(), "-1.20");
    // Scores close to 32759 are shown as mates: 32759 - 3 gives "mate in 2" and its negative
    // counterpart at - (32759 - 4) gives "mated in 2".
    EXPECT_EQ(CEngineWin::FormatEval(32759 - 3), "mate in 2");
    EXPECT_EQ(CEngineWin::FormatEval(-(32759 - 4)), "mated in 2");
}

TEST_F(EngineWindow, MoveNowCancelAndTheLog)
{
    Click(win.MoveNowButton());
    EXPECT_EQ(engine.nForced, 1);
    CMove mv{};
    ASSERT_EQ(ParseBasic("d2d4", mv), 0);
    engine.PlayMove(mv);
    engine.NotifyGeneral("Time limits = 1\n");
    engine.NotifyResign();
    // The log keeps the played move, the engine's general text and the resignation, in that order.
    EXPECT_EQ(win.Log(), "Move made: d2d4\nTime limits = 1\nResigns\n");
    win.fRunning = 1;
    // Cancel both hides the window and clears fRunning, which ends the console command waiting on
    // it.
    Click(win.CancelButton());
    EXPECT_FALSE(win.IsVisible());
    EXPECT_EQ(win.fRunning, 0);
}

// A gear chosen while the console waits for its line ends the wait with an
// empty line, so that the engine's loop sees the gear at once.
TEST_F(EngineWindow, GearChosenWhileTheConsoleWaitsEndsTheWait)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Standard input is replaced by the pipe's read end so ReadLine really blocks, and cin.clear
    // resets any earlier end-of-file state.
    int savedStdin = dup(0);
    dup2(fds[0], 0);
    std::cin.clear();
    Fl::add_timeout(0.1, ClickInfinite, &win);
    Fl::add_timeout(5.0, TypeLate, &fds[1]);
    char szLine[CConsoleUI::LineSize + 1];
    int n = CConsoleUI::ReadLine(std::cin, szLine, CConsoleUI::LineSize);
    // Both timeouts are removed before the stack objects they point to go away, so neither can
    // fire during a later test.
    Fl::remove_timeout(ClickInfinite, &win);
    Fl::remove_timeout(TypeLate, &fds[1]);
    // Standard input is restored and both pipe ends closed, so later tests read the real input
    // again.
    dup2(savedStdin, 0);
    close(savedStdin);
    close(fds[0]);
    close(fds[1]);
    std::cin.clear();
    // A length of 0 with an empty line means the click ended the wait; the late line would have
    // given "late".
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(szLine, "");
    EXPECT_EQ(engine.GetGear(), Infinite);
}

TEST(WarningWindow, SpaceSwitchesTheColourAndEngineTroubleTriggersIt)
{
    REQUIRE_DISPLAY();
    CChrono chrono;
    CTestEngine engine(&chrono);
    CWarningWin lamp(&engine);
    lamp.Create();
    lamp.Attach();
    lamp.Show();
    ASSERT_TRUE(ServeUntil([&] { return lamp.IsVisible() != 0; }));
    // The first colour is the idle colour and the second the triggered one.
    lamp.SetColors(0x00FF00, 0xFF0000);
    // The window height minus the client height is the strip above the client area, so y lies 10
    // pixels into the client area in window coordinates.
    const int y = lamp.Window()->h() - lamp.ClientHeight() + 10;

    // A distance of up to 6 allows for small colour rounding on the display.
    EXPECT_LE(ColorDistance(TakeShot(lamp).At(10, y), 0x00FF00), 6);
    // Key returns 1 when the window handled the key; each space toggles the triggered state.
    EXPECT_EQ(Key(lamp.Window(), ' '), 1);
    EXPECT_TRUE(lamp.IsTriggered());
    EXPECT_LE(ColorDistance(TakeShot(lamp).At(10, y), 0xFF0000), 6);
    EXPECT_EQ(Key(lamp.Window(), ' '), 1);
    EXPECT_FALSE(lamp.IsTriggered());

    engine.NotifyProposeDraw(0);
    EXPECT_TRUE(lamp.IsTriggered());
    // The lamp is reset after the draw offer, so the bug report must trigger it again.
    lamp.ChangeState();
    engine.NotifyBug("x");
    EXPECT_TRUE(lamp.IsTriggered());
    // The sample is taken near the bottom-right corner, so the whole client area, not only its
    // top, has turned red.
    EXPECT_LE(ColorDistance(TakeShot(lamp).At(lamp.ClientWidth() - 5, lamp.Window()->h() - 5), 0xFF0000), 6);
}
