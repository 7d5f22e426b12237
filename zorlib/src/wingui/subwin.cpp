/*
 * Wraps one top-level toolkit window (CInner) that holds an optional menu bar above a single child
 * filling the client area. CInner routes events: keys go to the derived Handle, then to the shared
 * Conventions, then to the toolkit; pushes, drags and releases meet Conventions first, and a push
 * nobody takes starts dragging a bare window. Visibility changes update the owner's check mark
 * through SyncOwnerItem, and ToggleTitle and SetClientSize keep the menu bar's height outside the
 * client area by way of Layout. Pump runs the toolkit until Close clears fRunning or the window is
 * no longer visible.
 */
#include "wingui/subwin.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>

// The toolkit's window: the derived sub-window sees every event first, then
// the shared conventions, then the toolkit's own handling.
class CSubWindow::CInner : public Fl_Double_Window {
public:
    CInner(CSubWindow* pOwner, int w, int h, const char* szTitle)
        : Fl_Double_Window(w, h, szTitle), pSub(pOwner) {}

    int handle(int event) override
    {
        if (event == FL_SHOW || event == FL_HIDE) {
            // The toolkit acts first so that SyncOwnerItem reads the new visibility.
            int r = Fl_Double_Window::handle(event);
            pSub->SyncOwnerItem();
            return r;
        }
        if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
            // Handle comes first, so a derived window may use Esc or T itself.
            if (pSub->Handle(event) || pSub->Conventions(event))
                return 1;
            return Fl_Double_Window::handle(event);
        }
        if (event == FL_PUSH && pSub->Conventions(event))
            return 1;
        if (event == FL_DRAG || event == FL_RELEASE) {
            if (pSub->Conventions(event))
                return 1;
        }
        if (Fl_Double_Window::handle(event))
            return 1;
        // A push nobody took: a bare window is dragged by its client area.
        return event == FL_PUSH ? pSub->StartDrag() : 0;
    }

    void resize(int x, int y, int w, int h) override
    {
        // A move alone does not call OnResize.
        int fSized = w != this->w() || h != this->h();
        Fl_Double_Window::resize(x, y, w, h);
        if (fSized)
            pSub->OnResize();
    }

    CSubWindow* pSub;
};

// The default child: painted and driven by the sub-window's virtuals.
class CSubWindow::CPaintArea : public Fl_Widget {
public:
    CPaintArea(CSubWindow* pOwner, int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h), pSub(pOwner) {}
    void draw() override { pSub->Paint(x(), y(), w(), h()); }
    int  handle(int event) override
    {
        // Taking the push keeps the drag and release coming here.
        if (pSub->Handle(event))
            return 1;
        // An untaken push, drag or release returns 0 so that the window's handler can drag a bare
        // window.
        return event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE ? 0 : Fl_Widget::handle(event);
    }
    CSubWindow* pSub;
};

CSubWindow::CSubWindow() = default;

CSubWindow::~CSubWindow()
{
    // The owner's check mark would otherwise stay set for a window that is gone.
    if (pOwnerItem)
        pOwnerItem->clear();
    delete pWindow;
}

void CSubWindow::Create(const char* szTitle, int w, int h)
{
    delete pWindow;
    pWindow = nullptr;
    pMenuBar = nullptr;
    pChild = nullptr;

    // Example: a menu with the title shown and a 100 x 100 client area gives a 100 x 125 window
    // with the child at y = 25.
    int hMenu = tMenu && fTitleShown ? MenuHeight : 0;
    auto* pInner = new CInner(this, w, h + hMenu, nullptr);
    pInner->copy_label(szTitle);
    pWindow = pInner;
    if (tMenu) {
        pMenuBar = new Fl_Menu_Bar(0, 0, w, MenuHeight);
        pMenuBar->menu(tMenu);
        if (!fTitleShown)
            pMenuBar->hide();
    }
    pChild = CreateChild(0, hMenu, w, h);
    pInner->end();
    pInner->resizable(pChild);
    pInner->border(fTitleShown);
    // The close box only hides the window.
    pInner->callback([](Fl_Widget*, void* p) { static_cast<CSubWindow*>(p)->Close(); }, this);
}

Fl_Widget* CSubWindow::CreateChild(int x, int y, int w, int h)
{
    return new CPaintArea(this, x, y, w, h);
}

void CSubWindow::Paint(int x, int y, int w, int h)
{
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x, y, w, h);
}

int CSubWindow::Handle(int)
{
    return 0;
}

int CSubWindow::Conventions(int event)
{
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        // Keys with Ctrl, Alt or Meta are left alone, so combinations such as Alt+F4 reach the
        // toolkit.
        if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))
            return 0;
        if (Fl::event_key() == FL_Escape) {
            Deactivate();
            return 1;
        }
        if (Fl::event_key() == 't') {
            ToggleTitle();
            return 1;
        }
        return 0;
    case FL_PUSH:
        // A nonzero click count marks a double click; resetting it keeps a third click from
        // toggling back.
        if (Fl::event_clicks() && (Fl::event_button() == FL_LEFT_MOUSE || Fl::event_button() == FL_RIGHT_MOUSE)) {
            Fl::event_clicks(0);
            ToggleTitle();
            return 1;
        }
        return 0;
    case FL_DRAG:
        if (fDragging) {
            // The grab offset keeps the same point of the window under the pointer.
            pWindow->position(Fl::event_x_root() - dxDrag, Fl::event_y_root() - dyDrag);
            return 1;
        }
        return 0;
    case FL_RELEASE:
        if (fDragging) {
            fDragging = 0;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int CSubWindow::StartDrag()
{
    // Only a window without its title bar, grabbed with the left button.
    if (fTitleShown || Fl::event_button() != FL_LEFT_MOUSE)
        return 0;
    dxDrag = Fl::event_x_root() - pWindow->x();
    dyDrag = Fl::event_y_root() - pWindow->y();
    fDragging = 1;
    return 1;
}

void CSubWindow::ToggleTitle()
{
    if (!pWindow) {
        fTitleShown = !fTitleShown;
        return;
    }
    // Visibility, position and client size are read before the flag flips, so the client area
    // keeps its size while the menu bar comes or goes.
    int fShown = IsVisible();
    int x = pWindow->x(), y = pWindow->y();
    int w = ClientWidth(), h = ClientHeight();
    fTitleShown = !fTitleShown;
    // Most window managers take a border change only on a new window.
    if (fShown)
        pWindow->hide();
    pWindow->border(fTitleShown);
    // Layout runs before the resize to show or hide the menu bar, and again after it to fit the
    // child to the new height.
    Layout();
    pWindow->resize(x, y, w, h + (pMenuBar && fTitleShown ? MenuHeight : 0));
    Layout();
    if (fShown)
        Show();
}

void CSubWindow::Layout()
{
    if (!pWindow)
        return;
    int hMenu = 0;
    if (pMenuBar) {
        if (fTitleShown) {
            pMenuBar->show();
            hMenu = MenuHeight;
        } else {
            pMenuBar->hide();
        }
        pMenuBar->resize(0, 0, pWindow->w(), MenuHeight);
    }
    if (pChild)
        pChild->resize(0, hMenu, pWindow->w(), pWindow->h() - hMenu > 1 ? pWindow->h() - hMenu : 1);
}

void CSubWindow::Show()
{
    if (!pWindow)
        return;
    pWindow->show();
    SyncOwnerItem();
}

void CSubWindow::Hide()
{
    if (pWindow)
        pWindow->hide();
    SyncOwnerItem();
}

int CSubWindow::IsVisible() const
{
    return pWindow && pWindow->shown() && pWindow->visible() ? 1 : 0;
}

void CSubWindow::SetPosition(int x, int y)
{
    if (pWindow)
        pWindow->position(x, y);
}

int CSubWindow::GetX() const
{
    return pWindow ? pWindow->x() : 0;
}

int CSubWindow::GetY() const
{
    return pWindow ? pWindow->y() : 0;
}

void CSubWindow::SetText(const char* szText)
{
    if (pWindow)
        pWindow->copy_label(szText);
}

std::string CSubWindow::GetText() const
{
    return pWindow && pWindow->label() ? pWindow->label() : "";
}

void CSubWindow::Redraw()
{
    if (pWindow)
        pWindow->redraw();
}

void CSubWindow::SetClientSize(int w, int h)
{
    if (!pWindow)
        return;
    pWindow->size(w, h + (pMenuBar && fTitleShown ? MenuHeight : 0));
    Layout();
}

int CSubWindow::ClientWidth() const
{
    return pWindow ? pWindow->w() : 0;
}

int CSubWindow::ClientHeight() const
{
    if (!pWindow)
        return 0;
    // Example: a 125-pixel-high window with a shown menu bar has a 100-pixel client area.
    return pWindow->h() - (pMenuBar && fTitleShown ? MenuHeight : 0);
}

void CSubWindow::Deactivate()
{
    if (Fl::focus() && pWindow && Fl::focus()->window() == pWindow)
        Fl::focus(nullptr);
    if (!fl_display)
        return;
    ::Window target = PointerRoot;
    if (const char* szId = std::getenv("WINDOWID")) {
        char* pEnd = nullptr;
        // WINDOWID counts only as a whole nonzero decimal number; anything else leaves the root
        // pointer target.
        unsigned long id = std::strtoul(szId, &pEnd, 10);
        if (pEnd != szId && *pEnd == 0 && id)
            target = static_cast<::Window>(id);
    }
    // A stale or unmapped terminal window only costs the focus change.
    XSync(fl_display, False);
    auto pOld = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSetInputFocus(fl_display, target, RevertToPointerRoot, CurrentTime);
    XSync(fl_display, False);
    XSetErrorHandler(pOld);
}

void CSubWindow::Pump()
{
    // Hiding the window by any other path also ends the pump.
    while (fRunning && IsVisible())
        Fl::wait();
    fRunning = 0;
}

void CSubWindow::Close()
{
    // fRunning is cleared first so that Pump and a modal loop stop.
    fRunning = 0;
    Deactivate();
    Hide();
}

void CSubWindow::SyncOwnerItem()
{
    if (!pOwnerItem)
        return;
    if (IsVisible())
        pOwnerItem->set();
    else
        pOwnerItem->clear();
}
