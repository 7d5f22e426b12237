// The treemap window: layouts, nesting, labels, zoom and lock.
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "chesslib/game.h"
#include "inject.h"
#include "wingui/treemap.h"
#include "xserver.h"

namespace {

using CCell = CTreemapWin::CCell;

// Twenty first moves; the first of them with a two-ply tree below it, so
// that one rectangle should take 421 of 440 parts of the window.
CGame SkewedGame()
{
    CGame game;
    game.Reset();
    CGameCursor cursor(&game);
    // The first ply gives the twenty first moves; the cursor then returns to the root and steps
    // onto the first of them, where two more plies are added.
    EXPECT_EQ(GenerateTree(cursor, 1), 0);
    cursor.ToRoot();
    cursor.Forward();
    EXPECT_EQ(GenerateTree(cursor, 2), 0);
    // Node counts are filled in only after the tree is complete, and Weight and the layouts read
    // them.
    CGame::CountNodes(game.Root);
    return game;
}

// The node's Count minus its next sibling's Count, or minus nothing for the last sibling; for the
// first move of SkewedGame this gives 421 of the 440.
uint32_t Weight(const CGameNode* p)
{
    return p->Count - (p->Next ? p->Next->Count : 0);
}

std::vector<CCell> TopCells(const CTreemapWin& map)
{
    std::vector<CCell> top;
    for (const CCell& c : map.Cells())
        if (c.depth == 0)
            top.push_back(c);
    return top;
}

// Always at least 1; a cell with a zero side would divide by zero and give infinity.
double Aspect(const CCell& c)
{
    return static_cast<double>(std::max(c.w, c.h)) / std::min(c.w, c.h);
}

class TreemapWindow : public ::testing::Test {
protected:
    // LayOut runs only after the window is visible, when its client size is known.
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        map.Open();
        ASSERT_TRUE(ServeUntil([&] { return map.IsVisible() != 0; }));
        map.LayOut();
    }

    // Client point to window point
    int WinY(int y) { return y + map.Window()->h() - map.ClientHeight(); }

    // source is declared before map because map is built from it and members are initialized in
    // declaration order.
    CGame source = SkewedGame();
    CTreemapWin map{source};
};

}  // namespace

TEST_F(TreemapWindow, LayoutsShareTheAreaByLayoutRule)
{
    const double total = static_cast<double>(map.ClientWidth()) * map.ClientHeight();
    // Root is the first move, and its Count covers the whole tree, 440 nodes here, so it serves as
    // the total for the shares.
    const uint32_t nodes = map.Game().Root->Count;
    double worstSquarified = 0, worstPlain = 0;
    for (int layout : {CTreemapWin::Squarified, CTreemapWin::Plain, CTreemapWin::Uniform}) {
        map.SetLayout(layout);
        map.LayOut();
        std::vector<CCell> top = TopCells(map);
        ASSERT_EQ(top.size(), 20u) << layout;
        for (size_t a = 0; a < top.size(); a++) {
            const CCell& c = top[a];
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.w, map.ClientWidth());
            EXPECT_LE(c.y + c.h, map.ClientHeight());
            // Rounded edges are shared, so neighbours never overlap.
            for (size_t b = a + 1; b < top.size(); b++) {
                const CCell& d = top[b];
                // ox and oy are the overlap lengths on each axis; cells that only touch give 0, so
                // only a real shared interior fails.
                int ox = std::min(c.x + c.w, d.x + d.w) - std::max(c.x, d.x);
                int oy = std::min(c.y + c.h, d.y + d.h) - std::max(c.y, d.y);
                EXPECT_FALSE(ox > 0 && oy > 0) << layout << ": cells " << a << " and " << b;
            }
            // Uniform gives each of the twenty cells 1/20 of the area; the other layouts give
            // weight over total, e.g. 421/440 for the first move.
            double share = layout == CTreemapWin::Uniform ? 1.0 / 20 : Weight(c.pNode) / static_cast<double>(nodes);
            // The tolerance w + h + 1 allows about one pixel of rounding along each edge of the
            // cell.
            EXPECT_NEAR(c.w * c.h, share * total, c.w + c.h + 1.0) << layout << ": cell " << a;
            if (layout == CTreemapWin::Plain) {
                EXPECT_EQ(c.h, map.ClientHeight());   // the first level is cut across
            }
            if (layout == CTreemapWin::Squarified)
                worstSquarified = std::max(worstSquarified, Aspect(c));
            if (layout == CTreemapWin::Plain)
                worstPlain = std::max(worstPlain, Aspect(c));
        }
    }
    // Squarified keeps every top cell under 4:1, while Plain, whose first level is cut across the
    // full height, must yield some cell thinner than 10:1.
    EXPECT_LT(worstSquarified, 4.0);
    EXPECT_GT(worstPlain, 10.0);
}

TEST_F(TreemapWindow, MovesNestInsideTheirParentsBelowTheLabel)
{
    for (int fLabels : {1, 0}) {
        // SwitchLabels toggles, so it is called only when the current state differs from the one
        // wanted.
        if (map.HasLabels() != fLabels)
            map.SwitchLabels();
        map.LayOut();
        std::map<const CGameNode*, CCell> byNode;
        int nested = 0;
        for (const CCell& c : map.Cells()) {
            // A cell is recorded before its parent is looked up, so this relies on Cells listing
            // each parent before its children.
            byNode[c.pNode] = c;
            if (c.depth == 0)
                continue;
            auto it = byNode.find(c.pNode->Parent);
            ASSERT_NE(it, byNode.end());
            const CCell& parent = it->second;
            EXPECT_EQ(c.depth, parent.depth + 1);
            // Children keep a 2-pixel margin on every side of their parent, plus a 13-pixel strip
            // at the top when labels are shown.
            EXPECT_GE(c.x, parent.x + 2);
            EXPECT_GE(c.y, parent.y + 2 + (fLabels ? 13 : 0));
            EXPECT_LE(c.x + c.w, parent.x + parent.w - 2);
            EXPECT_LE(c.y + c.h, parent.y + parent.h - 2);
            nested++;
        }
        // More than twenty nested cells means the two plies below the first move were actually
        // checked.
        EXPECT_GT(nested, 20) << fLabels;
    }
}

TEST_F(TreemapWindow, ClickZoomsIntoAMoveUnlessLockedBackspaceZoomsOut)
{
    std::vector<CCell> top = TopCells(map);
    // The largest top cell by area, expected to be Root with its two-ply subtree.
    const CCell big = *std::max_element(top.begin(), top.end(), [](const CCell& a, const CCell& b) { return a.w * a.h < b.w * b.h; });
    ASSERT_EQ(big.pNode, map.Game().Root);
    // Cell coordinates are in the client area; WinY shifts them into window coordinates for Mouse.
    Mouse(map.Window(), FL_PUSH, big.x + big.w / 2, WinY(big.y + big.h / 2));
    Mouse(map.Window(), FL_RELEASE, big.x + big.w / 2, WinY(big.y + big.h / 2));
    EXPECT_EQ(map.ZoomDepth(), 1);
    // rfind with position 0 checks that the title starts with "Treemap: " once zoomed in.
    EXPECT_EQ(map.GetText().rfind("Treemap: ", 0), 0u);
    map.LayOut();
    top = TopCells(map);
    ASSERT_EQ(top.size(), 20u);
    // After the zoom, the top cells are the replies to Root.
    EXPECT_EQ(top[0].pNode->Parent, map.Game().Root);

    // A move without replies has nothing to zoom into.
    EXPECT_EQ(map.ZoomInto(top[0].pNode->Child), 0);
    // Locked, neither clicks nor Backspace change the view.
    EXPECT_EQ(Key(map.Window(), 'k'), 1);
    EXPECT_TRUE(map.IsLocked());
    Mouse(map.Window(), FL_PUSH, top[0].x + 3, WinY(top[0].y + 3));
    Mouse(map.Window(), FL_RELEASE, top[0].x + 3, WinY(top[0].y + 3));
    Key(map.Window(), FL_BackSpace);
    EXPECT_EQ(map.ZoomDepth(), 1);
    Key(map.Window(), 'k');
    Key(map.Window(), FL_BackSpace);
    EXPECT_EQ(map.ZoomDepth(), 0);
    EXPECT_EQ(map.GetText(), "Treemap");
}

TEST(Treemap, AnEmptyGameShowsNoMoves)
{
    REQUIRE_DISPLAY();
    CGame empty;
    empty.Reset();
    CTreemapWin map(empty);
    map.Open();
    ASSERT_TRUE(ServeUntil([&] { return map.IsVisible() != 0; }));
    map.LayOut();
    EXPECT_TRUE(map.Cells().empty());
    // A click on a map with no cells must not zoom in.
    Mouse(map.Window(), FL_PUSH, 50, 50);
    Mouse(map.Window(), FL_RELEASE, 50, 50);
    EXPECT_EQ(map.ZoomDepth(), 0);
    // Pending events are handled before the map and the game are destroyed.
    Fl::check();
}
