// The board window: moves by drag and drop, promotion dialog, what it draws.
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <string>

#include "chesslib/test_engine_fake.h"
#include "inject.h"
#include "shots.h"
#include "util/clock.h"
#include "wingui/boardwin.h"
#include "wingui/pieces.h"
#include "xserver.h"

namespace {

// Square index from algebraic text, a1 = 0 to h8 = 63: "e2" gives 1 * 8 + 4 = 12. Only the first
// two characters are read, and nothing checks the range.
int Sq(const char* sz)
{
    return (sz[1] - '1') * 8 + (sz[0] - 'a');
}

// Each test starts from the engine's position with the board window shown. The members are built
// in the order clock, engine, board, because each takes a pointer to the one before.
class BoardWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        board.Create();
        board.Attach();
        board.Show();
        // Events and pixel reads need the window mapped, so the test stops here if it never
        // becomes visible.
        ASSERT_TRUE(ServeUntil([&] { return board.IsVisible() != 0; }));
    }

    void SetFEN(const char* szFEN)
    {
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(szFEN, 0), 0) << szFEN;
        // A FEN that does not parse stops the test before the engine is given any position.
        engine.SetPosition(pos);
    }

    // The centre of a square in window coordinates.
    int CentreX(int sq)
    {
        int x, y;
        board.SquareCorner(sq, x, y);
        return x + board.SquareSize() / 2;
    }
    int CentreY(int sq)
    {
        int x, y;
        board.SquareCorner(sq, x, y);
        // Board coordinates start below the menu, so the menu height is added to reach window
        // coordinates.
        return MenuOffset() + y + board.SquareSize() / 2;
    }
    // The menu height is the part of the window that is not the client area.
    int MenuOffset() { return board.Window()->h() - board.ClientHeight(); }

    void Drag(const char* szFrom, const char* szTo)
    {
        // Dragging from centre to centre keeps the pointer well inside both squares.
        DragDrop(board.Window(), CentreX(Sq(szFrom)), CentreY(Sq(szFrom)), CentreX(Sq(szTo)), CentreY(Sq(szTo)));
    }

    std::string FEN()
    {
        char sz[FENBufferSize];
        engine.position.GetFEN(sz, 0);
        return sz;
    }

    // Every square of the shot against the position: a corner shows the
    // square's colour (or the highlight), the sampling point shows the piece.
    void CheckShot(const CShot& shot, int fFlipped, const char* szWhat)
    {
        // An empty shot, such as one taken of a window that is not shown, stops the check here
        // instead of comparing 0xFFFFFFFF against every square.
        ASSERT_GT(shot.w, 0) << szWhat;
        const int size = board.SquareSize();
        for (int sq = 0; sq < 64; sq++) {
            int file = sq % 8, rank = sq / 8;
            // When flipped, files run right to left and ranks bottom to top. For example, e2 (file
            // 4, rank 1) is drawn at column 3, row 1.
            int col = fFlipped ? 7 - file : file;
            int row = fFlipped ? rank : 7 - rank;
            int x = board.BoardX() + col * size, y = MenuOffset() + board.BoardY() + row * size;
            // a1 has an even sum (0 + 0) and is dark, so an odd file plus rank is a light square.
            uint32_t square = (file + rank) % 2 ? board.LightRGB() : board.DarkRGB();
            // The corner is sampled 2 pixels in to avoid square edges, with a tolerance of 6 on
            // the summed channel differences.
            EXPECT_LE(ColorDistance(shot.At(x + 2, y + 2), square), 6)
                << szWhat << " square " << sq << " corner " << std::hex << shot.At(x + 2, y + 2);
            uint8_t piece = engine.position.Board[sq];
            uint32_t expected = piece == Empty ? square : piece & BlackBit ? BlackPieceRGB : WhitePieceRGB;
            // A piece is expected to be filled with its side's colour in the middle column, five
            // eighths of the way down its square.
            uint32_t got = shot.At(x + size / 2, y + size * 5 / 8);
            EXPECT_LE(ColorDistance(got, expected), 6) << szWhat << " square " << sq << " piece " << std::hex << got;
        }
    }

    CChrono chrono;
    CTestEngine engine{&chrono};
    CBoardWin board{&engine};
};

// Presses a button of the modal dialog up when the timeout fires.
struct CPress {
    const char* szTitle;
    const char* szButton;
    // Set once the wanted button's callback has run.
    int         fPressed = 0;
    // Set once the modal window with the wanted title is found.
    int         fSeen = 0;
};

// Runs as a toolkit timeout while the modal dialog's loop is running. Until the modal window's
// label equals szTitle, it re-arms itself every 0.05 s. Then it runs the callback of the first
// direct child whose label matches szButton exactly, "&" shortcut mark included.
void PressInDialog(void* p)
{
    auto* pPress = static_cast<CPress*>(p);
    Fl_Window* pDialog = Fl::modal();
    if (!pDialog || !pDialog->label() || std::string(pDialog->label()) != pPress->szTitle) {
        Fl::repeat_timeout(0.05, PressInDialog, p);
        return;
    }
    pPress->fSeen = 1;
    for (int k = 0; k < pDialog->children(); k++) {
        Fl_Widget* pChild = pDialog->child(k);
        if (pChild->label() && std::string(pChild->label()) == pPress->szButton) {
            pChild->do_callback();
            pPress->fPressed = 1;
            return;
        }
    }
}

// However a dialog test goes, its dialog goes away.
void HideDialog(void*)
{
    // Hides whatever modal window is up, so a dialog nobody pressed cannot hold the test forever.
    if (Fl::modal())
        Fl::modal()->hide();
}

}  // namespace

TEST_F(BoardWindow, DragAndDropPlaysTheMoveInTheEngine)
{
    Drag("e2", "e4");
    // The first 47 characters are the piece placement and the side to move, leaving castling
    // rights and counters aside.
    EXPECT_EQ(FEN().substr(0, 47), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b");
    EXPECT_EQ(board.LastFrom(), Sq("e2"));
    EXPECT_EQ(board.LastTo(), Sq("e4"));
    Drag("g8", "f6");
    EXPECT_EQ(engine.position.Board[Sq("f6")], Knight + BlackBit);
}

// Every refused drop leaves the position unchanged, and LastFrom stays -1 because no move has been
// played.
TEST_F(BoardWindow, DropsThatMatchNoLegalMoveAreRefused)
{
    const std::string start = FEN();
    struct {
        const char* szFrom;
        const char* szTo;
    } tCases[] = {
        {"e2", "e5"},   // too far
        {"e7", "e5"},   // not the side to move
        {"e2", "e2"},   // dropped where it was picked up
        {"e1", "e2"},   // onto its own piece
        {"e4", "e5"},   // no piece to pick up
    };
    for (const auto& c : tCases)
        Drag(c.szFrom, c.szTo);
    // Dropped off the board.
    Mouse(board.Window(), FL_PUSH, CentreX(Sq("d2")), CentreY(Sq("d2")));
    // The release is to the right of the window's width, off the board.
    Mouse(board.Window(), FL_RELEASE, board.Window()->w() + 20, 10);
    EXPECT_EQ(FEN(), start);
    EXPECT_EQ(board.LastFrom(), -1);
    // The piece went back where it was: drawn on its square again.
    CheckShot(TakeShot(board), 0, "after refused drops");
}

// Only the king's or the pawn's two squares are dragged. The rook move and the removal of the
// taken pawn come from the legal move that matches the drop.
TEST_F(BoardWindow, CastlingAndEnPassantAreCompletedFromTheLegalMoves)
{
    SetFEN("r3k2r/pppp1ppp/8/8/4pP2/8/PPPPP1PP/R3K2R b KQkq f3 0 1");
    Drag("e4", "f3");
    EXPECT_EQ(engine.position.Board[Sq("f4")], Empty);   // the pawn taken en passant
    EXPECT_EQ(engine.position.Board[Sq("f3")], Pawn + BlackBit);
    Drag("e1", "c1");
    EXPECT_EQ(engine.position.Board[Sq("d1")], Rook);
    Drag("e8", "g8");
    EXPECT_EQ(engine.position.Board[Sq("f8")], Rook + BlackBit);
}

TEST_F(BoardWindow, PromotionAsksForThePieceAndCancelPlaysNothing)
{
    SetFEN("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    // The dialog is found by its title and the button by its exact label.
    CPress cancel{"Promotion", "Cancel"};
    Fl::add_timeout(0.05, PressInDialog, &cancel);
    // The five-second timeout is a backstop. Both timeouts are removed after the drag so neither
    // can fire during a later test.
    Fl::add_timeout(5.0, HideDialog);
    Drag("e7", "e8");
    Fl::remove_timeout(HideDialog);
    Fl::remove_timeout(PressInDialog);
    // fPressed is checked after the drag, which relies on the drag returning only once the dialog
    // has closed.
    EXPECT_TRUE(cancel.fPressed);
    EXPECT_EQ(engine.position.Board[Sq("e7")], Pawn);
    EXPECT_EQ(engine.position.Board[Sq("e8")], Empty);

    CPress knight{"Promotion", "K&night"};
    Fl::add_timeout(0.05, PressInDialog, &knight);
    Fl::add_timeout(5.0, HideDialog);
    Drag("e7", "e8");
    Fl::remove_timeout(HideDialog);
    Fl::remove_timeout(PressInDialog);
    EXPECT_TRUE(knight.fPressed);
    EXPECT_EQ(engine.position.Board[Sq("e8")], Knight);
    // After White's promotion, the side to move has become 1.
    EXPECT_EQ(engine.position.Player, 1);
}

TEST_F(BoardWindow, ScreenshotsInBothOrientationsMatchThePosition)
{
    SetFEN("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    CShot white = TakeShot(board);
    // The shots are also written as PPM files in the working directory, to be looked at by hand.
    white.SavePPM("board-white.ppm");
    CheckShot(white, 0, "White's side");

    // "f" flips the board, and Key returns 1 when the window handled the key.
    EXPECT_EQ(Key(board.Window(), 'f'), 1);
    EXPECT_TRUE(board.IsFlipped());
    CShot black = TakeShot(board);
    black.SavePPM("board-black.ppm");
    CheckShot(black, 1, "Black's side");

    // New colours are drawn at once.
    board.SetColors(0x4080C0, 0x204060);
    // CheckShot takes the square colours from LightRGB and DarkRGB, so this passes only if they
    // report what SetColors set and the window has redrawn.
    CheckShot(TakeShot(board), 1, "new colours");
}

TEST_F(BoardWindow, HighlightMarksTheLastMoveUntilSwitchedOff)
{
    Drag("g1", "f3");
    CShot shot = TakeShot(board);
    int x, y;
    board.SquareCorner(Sq("g1"), x, y);
    // g1 is file 6, rank 0, an even sum, so it is a dark square.
    uint32_t plain = board.DarkRGB();   // g1 is dark
    // A distance above 30 from the plain colour shows the highlight on the square the knight left.
    EXPECT_GT(ColorDistance(shot.At(x + 2, MenuOffset() + y + 2), plain), 30);
    EXPECT_EQ(Key(board.Window(), 'h'), 1);
    EXPECT_FALSE(board.IsHighlighting());
    CheckShot(TakeShot(board), 0, "no highlight");
}

TEST_F(BoardWindow, AutoSizeFollowsTheWindowAndOffGoesBackToTheDefault)
{
    EXPECT_EQ(board.SquareSize(), CBoardWin::DefaultSquare);
    board.SetClientSize(640, 560);
    // A 640 by 560 client gives 70-pixel squares: 560 / 8 = 70, while 640 / 8 would be 80.
    EXPECT_EQ(board.SquareSize(), 70);
    // A point 5 pixels inside the board's top left corner is a8 while the board is not flipped.
    EXPECT_EQ(board.SquareAt(board.BoardX() + 5, board.BoardY() + 5), Sq("a8"));
    CheckShot(TakeShot(board), 0, "auto-sized");
    EXPECT_EQ(Key(board.Window(), 's'), 1);
    EXPECT_FALSE(board.IsAutoSized());
    EXPECT_EQ(board.SquareSize(), CBoardWin::DefaultSquare);
    EXPECT_EQ(board.ClientWidth(), 8 * CBoardWin::DefaultSquare);
    // Points outside the board give -1.
    EXPECT_EQ(board.SquareAt(-1, 0), -1);
}
