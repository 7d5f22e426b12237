// Move texts: writing a move in four styles, the protocols' coordinates,
// printing by annotation state, and reading basic notation and SAN.
#pragma once

#include <iosfwd>
#include <string>

#include "chesslib/position.h"

// Styles of MoveToText
enum { StyleSAN = 0, StyleLong = 1, StyleBasic = 2, StyleCoordinates = 3 };

// Size of a move text buffer, terminator included (the longest text has 8).
constexpr int MoveTextSize = 12;

// Writes the move in the style into szBuffer (at least MoveTextSize bytes).
void        MoveToText(const CMove& mv, int style, char* szBuffer);
std::string MoveToText(const CMove& mv, int style);
// Lower-case coordinates for the engine protocols ("e7e8q").
void        MoveToCoordinates(const CMove& mv, char* szBuffer);
std::string MoveToCoordinates(const CMove& mv);
// Basic notation for a move not yet annotated (or with Flags 0), else SAN.
void        PrintMove(std::ostream& out, const CMove& mv);

// 0 and mv set, or 1 when the text is refused.
int ParseBasic(const char* szText, CMove& mv);
int ParseSAN(const CPosition& pos, const char* szText, CMove& mv);
