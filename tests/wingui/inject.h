// Synthetic events, delivered through the toolkit's own dispatch as if the
// X server had sent them.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

// A mouse event at a point of the window (button 1 left, 3 right).
inline int Mouse(Fl_Window* pWin, int event, int x, int y, int button = 1, int clicks = 0)
{
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = pWin->x() + x;
    Fl::e_y_root = pWin->y() + y;
    Fl::e_keysym = FL_Button + button;
    Fl::e_clicks = clicks;
    Fl::e_is_click = 0;
    int mask = button == 1 ? FL_BUTTON1 : button == 2 ? FL_BUTTON2 : FL_BUTTON3;
    Fl::e_state = event == FL_RELEASE ? 0 : mask;
    return Fl::handle(event, pWin);
}

// Press, move and release: a drag from one point to another.
inline void DragDrop(Fl_Window* pWin, int x0, int y0, int x1, int y1)
{
    Mouse(pWin, FL_PUSH, x0, y0);
    Mouse(pWin, FL_DRAG, (x0 + x1) / 2, (y0 + y1) / 2);
    Mouse(pWin, FL_DRAG, x1, y1);
    Mouse(pWin, FL_RELEASE, x1, y1);
}

// A key typed in the window (its focus first, as the toolkit routes keys).
inline int Key(Fl_Window* pWin, int key)
{
    static char szText[2];
    szText[0] = key < 128 ? static_cast<char>(key) : 0;
    szText[1] = 0;
    Fl::e_keysym = key;
    Fl::e_original_keysym = key;
    Fl::e_state = 0;
    Fl::e_text = szText;
    Fl::e_length = szText[0] ? 1 : 0;
    if (!Fl::focus() || Fl::focus()->window() != pWin)
        Fl::focus(pWin);
    return Fl::handle(FL_KEYBOARD, pWin);
}
