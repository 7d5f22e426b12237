// Attack patterns around a king, shared by the king-safety term and its diagnostics.
#pragma once

#include <cstdint>

// For a difference (attacker square - king square) + 119: the piece kinds
// (RookMover, BishopMover, KnightBit) that attack a square next to the king
// from there on an empty board, and the unit step a slider takes towards it.
struct CKingZoneAttack {
    uint8_t kinds;
    int8_t  stepBishop;
    int8_t  stepRook;
};
extern CKingZoneAttack tKingZone[239];
void BuildKingZoneTable();
