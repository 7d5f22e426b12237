/*
 * Draws a game tree as nested rectangles and lets the user zoom through it. Build starts at the
 * first move of the current view and hands it to Level, which recurses. For each sibling list,
 * Level weights every move by its subtree size, or by 1 in the uniform layout, and asks Arrange
 * for rectangles. It paints them when drawing, records them in cells, and descends into children
 * while the padded inner area is at least MinInner on each side. Paint and LayOut share this path,
 * so clicks are tested against the last layout's cells. Menu items and keys call the same setters,
 * which resync the menu's marks.
 */
#include "wingui/treemap.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <sstream>

#include "chesslib/notation.h"
#include "wingui/display.h"

namespace {

// Below this size a rectangle is not split further.
constexpr int MinInner = 4;
// A label strip of this height is reserved only when labels are on and the cell is at least 16
// pixels wide and LabelHeight + 2 tall.
constexpr int LabelHeight = 13;
constexpr int Padding = 2;

// One colour per nesting level, counted from the game root as zoom depth plus depth, cycling after
// six.
const uint32_t tPalette[] = {0xF4E4C0, 0xC8DCF0, 0xD8F0C8, 0xF0C8D8, 0xE0D0F0, 0xF0F0C0};

CTreemapWin* Map(void* p)
{
    return static_cast<CTreemapWin*>(p);
}

uint32_t SubtreeSize(const CGameNode* p)
{
    // p's Count minus its next sibling's Count. With Count 10 and a next sibling holding 4, the
    // weight is 6; the last sibling keeps its whole Count.
    return p->Count - (p->Next ? p->Next->Count : 0);
}

std::string MoveLabel(const CMove& mv)
{
    std::ostringstream s;
    PrintMove(s, mv);
    return s.str();
}

}  // namespace

// Each menu item's user data is this window, which Map casts back. Items 1 to 3 are the layout
// radio group, 4 is the labels toggle and 5 is the lock toggle. The null item after Zoom out ends
// the submenu, and the next one ends the menu.
CTreemapWin::CTreemapWin(const CGame& source)
    : game(source),
      tItems{
          {"&View", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
          {"&Squarified", '1', [](Fl_Widget*, void* p) { Map(p)->SetLayout(Squarified); }, this, FL_MENU_RADIO | FL_MENU_VALUE, 0, 0, 0, 0},
          {"&Plain", '2', [](Fl_Widget*, void* p) { Map(p)->SetLayout(Plain); }, this, FL_MENU_RADIO, 0, 0, 0, 0},
          {"&Uniform", '3', [](Fl_Widget*, void* p) { Map(p)->SetLayout(Uniform); }, this, FL_MENU_RADIO | FL_MENU_DIVIDER, 0, 0, 0, 0},
          {"&Labels", 'l', [](Fl_Widget*, void* p) { Map(p)->SwitchLabels(); }, this, FL_MENU_TOGGLE | FL_MENU_VALUE, 0, 0, 0, 0},
          {"Loc&k", 'k', [](Fl_Widget*, void* p) { Map(p)->SwitchLock(); }, this, FL_MENU_TOGGLE | FL_MENU_DIVIDER, 0, 0, 0, 0},
          {"Zoom &out", FL_BackSpace, [](Fl_Widget*, void* p) { Map(p)->ZoomOut(); }, this, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
          {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}}
{
    // Counting runs on the copy, so the Count fields Level reads belong to this window's tree.
    CGame::CountNodes(game.Root);
    SetMenu(tItems);
}

void CTreemapWin::Open()
{
    Create("Treemap", 480, 360);
    UpdateTitle();
    Show();
}

void CTreemapWin::SetLayout(int layoutWanted)
{
    // Out-of-range values fall back to Squarified, so layout always selects one of tItems[1] to
    // tItems[3].
    layout = layoutWanted >= Squarified && layoutWanted <= Uniform ? layoutWanted : Squarified;
    SyncMenu();
    Redraw();
}

void CTreemapWin::SwitchLabels()
{
    fLabels = !fLabels;
    SyncMenu();
    Redraw();
}

void CTreemapWin::SwitchLock()
{
    // The lock changes nothing drawn, so only the menu is synced.
    fLocked = !fLocked;
    SyncMenu();
}

void CTreemapWin::SyncMenu()
{
    // setonly clears the other radio items of the group, leaving only the current layout checked.
    for (int k = 0; k < 3; k++)
        if (k == layout)
            tItems[1 + k].setonly();
    if (fLabels)
        tItems[4].set();
    else
        tItems[4].clear();
    if (fLocked)
        tItems[5].set();
    else
        tItems[5].clear();
}

int CTreemapWin::ZoomInto(const CGameNode* pNode)
{
    // Zooming is refused while locked, for null (a click on no cell), and for moves without
    // children, since the view would then be empty. The method returns 1 only when it zooms.
    if (fLocked || !pNode || !pNode->Child)
        return 0;
    zoomPath.push_back(pNode);
    UpdateTitle();
    Redraw();
    return 1;
}

void CTreemapWin::ZoomOut()
{
    if (fLocked || zoomPath.empty())
        return;
    zoomPath.pop_back();
    UpdateTitle();
    Redraw();
}

void CTreemapWin::UpdateTitle()
{
    std::string szTitle = "Treemap";
    for (size_t k = 0; k < zoomPath.size(); k++)
        szTitle += (k ? " " : ": ") + MoveLabel(zoomPath[k]->Move);
    SetText(szTitle.c_str());
}

const CGameNode* CTreemapWin::ViewFirst() const
{
    // ZoomInto only pushes nodes that have children, so the Child read here is not null. A game
    // with no moves has a null Root, which Build shows as "No moves".
    return zoomPath.empty() ? game.Root : zoomPath.back()->Child;
}

const CGameNode* CTreemapWin::TopCellAt(int x, int y) const
{
    // Only top-level cells are tested. Cells hold coordinates relative to the drawing origin, so
    // the point must be given in client coordinates.
    for (const CCell& c : cells)
        if (c.depth == 0 && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h)
            return c.pNode;
    return nullptr;
}

void CTreemapWin::LayOut()
{
    // Runs the layout without drawing, at origin 0,0 over the whole client area, to fill cells the
    // way painting does.
    Build(0, 0, 0, ClientWidth(), ClientHeight());
}

void CTreemapWin::Paint(int x, int y, int w, int h)
{
    fl_push_clip(x, y, w, h);
    fl_color(FL_WHITE);
    fl_rectf(x, y, w, h);
    Build(1, x, y, w, h);
    fl_pop_clip();
}

void CTreemapWin::Build(int fDraw, int x, int y, int w, int h)
{
    // The cell list is rebuilt on every pass, so it always describes the latest layout.
    cells.clear();
    const CGameNode* pFirst = ViewFirst();
    if (!pFirst) {
        if (fDraw) {
            fl_color(FL_BLACK);
            fl_font(FL_HELVETICA, 14);
            fl_draw("No moves", x, y, w, h, FL_ALIGN_CENTER);
        }
        return;
    }
    // The layout starts at 0,0. Drawing adds ox and oy, so recorded cells stay in client
    // coordinates whatever the paint offset.
    Level(fDraw, pFirst, CRect{0, 0, static_cast<double>(w), static_cast<double>(h)}, 0, x, y);
}

void CTreemapWin::Level(int fDraw, const CGameNode* pFirst, CRect r, int depth, int ox, int oy)
{
    std::vector<CItem> items;
    for (const CGameNode* p = pFirst; p; p = p->Next)
        items.push_back(CItem{p, layout == Uniform ? 1.0 : static_cast<double>(SubtreeSize(p))});
    std::vector<CRect> rects = Arrange(items, r, depth);
    // Whose move it is decides the shade: the start's side, then alternately.
    const int fBlackMoves = (game.Start.Player + zoomPath.size() + depth) % 2 == 1;
    for (size_t k = 0; k < items.size(); k++) {
        // Edges are rounded rather than sizes, so neighbours share borders without gaps. For
        // example, x 10.4 and w 10.4 give ix 10 and a right edge of round(20.8) = 21, so iw is 11.
        int ix = static_cast<int>(std::lround(rects[k].x)), iy = static_cast<int>(std::lround(rects[k].y));
        int iw = static_cast<int>(std::lround(rects[k].x + rects[k].w)) - ix;
        int ih = static_cast<int>(std::lround(rects[k].y + rects[k].h)) - iy;
        // A cell that rounds to nothing is neither recorded nor descended into.
        if (iw < 1 || ih < 1)
            continue;
        const CGameNode* p = items[k].pNode;
        cells.push_back(CCell{p, ix, iy, iw, ih, depth});
        int header = fLabels && iw >= 16 && ih >= LabelHeight + 2 ? LabelHeight : 0;
        if (fDraw) {
            uint32_t rgb = tPalette[(zoomPath.size() + depth) % (sizeof tPalette / sizeof tPalette[0])];
            Fl_Color c = fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb));
            // fl_color_average keeps 75% of the palette colour and mixes in 25% black.
            if (fBlackMoves)
                c = fl_color_average(c, FL_BLACK, 0.75f);
            fl_color(c);
            fl_rectf(ox + ix, oy + iy, iw, ih);
            fl_color(FL_BLACK);
            fl_rect(ox + ix, oy + iy, iw, ih);
            if (header) {
                fl_font(FL_HELVETICA, 11);
                // The clip keeps a long label inside its own header strip.
                fl_push_clip(ox + ix + 1, oy + iy + 1, iw - 2, header);
                fl_draw(MoveLabel(p->Move).c_str(), ox + ix + 3, oy + iy + header - 2);
                fl_pop_clip();
            }
        }
        // Example: a 100 by 60 cell with a 13-pixel header gives an inner area at (ix + 2, iy +
        // 15) of 96 by 43.
        CRect inner{ix + static_cast<double>(Padding), iy + static_cast<double>(Padding + header),
                    iw - 2.0 * Padding, ih - 2.0 * Padding - header};
        if (p->Child && inner.w >= MinInner && inner.h >= MinInner)
            Level(fDraw, p->Child, inner, depth + 1, ox, oy);
    }
}

std::vector<CTreemapWin::CRect> CTreemapWin::Arrange(std::vector<CItem>& items, CRect r, int depth) const
{
    const size_t n = items.size();
    // Rectangles are returned in the items' own order. With no items or an empty area, each
    // rectangle is zero-sized at r's corner.
    std::vector<CRect> out(n, CRect{r.x, r.y, 0, 0});
    if (n == 0 || r.w <= 0 || r.h <= 0)
        return out;
    double total = 0;
    for (const CItem& it : items)
        total += it.weight;

    if (layout == Plain) {
        // Slice and dice: across on even levels, down on odd ones.
        double at = 0;
        // Example: weights 3 and 1 across a 100-wide area give widths 75 and 25. Direction depends
        // on the absolute level (zoom depth plus depth), so a tree level keeps its orientation
        // when zoomed into.
        for (size_t k = 0; k < n; k++) {
            double share = items[k].weight / total;
            if ((depth + zoomPath.size()) % 2 == 0)
                out[k] = CRect{r.x + at * r.w, r.y, share * r.w, r.h};
            else
                out[k] = CRect{r.x, r.y + at * r.h, r.w, share * r.h};
            at += share;
        }
        return out;
    }
    // Squarified (and uniform, whose weights are all 1): the largest first,
    // rows along the shorter side, a row closed when the next item would
    // make its worst aspect ratio worse.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so equal weights, as in the uniform layout, keep sibling order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].weight > items[b].weight; });
    // Converts weight to area. Example: a 200 by 100 area with total weight 8 gives 2500 square
    // pixels per unit.
    const double scale = r.w * r.h / total;
    CRect free = r;
    // The worse aspect ratio in a row of total area sum laid along side. Example: side 100 and one
    // item of area 2500 give max(10000 * 2500 / 6250000, 6250000 / (10000 * 2500)) = 4, a 25 by
    // 100 strip.
    auto worst = [](double sum, double mx, double mn, double side) {
        double s2 = side * side, sum2 = sum * sum;
        return std::max(s2 * mx / sum2, sum2 / (s2 * mn));
    };
    auto place = [&](const std::vector<size_t>& row, double sum) {
        if (free.w >= free.h) {
            double width = free.h > 0 ? sum / free.h : 0;
            double y = free.y;
            for (size_t k : row) {
                double hk = width > 0 ? items[k].weight * scale / width : 0;
                out[k] = CRect{free.x, y, width, hk};
                y += hk;
            }
            free.x += width;
            free.w -= width;
        } else {
            double height = free.w > 0 ? sum / free.w : 0;
            double x = free.x;
            for (size_t k : row) {
                double wk = height > 0 ? items[k].weight * scale / height : 0;
                out[k] = CRect{x, free.y, wk, height};
                x += wk;
            }
            free.y += height;
            free.h -= height;
        }
    };
    std::vector<size_t> row;
    double sum = 0, mx = 0, mn = 0;
    for (size_t idx = 0; idx < n;) {
        size_t k = order[idx];
        double a = items[k].weight * scale;
        // The floor of 1e-9 avoids dividing by zero once the free area collapses.
        double side = std::max(1e-9, std::min(free.w, free.h));
        // An item always joins an empty row, so the loop advances. When the item would worsen the
        // row, the row is placed and the same item is tried again against the remaining space.
        if (row.empty() || worst(sum + a, std::max(mx, a), std::min(mn, a), side) <= worst(sum, mx, mn, side)) {
            mx = row.empty() ? a : std::max(mx, a);
            mn = row.empty() ? a : std::min(mn, a);
            row.push_back(k);
            sum += a;
            idx++;
        } else {
            place(row, sum);
            row.clear();
            sum = 0;
        }
    }
    // The last open row is placed here, because the loop only places rows when a later item is
    // rejected.
    if (!row.empty())
        place(row, sum);
    return out;
}

int CTreemapWin::Handle(int event)
{
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        // Keys held with Ctrl, Alt or Meta are passed on so other shortcuts still reach the
        // application.
        if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))
            return 0;
        switch (Fl::event_key()) {
        case '1': SetLayout(Squarified); return 1;
        case '2': SetLayout(Plain); return 1;
        case '3': SetLayout(Uniform); return 1;
        case 'l': SwitchLabels(); return 1;
        case 'k': SwitchLock(); return 1;
        case FL_BackSpace: ZoomOut(); return 1;
        default: return 0;
        }
    case FL_PUSH:
        if (Fl::event_button() == FL_RIGHT_MOUSE) {
            // Popping up from tItems[1] shows only the View submenu's entries. popup returns the
            // pick without running it, hence the explicit do_callback.
            const Fl_Menu_Item* pPicked = tItems[1].popup(Fl::event_x(), Fl::event_y(), nullptr, nullptr, nullptr);
            if (pPicked && pPicked->callback())
                pPicked->do_callback(Window(), pPicked->user_data());
            return 1;
        }
        if (Fl::event_button() == FL_LEFT_MOUSE && pChild) {
            // The cells of the last drawing are those the user sees.
            ZoomInto(TopCellAt(Fl::event_x() - pChild->x(), Fl::event_y() - pChild->y()));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void OpenTreemapWindow(const CGame& game, std::ostream& out)
{
    // With no display, NeedDisplay has already written the message.
    if (wingui::NeedDisplay(out))
        return;
    // Closed windows are only hidden; the next opening frees them.
    static std::vector<std::unique_ptr<CTreemapWin>> tpOpen;
    // Windows still in the static list outlive this call. Hidden ones are freed here, on the next
    // opening.
    std::erase_if(tpOpen, [](const std::unique_ptr<CTreemapWin>& p) { return !p->IsVisible(); });
    // The window keeps a copy of the game, which a generated tree of
    // millions of moves may not find room for.
    std::unique_ptr<CTreemapWin> pWin;
    try {
        pWin = std::make_unique<CTreemapWin>(game);
    } catch (const std::bad_alloc&) {
        out << "Error: not enough memory for a copy of this game\n";
        return;
    }
    pWin->Open();
    tpOpen.push_back(std::move(pWin));
}
