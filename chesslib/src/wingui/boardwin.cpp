/*
 * Shows the engine's position in a resizable window and lets the user move pieces by dragging
 * them: a press picks up a piece, drags move it with the pointer, and the release turns the two
 * squares into a legal move played in the engine. The geometry helpers map squares to client
 * pixels and back for both orientations and for auto-sizing, and Paint and Handle both rely on
 * them. Menu items and single-key shortcuts toggle the options. Engine events record the last move
 * for the highlight and trigger a redraw.
 */
#include "wingui/boardwin.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "chesslib/movegen.h"
#include "wingui/pieces.h"

namespace {

Fl_Color Rgb(uint32_t rgb)
{
    // Splits a 0xRRGGBB value into its bytes; for example 0x123456 gives red 0x12, green 0x34 and
    // blue 0x56.
    return fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb));
}

CBoardWin* Board(void* p)
{
    return static_cast<CBoardWin*>(p);
}

// The promotion dialog's answer, filled by its buttons.
struct CPromotionChoice {
    int        piece;
    Fl_Window* pDialog;
    int*       pAnswer;
};

}  // namespace

// Entry 0 opens the submenu. Entries 3 and 4 are the two toggles whose check marks SwitchHighlight
// and SwitchAutoSize update by index, and both start checked to match the defaults of fHighlight
// and fAutoSize. The two null entries end the submenu and then the menu.
CBoardWin::CBoardWin(CEngine* pEngineWatched)
    : CEngineListener(pEngineWatched),
      tItems{
          {"&Options", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
          {"&Title", 't', [](Fl_Widget*, void* p) { Board(p)->ToggleTitle(); }, this, 0, 0, 0, 0, 0},
          {"&Flip", 'f', [](Fl_Widget*, void* p) { Board(p)->Flip(); }, this, 0, 0, 0, 0, 0},
          {"&Highlight", 'h', [](Fl_Widget*, void* p) { Board(p)->SwitchHighlight(); }, this,
           FL_MENU_TOGGLE | FL_MENU_VALUE, 0, 0, 0, 0},
          {"&Auto-size", 's', [](Fl_Widget*, void* p) { Board(p)->SwitchAutoSize(); }, this,
           FL_MENU_TOGGLE | FL_MENU_VALUE, 0, 0, 0, 0},
          {"&Dark square color...", 'd', [](Fl_Widget*, void* p) { Board(p)->ChooseDarkColor(); }, this, 0, 0, 0, 0, 0},
          {"&Light square color...", 'l', [](Fl_Widget*, void* p) { Board(p)->ChooseLightColor(); }, this, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}}
{
    SetMenu(tItems);
}

void CBoardWin::Create()
{
    CSubWindow::Create("Board", 8 * DefaultSquare, 8 * DefaultSquare);
    // The minimum of 64 pixels keeps auto-sized squares from going below 8 pixels.
    Window()->size_range(8 * 8, 8 * 8);
}

void CBoardWin::Flip()
{
    fFlipped = !fFlipped;
    Redraw();
}

void CBoardWin::SwitchHighlight()
{
    fHighlight = !fHighlight;
    if (fHighlight)
        tItems[3].set();
    else
        tItems[3].clear();
    Redraw();
}

void CBoardWin::SwitchAutoSize()
{
    fAutoSize = !fAutoSize;
    if (fAutoSize)
        tItems[4].set();
    else
        tItems[4].clear();
    // Without automatic sizing the window fits the board again.
    if (!fAutoSize)
        SetClientSize(8 * DefaultSquare, 8 * DefaultSquare);
    Redraw();
}

void CBoardWin::ChooseDarkColor()
{
    ChooseColor(rgbDark, "Dark square color");
}

void CBoardWin::ChooseLightColor()
{
    ChooseColor(rgbLight, "Light square color");
}

void CBoardWin::ChooseColor(uint32_t& rgb, const char* szTitle)
{
    uchar r = static_cast<uchar>(rgb >> 16), g = static_cast<uchar>(rgb >> 8), b = static_cast<uchar>(rgb);
    // The chooser edits r, g and b in place and returns nonzero only when the user accepts, so a
    // cancel leaves the colour unchanged.
    if (fl_color_chooser(szTitle, r, g, b, 1)) {
        rgb = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
        Redraw();
    }
}

void CBoardWin::SetColors(uint32_t rgbLightSquares, uint32_t rgbDarkSquares)
{
    // Only the low 24 bits are kept, the format that Rgb and ChooseColor expect.
    rgbLight = rgbLightSquares & 0xFFFFFF;
    rgbDark = rgbDarkSquares & 0xFFFFFF;
    Redraw();
}

int CBoardWin::SquareSize() const
{
    if (!fAutoSize)
        return DefaultSquare;
    // Example: a 500 by 400 client area gives squares of 400 / 8 = 50 pixels.
    return std::max(8, std::min(ClientWidth(), ClientHeight()) / 8);
}

int CBoardWin::BoardX() const
{
    // In the same example the 400-pixel board is centred horizontally: BoardX = (500 - 400) / 2 =
    // 50, while BoardY is 0.
    return fAutoSize ? std::max(0, (ClientWidth() - 8 * SquareSize()) / 2) : 0;
}

int CBoardWin::BoardY() const
{
    return fAutoSize ? std::max(0, (ClientHeight() - 8 * SquareSize()) / 2) : 0;
}

void CBoardWin::SquareCorner(int sq, int& x, int& y) const
{
    int col = fFlipped ? 7 - SquareFile(sq) : SquareFile(sq);
    int row = fFlipped ? SquareRank(sq) : 7 - SquareRank(sq);
    x = BoardX() + col * SquareSize();
    y = BoardY() + row * SquareSize();
}

int CBoardWin::SquareAt(int x, int y) const
{
    int size = SquareSize();
    x -= BoardX();
    y -= BoardY();
    if (x < 0 || y < 0 || x >= 8 * size || y >= 8 * size)
        return -1;
    // Example, not flipped, with 48-pixel squares: the point (10, 10) is column 0, row 0, which is
    // rank 7, file 0, giving square 56.
    int col = x / size, row = y / size;
    int file = fFlipped ? 7 - col : col;
    int rank = fFlipped ? row : 7 - row;
    return rank * 8 + file;
}

void CBoardWin::Paint(int x, int y, int w, int h)
{
    // Everything is drawn at an offset of x and y inside the clip, and the background is cleared
    // first so that the margins of a centred board are filled.
    fl_push_clip(x, y, w, h);
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x, y, w, h);
    if (!pEngine) {
        fl_pop_clip();
        return;
    }
    const CPosition& pos = pEngine->GetPosition();
    const int size = SquareSize();
    const Fl_Color light = Rgb(rgbLight), dark = Rgb(rgbDark);
    for (int sq = 0; sq < 64; sq++) {
        int sx, sy;
        SquareCorner(sq, sx, sy);
        // Square 0 (file 0, rank 0) has an even sum and gets the dark colour.
        Fl_Color c = (SquareFile(sq) + SquareRank(sq)) % 2 ? light : dark;
        if (fHighlight && (sq == sqLastFrom || sq == sqLastTo))
            c = fl_color_average(fl_rgb_color(0xF0, 0xE0, 0x30), c, 0.55f);
        fl_color(c);
        fl_rectf(x + sx, y + sy, size, size);
        if (sq != sqDrag)
            DrawPiece(pos.Board[sq], x + sx, y + sy, size);
    }
    // The piece being dragged follows the pointer, above the board.
    if (sqDrag >= 0)
        DrawPiece(pos.Board[sqDrag], x + xDrag - size / 2, y + yDrag - size / 2, size);
    fl_pop_clip();
}

int CBoardWin::Handle(int event)
{
    // Pointer positions are converted to coordinates relative to the child widget, the frame that
    // SquareAt and SquareCorner use.
    const int xClient = pChild ? Fl::event_x() - pChild->x() : 0;
    const int yClient = pChild ? Fl::event_y() - pChild->y() : 0;
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        // Keys with modifiers are not consumed, so that Ctrl, Alt and Meta shortcuts reach other
        // handlers.
        if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))
            return 0;
        switch (Fl::event_key()) {
        case 'f': Flip(); return 1;
        case 'h': SwitchHighlight(); return 1;
        case 's': SwitchAutoSize(); return 1;
        case 'd': ChooseDarkColor(); return 1;
        case 'l': ChooseLightColor(); return 1;
        default: return 0;
        }
    case FL_PUSH: {
        if (Fl::event_button() == FL_RIGHT_MOUSE) {
            PopupMenu();
            return 1;
        }
        if (Fl::event_button() != FL_LEFT_MOUSE || !pEngine)
            return 0;
        int sq = SquareAt(xClient, yClient);
        // A press on an empty square or outside the board is not consumed and starts no drag.
        if (sq < 0 || pEngine->GetPosition().Board[sq] == Empty)
            return 0;
        sqDrag = sq;
        xDrag = xClient;
        yDrag = yClient;
        Redraw();
        return 1;
    }
    case FL_DRAG:
        if (sqDrag < 0)
            return 0;
        xDrag = xClient;
        yDrag = yClient;
        Redraw();
        return 1;
    case FL_RELEASE:
        if (sqDrag < 0)
            return 0;
        Drop(SquareAt(xClient, yClient));
        return 1;
    default:
        return 0;
    }
}

void CBoardWin::Drop(int sqTo)
{
    const int sqFrom = sqDrag;
    // The drag ends and the board is redrawn before any check, so the piece snaps back whenever no
    // move is played.
    sqDrag = -1;
    Redraw();
    if (!pEngine || sqTo < 0 || sqTo == sqFrom)
        return;
    // The move is completed from the legal moves with the two squares; a
    // drop that matches none snaps back.
    const CPosition pos = pEngine->GetPosition();
    CMoveGenerator gen(pos);
    CMove mv{};
    int found = 0, fPromotion = 0;
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
        if (p->mv.From == sqFrom && p->mv.To == sqTo) {
            mv = p->mv;
            found = 1;
            // The high nibble of Special holds the kind of move. The first matching promotion
            // stands in for all of them, since they share both squares, and its piece is asked for
            // below.
            fPromotion = (p->mv.Special & 0xF0) == SpecialPromotion;
            break;
        }
    }
    if (!found)
        return;
    if (fPromotion) {
        int piece = AskPromotion();
        // The engine may have moved on while the dialog was up.
        if (piece < 0 || !pEngine || !pEngine->GetPosition().IsEqual(pos))
            return;
        mv.Special = static_cast<uint8_t>(SpecialPromotion + piece);
        // The move rebuilt with the chosen piece must be found again among the legal moves before
        // it is played.
        if (gen.FindMove(mv) != 0)
            return;
    }
    pEngine->PlayMove(mv);
}

void CBoardWin::PopupMenu()
{
    // The popup starts at entry 1, after the submenu header, and runs until the null entry. The
    // chosen item's callback is called with its user data, which is this board.
    const Fl_Menu_Item* pPicked = tItems[1].popup(Fl::event_x(), Fl::event_y(), nullptr, nullptr, nullptr);
    if (pPicked && pPicked->callback())
        pPicked->do_callback(Window(), pPicked->user_data());
}

void CBoardWin::OnResize()
{
    Redraw();
}

int CBoardWin::AskPromotion()
{
    static const struct {
        const char* szLabel;
        int         piece;
    } tChoices[] = {{"&Queen", Queen}, {"&Rook", Rook}, {"&Bishop", Bishop}, {"K&night", Knight}, {"Cancel", -1}};
    int answer = -1;
    Fl_Double_Window dialog(180, 5 * 34 + 10, "Promotion");
    // The callbacks point into choices and answer, so both must stay alive until the local loop
    // below ends; the buttons are children of the dialog and are destroyed with it.
    CPromotionChoice choices[5];
    for (int k = 0; k < 5; k++) {
        choices[k] = CPromotionChoice{tChoices[k].piece, &dialog, &answer};
        auto* pButton = new Fl_Button(10, 10 + 34 * k, 160, 28, tChoices[k].szLabel);
        pButton->callback(
            [](Fl_Widget*, void* p) {
                auto* pChoice = static_cast<CPromotionChoice*>(p);
                *pChoice->pAnswer = pChoice->piece;
                pChoice->pDialog->hide();
            },
            &choices[k]);
    }
    dialog.end();
    dialog.set_modal();
    dialog.show();
    // The modal dialog runs its own event loop. If it is closed without a button, answer stays -1,
    // the same as Cancel.
    while (dialog.shown())
        Fl::wait();
    return answer;
}

void CBoardWin::OnMoveMade(const CMove& mv)
{
    sqLastFrom = mv.From;
    sqLastTo = mv.To;
    Redraw();
}

void CBoardWin::OnPositionSet()
{
    // A new position has no last move, so the highlight is removed.
    sqLastFrom = sqLastTo = -1;
    Redraw();
}
