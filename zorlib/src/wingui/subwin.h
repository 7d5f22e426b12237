// The sub-window base: a small top-level window beside the console, with an
// optional menu bar shown with its title bar, the keyboard and mouse
// conventions every sub-window shares (Esc gives the focus back, T or a
// double click toggles the title bar, a bare window is dragged by its client
// area), a close box that only hides it, and the pump a console command runs
// while the window is up.
#pragma once

#include <string>

class Fl_Double_Window;
class Fl_Menu_Bar;
class Fl_Widget;
struct Fl_Menu_Item;

class CSubWindow {
public:
    // Height of the menu bar shown with the title.
    static constexpr int MenuHeight = 25;

    CSubWindow();
    CSubWindow(const CSubWindow&) = delete;
    CSubWindow& operator=(const CSubWindow&) = delete;
    // Destroys the window with its child.
    virtual ~CSubWindow();

    // Creating: destroys an existing window first; the client area is w x h.
    void Create(const char* szTitle, int w = 100, int h = 100);
    int  IsCreated() const { return pWindow != nullptr; }

    // Title bar (and menu bar with it)
    void ToggleTitle();
    int  IsTitleShown() const { return fTitleShown; }

    // Thin wrappers
    void        Show();
    void        Hide();
    int         IsVisible() const;
    void        SetPosition(int x, int y);
    int         GetX() const;
    int         GetY() const;
    void        SetText(const char* szText);
    std::string GetText() const;
    void        Redraw();
    // Size of the client area (the window without its menu bar)
    void        SetClientSize(int w, int h);
    int         ClientWidth() const;
    int         ClientHeight() const;

    // The focus goes back to the console: on X11 to the terminal's window
    // when the terminal says which one it is (WINDOWID), else to the root
    // window, so that the window under the pointer takes the keys.
    void Deactivate();

    // Runs the toolkit while fRunning is 1 (Close clears it).
    void Pump();
    int  fRunning = 0;

    // The owner's menu item that shows whether this window is visible; the
    // item is checked on show and unchecked on hide.
    void SetOwnerMenuItem(Fl_Menu_Item* pItem) { pOwnerItem = pItem; SyncOwnerItem(); }

    // The close box, Alt+F4 and the "win off" of the console end up here.
    void Close();

    Fl_Double_Window* Window() const { return pWindow; }
    Fl_Menu_Bar*      MenuBar() const { return pMenuBar; }

protected:
    // Derived windows: the menu (a null-terminated item array whose user
    // data this base leaves alone), set before Create.
    void SetMenu(const Fl_Menu_Item* tItems) { tMenu = tItems; }
    // A child that fills the client area; built by the derived class when
    // the window is created. The default child paints with Paint and sends
    // the events to Handle.
    virtual Fl_Widget* CreateChild(int x, int y, int w, int h);
    // Fills the client area with the window background colour.
    virtual void Paint(int x, int y, int w, int h);
    // Events before the shared conventions: 1 when used.
    virtual int  Handle(int event);
    // Called when the client area changed size.
    virtual void OnResize() {}

    Fl_Widget* pChild = nullptr;

private:
    class CInner;
    class CPaintArea;
    friend class CInner;
    friend class CPaintArea;

    int  Conventions(int event);
    int  StartDrag();
    void SyncOwnerItem();
    void Layout();

    const Fl_Menu_Item* tMenu = nullptr;
    Fl_Menu_Item*       pOwnerItem = nullptr;
    Fl_Double_Window*   pWindow = nullptr;
    Fl_Menu_Bar*        pMenuBar = nullptr;
    int                 fTitleShown = 1;
    // Where the pointer grabbed a bare window, relative to its corner
    int                 dxDrag = 0;
    int                 dyDrag = 0;
    int                 fDragging = 0;
};
