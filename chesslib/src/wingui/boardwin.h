// "Board": the engine's position in a window. Pieces are moved with the
// mouse (the drop is completed from the legal moves, a promotion asks for
// its piece) and the move is played in the engine.
#pragma once

#include <FL/Fl_Menu_Item.H>

#include <cstdint>

#include "chesslib/engine.h"
#include "wingui/subwin.h"

class CBoardWin : public CSubWindow, public CEngineListener {
public:
    static constexpr int DefaultSquare = 48;

    explicit CBoardWin(CEngine* pEngine);

    // Creates the window (hidden).
    void Create();

    // Options
    void Flip();
    void SwitchHighlight();
    void SwitchAutoSize();
    void ChooseDarkColor();
    void ChooseLightColor();
    void SetColors(uint32_t rgbLight, uint32_t rgbDark);
    int  IsFlipped() const { return fFlipped; }
    int  IsHighlighting() const { return fHighlight; }
    int  IsAutoSized() const { return fAutoSize; }
    uint32_t LightRGB() const { return rgbLight; }
    uint32_t DarkRGB() const { return rgbDark; }

    // Geometry: the side of a square, the board's top-left corner in the
    // client area and the square under a client point (-1 off the board).
    int SquareSize() const;
    int BoardX() const;
    int BoardY() const;
    int SquareAt(int x, int y) const;
    // Client coordinates of a square's top-left corner.
    void SquareCorner(int sq, int& x, int& y) const;

    // The last move played (-1 when none), which the highlight marks.
    int  LastFrom() const { return sqLastFrom; }
    int  LastTo() const { return sqLastTo; }

    // Asks for the piece of a promotion: Queen, Rook, Bishop, Knight, or -1.
    static int AskPromotion();

    // Engine events
    void OnMoveMade(const CMove& mv) override;
    void OnPositionSet() override;

protected:
    void Paint(int x, int y, int w, int h) override;
    int  Handle(int event) override;
    void OnResize() override;

private:
    void Drop(int sqTo);
    void PopupMenu();
    void ChooseColor(uint32_t& rgb, const char* szTitle);

    Fl_Menu_Item tItems[9];
    uint32_t rgbLight = 0xEED8B0;
    uint32_t rgbDark = 0xA8784C;
    int fFlipped = 0;
    int fHighlight = 1;
    int fAutoSize = 1;
    // The last move, for highlighting (-1: none)
    int sqLastFrom = -1;
    int sqLastTo = -1;
    // Dragging: the square picked up (-1: none) and the pointer
    int sqDrag = -1;
    int xDrag = 0;
    int yDrag = 0;
};
