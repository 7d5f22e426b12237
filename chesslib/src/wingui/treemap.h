// "Treemap": a game tree as nested rectangles. Each move is a rectangle
// whose area follows the size of its subtree (squarified or plain
// slice-and-dice layouts) or is shared equally among its siblings (uniform),
// labelled with the move. A click zooms into the move under it, unless the
// view is locked; the window works on its own copy of the game, so it stays
// valid whatever happens to the game it was opened on.
#pragma once

#include <FL/Fl_Menu_Item.H>

#include <iosfwd>
#include <vector>

#include "chesslib/game.h"
#include "wingui/subwin.h"

class CTreemapWin : public CSubWindow {
public:
    enum { Squarified = 0, Plain = 1, Uniform = 2 };

    explicit CTreemapWin(const CGame& game);

    // Creates and shows the window.
    void Open();

    // View
    void SetLayout(int layout);
    int  GetLayout() const { return layout; }
    void SwitchLabels();
    int  HasLabels() const { return fLabels; }
    void SwitchLock();
    int  IsLocked() const { return fLocked; }
    // Zooming: into a move shown at the top level of the view, and back out.
    int  ZoomInto(const CGameNode* pNode);
    void ZoomOut();
    int  ZoomDepth() const { return static_cast<int>(zoomPath.size()); }

    // A drawn rectangle: the move, its place in client coordinates, its
    // depth below the view's top level.
    struct CCell {
        const CGameNode* pNode;
        int x, y, w, h;
        int depth;
    };
    // The rectangles of the last drawing, outermost first.
    const std::vector<CCell>& Cells() const { return cells; }
    // Lays the view out as the last drawing did, without drawing (tests).
    void LayOut();
    // The top-level move at a client point (nullptr: none).
    const CGameNode* TopCellAt(int x, int y) const;

    const CGame& Game() const { return game; }

protected:
    void Paint(int x, int y, int w, int h) override;
    int  Handle(int event) override;

private:
    struct CItem {
        const CGameNode* pNode;
        double           weight;
    };
    struct CRect {
        double x, y, w, h;
    };

    void Build(int fDraw, int x, int y, int w, int h);
    void Level(int fDraw, const CGameNode* pFirst, CRect r, int depth, int ox, int oy);
    std::vector<CRect> Arrange(std::vector<CItem>& items, CRect r, int depth) const;
    const CGameNode* ViewFirst() const;
    void UpdateTitle();
    void SyncMenu();

    CGame game;
    std::vector<const CGameNode*> zoomPath;
    std::vector<CCell> cells;
    Fl_Menu_Item tItems[12];
    int layout = Squarified;
    int fLabels = 1;
    int fLocked = 0;
};

// Opens a treemap window on a copy of the game and returns at once; writes
// the no-display message when there is no display.
void OpenTreemapWindow(const CGame& game, std::ostream& out);
