// The piece images: silhouettes drawn with the toolkit's vector primitives,
// so they scale with the board and belong to nobody else.
#pragma once

#include <cstdint>

// Draws the piece (chess library code, Black + 16) in the square whose
// top-left corner is (x, y) and whose side is size pixels. Every piece
// covers the point (size / 2, size * 5 / 8) of its square with its fill
// colour, which the board's tests sample.
void DrawPiece(uint8_t piece, int x, int y, int size);

// Fill colours of the pieces (RGB).
constexpr uint32_t WhitePieceRGB = 0xF8F8F0;
constexpr uint32_t BlackPieceRGB = 0x202020;
