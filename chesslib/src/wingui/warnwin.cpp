/*
 * Implements a lamp window of two colours. fTriggered chooses between rgbReset and rgbTriggered,
 * and Paint fills the whole client area with the chosen one. State changes and colour picks come
 * from unmodified keys, from a right-click popup of the Options items, or from engine events. Each
 * change that affects what is shown calls Redraw. Colours are held as 0xRRGGBB values and unpacked
 * into bytes for drawing and for the chooser.
 */
#include "wingui/warnwin.h"

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

namespace {

CWarningWin* Lamp(void* p)
{
    return static_cast<CWarningWin*>(p);
}

}  // namespace

// Each item's user data is this window, which Lamp casts back. The first null entry ends the
// Options submenu and the second ends the menu.
CWarningWin::CWarningWin(CEngine* pEngineWatched)
    : CEngineListener(pEngineWatched),
      tItems{
          {"&Options", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
          {"Color when &reset...", 'r', [](Fl_Widget*, void* p) { Lamp(p)->ChooseResetColor(); }, this, 0, 0, 0, 0, 0},
          {"Color when &triggered...", 's', [](Fl_Widget*, void* p) { Lamp(p)->ChooseTriggeredColor(); }, this, 0, 0, 0, 0, 0},
          {"Change &State", ' ', [](Fl_Widget*, void* p) { Lamp(p)->ChangeState(); }, this, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}}
{
    SetMenu(tItems);
}

void CWarningWin::Create()
{
    CSubWindow::Create("Warning", 160, 100);
}

void CWarningWin::ChangeState()
{
    SetTriggered(!fTriggered);
}

void CWarningWin::SetTriggered(int fOn)
{
    // The flag is normalised to 0 or 1, so IsTriggered and CurrentRGB see exactly two states.
    fTriggered = fOn ? 1 : 0;
    Redraw();
}

void CWarningWin::ChooseResetColor()
{
    ChooseColor(rgbReset, "Color when reset");
}

void CWarningWin::ChooseTriggeredColor()
{
    ChooseColor(rgbTriggered, "Color when triggered");
}

void CWarningWin::ChooseColor(uint32_t& rgb, const char* szTitle)
{
    // Example: 0x30A040 unpacks to r 0x30, g 0xA0 and b 0x40.
    uchar r = static_cast<uchar>(rgb >> 16), g = static_cast<uchar>(rgb >> 8), b = static_cast<uchar>(rgb);
    // The chooser returns nonzero only when the user confirms. A cancel leaves rgb as it was and
    // skips the redraw.
    if (fl_color_chooser(szTitle, r, g, b, 1)) {
        rgb = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
        Redraw();
    }
}

void CWarningWin::SetColors(uint32_t rgbWhenReset, uint32_t rgbWhenTriggered)
{
    // Masking to 24 bits drops any high byte, so only RGB reaches Paint.
    rgbReset = rgbWhenReset & 0xFFFFFF;
    rgbTriggered = rgbWhenTriggered & 0xFFFFFF;
    Redraw();
}

void CWarningWin::Paint(int x, int y, int w, int h)
{
    uint32_t rgb = CurrentRGB();
    fl_color(fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb)));
    fl_rectf(x, y, w, h);
}

int CWarningWin::Handle(int event)
{
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
        switch (Fl::event_key()) {
        case ' ': ChangeState(); return 1;
        case 'r': ChooseResetColor(); return 1;
        case 's': ChooseTriggeredColor(); return 1;
        default: return 0;
        }
    }
    if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE) {
        // Popping up from tItems[1] shows only the Options entries. popup does not run the pick's
        // callback, so it is called here with the window.
        const Fl_Menu_Item* pPicked = tItems[1].popup(Fl::event_x(), Fl::event_y(), nullptr, nullptr, nullptr);
        if (pPicked && pPicked->callback())
            pPicked->do_callback(Window(), pPicked->user_data());
        return 1;
    }
    return 0;
}
