/*
 * Draws chess pieces as vector silhouettes on a unit square. DrawPiece pushes a transform that
 * maps 0..1 onto the target square and draws the piece's outline with Shape, plus any discs or
 * strokes. It then draws the common base and restores the matrix and line style. Shape fills a
 * polygon and traces the same points as a closed outline; Disc does the same for a circle. Only
 * the piece's black bit chooses the colours.
 */
#include "wingui/pieces.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <initializer_list>

#include "chesslib/position.h"

namespace {

// A vertex in unit-square coordinates, which the pushed matrix scales to pixels.
struct Point {
    float x, y;
};

// Outlines on a 0..1 square, y downwards. The base of every piece spans
// the lower third so that the sampled point is always inside.
const Point tBase[] = {{0.22f, 0.88f}, {0.78f, 0.88f}, {0.78f, 0.80f}, {0.70f, 0.74f}, {0.30f, 0.74f}, {0.22f, 0.80f}};
// The bodies reach down to y = 0.76, below the base's top at 0.74. The base is drawn last, so it
// covers the join and no gap shows.
const Point tPawnBody[] = {{0.34f, 0.76f}, {0.66f, 0.76f}, {0.58f, 0.50f}, {0.42f, 0.50f}};
const Point tRook[] = {{0.30f, 0.76f}, {0.70f, 0.76f}, {0.66f, 0.34f}, {0.72f, 0.34f}, {0.72f, 0.18f},
                       {0.63f, 0.18f}, {0.63f, 0.25f}, {0.55f, 0.25f}, {0.55f, 0.18f}, {0.45f, 0.18f},
                       {0.45f, 0.25f}, {0.37f, 0.25f}, {0.37f, 0.18f}, {0.28f, 0.18f}, {0.28f, 0.34f},
                       {0.34f, 0.34f}};
const Point tKnight[] = {{0.28f, 0.76f}, {0.74f, 0.76f}, {0.72f, 0.50f}, {0.66f, 0.30f}, {0.54f, 0.18f},
                         {0.48f, 0.12f}, {0.45f, 0.20f}, {0.36f, 0.26f}, {0.24f, 0.42f}, {0.24f, 0.50f},
                         {0.32f, 0.52f}, {0.44f, 0.44f}, {0.46f, 0.52f}, {0.34f, 0.64f}};
const Point tBishop[] = {{0.34f, 0.76f}, {0.66f, 0.76f}, {0.62f, 0.62f}, {0.68f, 0.46f}, {0.60f, 0.30f},
                         {0.50f, 0.20f}, {0.40f, 0.30f}, {0.32f, 0.46f}, {0.38f, 0.62f}};
const Point tQueen[] = {{0.28f, 0.76f}, {0.72f, 0.76f}, {0.80f, 0.26f}, {0.65f, 0.52f}, {0.60f, 0.20f},
                        {0.50f, 0.50f}, {0.40f, 0.20f}, {0.35f, 0.52f}, {0.20f, 0.26f}};
const Point tKing[] = {{0.28f, 0.76f}, {0.72f, 0.76f}, {0.76f, 0.44f}, {0.62f, 0.36f}, {0.54f, 0.40f},
                       {0.54f, 0.28f}, {0.62f, 0.28f}, {0.62f, 0.22f}, {0.54f, 0.22f}, {0.54f, 0.12f},
                       {0.46f, 0.12f}, {0.46f, 0.22f}, {0.38f, 0.22f}, {0.38f, 0.28f}, {0.46f, 0.28f},
                       {0.46f, 0.40f}, {0.38f, 0.36f}, {0.24f, 0.44f}};

// A complex polygon is used so that concave outlines, such as the rook's battlements and the
// knight's head, fill correctly. The loop then redraws the same vertices as the border.
template <size_t N>
void Shape(const Point (&t)[N], Fl_Color fill, Fl_Color line)
{
    fl_color(fill);
    fl_begin_complex_polygon();
    for (const Point& p : t)
        fl_vertex(p.x, p.y);
    fl_end_complex_polygon();
    fl_color(line);
    fl_begin_loop();
    for (const Point& p : t)
        fl_vertex(p.x, p.y);
    fl_end_loop();
}

// fl_circle inside a polygon gives a filled disc and inside a loop its outline, both through the
// current transform.
void Disc(float x, float y, float r, Fl_Color fill, Fl_Color line)
{
    fl_color(fill);
    fl_begin_polygon();
    fl_circle(x, y, r);
    fl_end_polygon();
    fl_color(line);
    fl_begin_loop();
    fl_circle(x, y, r);
    fl_end_loop();
}

}  // namespace

void DrawPiece(uint8_t piece, int x, int y, int size)
{
    // Empty squares, and squares smaller than 4 pixels, draw nothing.
    if (piece == Empty || size < 4)
        return;
    const int fBlack = piece & BlackBit;
    // These fills match WhitePieceRGB and BlackPieceRGB in the header, which the board's tests
    // sample, so the two must change together. Outlines are light on black pieces and dark on
    // white ones.
    const Fl_Color fill = fBlack ? fl_rgb_color(0x20, 0x20, 0x20) : fl_rgb_color(0xF8, 0xF8, 0xF0);
    const Fl_Color line = fBlack ? fl_rgb_color(0xC0, 0xC0, 0xC0) : fl_rgb_color(0x10, 0x10, 0x10);

    fl_push_matrix();
    fl_translate(x, y);
    fl_scale(size, size);
    // Outlines become 2 pixels wide from 40-pixel squares upward.
    fl_line_style(FL_SOLID, size >= 40 ? 2 : 1);
    // The low four bits pick the kind. Any kind not listed is drawn as a king.
    switch (piece & 15) {
    case Pawn:
        Shape(tPawnBody, fill, line);
        Disc(0.5f, 0.40f, 0.13f, fill, line);
        break;
    case Rook:
        Shape(tRook, fill, line);
        break;
    case Knight:
        Shape(tKnight, fill, line);
        // The eye is filled in the outline colour so it shows against the body.
        Disc(0.47f, 0.30f, 0.025f, line, line);   // the eye
        break;
    case Bishop:
        Shape(tBishop, fill, line);
        Disc(0.5f, 0.15f, 0.05f, fill, line);
        fl_color(line);
        fl_begin_line();
        fl_vertex(0.44f, 0.38f);
        fl_vertex(0.56f, 0.48f);
        fl_end_line();
        break;
    case Queen:
        Shape(tQueen, fill, line);
        for (float fx : {0.20f, 0.40f, 0.60f, 0.80f})
            Disc(fx, fx == 0.20f || fx == 0.80f ? 0.24f : 0.18f, 0.04f, fill, line);
        break;
    case King:
    default:
        Shape(tKing, fill, line);
        break;
    }
    Shape(tBase, fill, line);
    // Resetting to style 0 returns FLTK to the default line, so later drawing is not left with the
    // widened pen.
    fl_line_style(0);
    fl_pop_matrix();
}
