// The two file formats our generator writes, and how a distance to mate is
// kept in each.
//
// Own files (.tbw/.tbb): a 32-byte header, then one signed byte per index:
// 127 no position, 0 draw, 127 - m mate in m moves, -126 + m mated in m.
//
// Probed files (.nbw/.nbb): a 64-byte header, the offsets of the blocks of
// 8192 positions, then the blocks, each deflated when that makes it smaller.
// One byte per position: 0 draw, m mate in m moves, 128 + m mated in m,
// 255 no position. A CRC-32 of the whole file (its own field as zero)
// lets a careful reader refuse a damaged copy.
#pragma once

#include <climits>
#include <cstdint>

namespace Tb {

// The generator's distances: 0 draw, n > 0 win in n plies, -(n + 1) lost
// in n plies.
constexpr int16_t Broken = INT16_MIN;

constexpr char   kszOwnMagic[] = "QTB1";
constexpr int    OwnHeaderSize = 32;
constexpr int8_t OwnUnknown = 127;
constexpr int    OwnMaxMoves = 125;

constexpr char     kszNbMagic[] = "QNB1";
constexpr int      NbHeaderSize = 64;
constexpr uint32_t NbBlockSize = 8192;
constexpr uint8_t  NbNone = 255;
constexpr int      NbMaxMoves = 126;

// Header fields (little-endian):
// own: magic[4] side[1] men[1] pad[2] name[8] size[4] pad[12]
// nb:  magic[4] side[1] men[1] pad[2] name[8] size[4] blocksize[4]
//      blocks[4] crc[4] pad[32]
constexpr int HdrSide = 4, HdrMen = 5, HdrName = 8, HdrSize = 16;
constexpr int NbHdrBlockSize = 20, NbHdrBlocks = 24, NbHdrCrc = 28;

inline int MovesOfWin(int plies) { return (plies + 1) / 2; }
inline int MovesOfLoss(int plies) { return plies / 2; }

inline int8_t ToOwnByte(int16_t v)
{
    if (v == Broken) return OwnUnknown;
    if (v == 0) return 0;
    if (v > 0) return static_cast<int8_t>(127 - MovesOfWin(v));
    return static_cast<int8_t>(-126 + MovesOfLoss(-v - 1));
}

inline int16_t FromOwnByte(int8_t b)
{
    if (b == OwnUnknown) return Broken;
    if (b == 0) return 0;
    if (b > 0) return static_cast<int16_t>(2 * (127 - b) - 1);
    return static_cast<int16_t>(-(2 * (b + 126)) - 1);
}

inline uint8_t ToNbByte(int16_t v)
{
    if (v == Broken) return NbNone;
    if (v == 0) return 0;
    if (v > 0) return static_cast<uint8_t>(MovesOfWin(v));
    return static_cast<uint8_t>(128 + MovesOfLoss(-v - 1));
}

// A stored byte in the probe's scores: mate in m is 32767 - m, mated in m
// is -32766 + m, so that each ply back the rule 1 - v / -v holds exactly.
inline int NbByteToScore(uint8_t b)
{
    if (b == NbNone) return 32767;
    if (b == 0) return 0;
    if (b < 128) return 32767 - b;
    return -32766 + (b - 128);
}

inline void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint32_t GetU32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace Tb
