// The sub-window conventions and the "Window" console interface.
#include <fcntl.h>
#include <unistd.h>

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "inject.h"
#include "wingui/subwin.h"
#include "wingui/winui.h"
#include "xserver.h"

namespace {

const Fl_Menu_Item tTestMenu[] = {{"&Options", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
                                  {"&Nothing", 0, nullptr, nullptr, 0, 0, 0, 0, 0},
                                  {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
                                  {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}};

class CTestWin : public CSubWindow {
public:
    CTestWin()
    {
        SetMenu(tTestMenu);
        Create("Test", 200, 100);
    }
};

void ShowAndWait(CSubWindow& win)
{
    win.Show();
    ASSERT_TRUE(ServeUntil([&] { return win.IsVisible() != 0; }));
}

// A mouse event at a point of the screen.
void MouseRoot(Fl_Window* pWin, int event, int xRoot, int yRoot)
{
    Mouse(pWin, event, xRoot - pWin->x(), yRoot - pWin->y());
}

void CloseByTheBox(void* p)
{
    static_cast<CSubWindow*>(p)->Window()->do_callback();
}

void StopPump(void* p)
{
    static_cast<CSubWindow*>(p)->fRunning = 0;
}

void TypeX(void* p)
{
    (void)!write(*static_cast<int*>(p), "x\n", 2);
}

}  // namespace

TEST(SubWindow, TitleBarTogglesWithTAndDoubleClickKeepingTheClientArea)
{
    REQUIRE_DISPLAY();
    CTestWin win;
    ShowAndWait(win);
    EXPECT_TRUE(win.IsTitleShown());
    EXPECT_TRUE(win.MenuBar()->visible());
    EXPECT_EQ(win.Window()->h(), 100 + CSubWindow::MenuHeight);

    EXPECT_EQ(Key(win.Window(), 't'), 1);
    ASSERT_TRUE(ServeUntil([&] { return win.IsVisible() != 0; }));
    EXPECT_FALSE(win.IsTitleShown());
    EXPECT_FALSE(win.Window()->border());
    EXPECT_FALSE(win.MenuBar()->visible());
    EXPECT_EQ(win.ClientWidth(), 200);
    EXPECT_EQ(win.ClientHeight(), 100);
    EXPECT_EQ(win.Window()->h(), 100);

    // A double click (the second click of a pair) toggles it back.
    Mouse(win.Window(), FL_PUSH, 50, 50, 1, 1);
    Mouse(win.Window(), FL_RELEASE, 50, 50);
    ASSERT_TRUE(ServeUntil([&] { return win.IsVisible() != 0; }));
    EXPECT_TRUE(win.IsTitleShown());
    EXPECT_TRUE(win.MenuBar()->visible());
    EXPECT_EQ(win.ClientHeight(), 100);

    // Esc gives the focus away and leaves the window as it is.
    EXPECT_EQ(Key(win.Window(), FL_Escape), 1);
    Fl::check();
    EXPECT_TRUE(win.IsVisible());
    EXPECT_TRUE(win.IsTitleShown());
    EXPECT_TRUE(Fl::focus() == nullptr || Fl::focus()->window() != win.Window());
}

TEST(SubWindow, BareWindowIsDraggedByItsClientAreaTitledOneIsNot)
{
    REQUIRE_DISPLAY();
    CTestWin win;
    win.SetPosition(100, 100);
    ShowAndWait(win);
    // With its title the client area does not move the window.
    MouseRoot(win.Window(), FL_PUSH, 150, 160);
    MouseRoot(win.Window(), FL_DRAG, 200, 190);
    MouseRoot(win.Window(), FL_RELEASE, 200, 190);
    EXPECT_EQ(win.GetX(), 100);
    EXPECT_EQ(win.GetY(), 100);

    win.ToggleTitle();
    ASSERT_TRUE(ServeUntil([&] { return win.IsVisible() != 0; }));
    MouseRoot(win.Window(), FL_PUSH, 110, 110);
    MouseRoot(win.Window(), FL_DRAG, 140, 125);
    MouseRoot(win.Window(), FL_DRAG, 160, 140);
    MouseRoot(win.Window(), FL_RELEASE, 160, 140);
    EXPECT_EQ(win.GetX(), 150);
    EXPECT_EQ(win.GetY(), 130);
}

TEST(SubWindow, CloseHidesEndsThePumpAndTheOwnerItemFollows)
{
    REQUIRE_DISPLAY();
    CTestWin win;
    Fl_Menu_Item item{"Test window", 0, nullptr, nullptr, FL_MENU_TOGGLE, 0, 0, 0, 0};
    win.SetOwnerMenuItem(&item);
    EXPECT_FALSE(item.value());
    ShowAndWait(win);
    EXPECT_TRUE(item.value());
    win.Hide();
    EXPECT_FALSE(item.value());
    ShowAndWait(win);
    EXPECT_TRUE(item.value());

    // The close box, as the window manager would press it, while the pump runs.
    Fl::add_timeout(0.1, CloseByTheBox, &win);
    // However the test goes, the pump ends.
    Fl::add_timeout(5.0, StopPump, &win);
    win.fRunning = 1;
    win.Pump();
    Fl::remove_timeout(CloseByTheBox, &win);
    Fl::remove_timeout(StopPump, &win);
    EXPECT_EQ(win.fRunning, 0);
    EXPECT_FALSE(win.IsVisible());
    EXPECT_TRUE(win.IsCreated());   // hidden, not destroyed
    EXPECT_FALSE(item.value());
}

TEST(WindowConsole, VisibilityAndPositionCommands)
{
    REQUIRE_DISPLAY();
    CTestWin win;
    win.SetPosition(10, 10);
    CWindowUI ui(nullptr, CConsoleUI::Modal, &win);
    ui.fPrompt = 0;
    std::istringstream in("win\nwin off\nwin\nwin maybe\nwin on\nxpos 30\nypos 40\nxpos\n"
                          "xpos abc\nxpos -99999\nypos 99999\np\nx\n");
    std::ostringstream out;
    EXPECT_EQ(ui.RunModal(in, out), CConsoleUI::Close);
    // Far positions are pulled back so that a corner stays on the screen.
    std::ostringstream expected;
    expected << "on\noff\noff\noff\non\n30\n40\n30\n"
                "Error: the position is a number of pixels\n"
             << -200 + 40 << "\n" << Fl::h() - 40 << "\n"
             << "Error: parent not accessible to modal interfaces\n";
    EXPECT_EQ(out.str(), expected.str());
    EXPECT_EQ(win.fRunning, 0);
}

TEST(WindowConsole, HelpText)
{
    REQUIRE_DISPLAY();
    CTestWin win;
    CWindowUI ui(nullptr, CConsoleUI::Modal, &win);
    std::ostringstream out;
    std::istringstream in;
    ui.Command("?", "", in, out);
    const std::string help = out.str();
    const std::string own = "Window commands\n"
                            "~~~~~~~~~~~~~~~\n"
                            "win [on|off] ...... get[set] visibility\n"
                            "xpos [n] .......... get[set] x position\n"
                            "ypos [n] .......... get[set] y position\n"
                            "\n";
    ASSERT_GT(help.size(), own.size());
    EXPECT_EQ(help.substr(help.size() - own.size()), own);
    EXPECT_EQ(help.substr(0, 26), "\nSyntax for command lines\n");
}

// The console waits on standard input; closing the window ends the command.
TEST(WindowConsole, ClosingTheWindowEndsTheCommandWaitingForALine)
{
    REQUIRE_DISPLAY();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int savedStdin = dup(0);
    dup2(fds[0], 0);
    std::cin.clear();

    CTestWin win;
    CWindowUI ui(nullptr, CConsoleUI::Modal, &win);
    Fl::add_timeout(0.2, CloseByTheBox, &win);
    // Should the close not end it, a line does.
    Fl::add_timeout(5.0, TypeX, &fds[1]);
    std::ostringstream out;
    int action = ui.RunModal(std::cin, out);
    Fl::remove_timeout(CloseByTheBox, &win);
    Fl::remove_timeout(TypeX, &fds[1]);

    dup2(savedStdin, 0);
    close(savedStdin);
    close(fds[0]);
    close(fds[1]);
    std::cin.clear();

    EXPECT_EQ(action, CConsoleUI::Continue);
    EXPECT_EQ(out.str(), "Window>\n");
    EXPECT_FALSE(win.IsVisible());
}

// Lines typed at the console while the window is up: the prompt comes
// before the wait, and "prompt" still sees and changes the real state.
TEST(WindowConsole, ConsoleLinesWhileTheWindowIsUp)
{
    REQUIRE_DISPLAY();
    // The program's own buffer on standard input, as its main sets it up, so
    // that lines already read ahead count as waiting.
    std::ios::sync_with_stdio(false);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int savedStdin = dup(0);
    dup2(fds[0], 0);
    std::cin.clear();
    const char szLines[] = "prompt\nprompt off\necho a\nprompt on\nx\n";
    ASSERT_EQ(write(fds[1], szLines, sizeof szLines - 1), static_cast<ssize_t>(sizeof szLines - 1));

    CTestWin win;
    CWindowUI ui(nullptr, CConsoleUI::Modal, &win);
    Fl::add_timeout(5.0, CloseByTheBox, &win);
    std::ostringstream out;
    int action = ui.RunModal(std::cin, out);
    Fl::remove_timeout(CloseByTheBox, &win);

    dup2(savedStdin, 0);
    close(savedStdin);
    close(fds[0]);
    close(fds[1]);
    std::cin.clear();

    EXPECT_EQ(action, CConsoleUI::Close);
    EXPECT_EQ(out.str(), "Window>on\nWindow>off\na\non\nWindow>");
    EXPECT_EQ(ui.fPrompt, 1);
    EXPECT_TRUE(win.IsVisible());   // x leaves the interface, the window stays
}
