#include "chesslib/position.h"

#include <cstdio>
#include <ostream>

#include "util/fatal.h"
#include "util/random.h"

namespace {

constexpr char kszSourceName[] = "chesslib/position";

// FEN letter by piece code; padded so that any code masked to 5 bits is safe.
constexpr char tcFENLetter[] = "KQR.B.N.P.......kqr.b.n.p.......";
// Display letter: pawns as '#' and '=' so that they stand out from pieces.
constexpr char tcBoardLetter[] = "KQR.B.N.#.......kqr.b.n.=.......";

constexpr int HashEntries = 1669;
constexpr int HashEnPassant = 1600;
constexpr int HashWhiteToMove = 1664;
constexpr int HashWhiteOO = 1665;
constexpr int HashWhiteOOO = 1666;
constexpr int HashBlackOO = 1667;
constexpr int HashBlackOOO = 1668;

struct CHashKeys {
    uint32_t tlo[HashEntries];
    uint32_t thi[HashEntries];

    CHashKeys()
    {
        // The order of the draws is part of the book file format: changing
        // it changes every key.
        CRandom rnd;
        auto draw = [&](int i) {
            tlo[i] = rnd.NextWord();
            thi[i] = rnd.NextWord();
        };
        for (int i = 1624; i >= 0; i--)
            draw(i);
        for (int i = 1664; i >= 1600; i--)
            draw(i);
        for (int i = 1664; i <= 1668; i++)
            draw(i);
    }
};

const CHashKeys& HashKeys()
{
    static const CHashKeys keys;
    return keys;
}

// Edge bits of a square: 1 file a, 2 rank 8, 4 file h, 8 rank 1. A step in
// a direction named by the edges that stop it is possible when the square
// has none of those bits.
constexpr uint8_t EdgeBits(int sq)
{
    return static_cast<uint8_t>(((sq & 7) == 0 ? 1 : 0) | ((sq >> 3) == 7 ? 2 : 0) |
                                ((sq & 7) == 7 ? 4 : 0) | ((sq >> 3) == 0 ? 8 : 0));
}

struct CEdgeTable {
    uint8_t t[64];
    constexpr CEdgeTable() : t()
    {
        for (int sq = 0; sq < 64; sq++)
            t[sq] = EdgeBits(sq);
    }
};
constexpr CEdgeTable tEdge;

struct CStep {
    int     delta;
    uint8_t edges;
};
constexpr CStep tKing[8] = {{8, 2}, {9, 6}, {1, 4}, {-7, 12}, {-8, 8}, {-9, 9}, {-1, 1}, {7, 3}};
constexpr CStep tOrtho[4] = {{8, 2}, {1, 4}, {-8, 8}, {-1, 1}};
constexpr CStep tDiag[4] = {{9, 6}, {-7, 12}, {-9, 9}, {7, 3}};

// Knight squares of each square, ended by -1: a jump crosses up to two
// files, which one edge bit per square cannot guard, so they are listed.
struct CKnightTable {
    int8_t t[64][9];
    constexpr CKnightTable() : t()
    {
        constexpr int tdFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
        constexpr int tdRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};
        for (int sq = 0; sq < 64; sq++) {
            int n = 0;
            for (int i = 0; i < 8; i++) {
                int file = (sq & 7) + tdFile[i], rank = (sq >> 3) + tdRank[i];
                if (file >= 0 && file < 8 && rank >= 0 && rank < 8)
                    t[sq][n++] = static_cast<int8_t>(rank * 8 + file);
            }
            t[sq][n] = -1;
        }
    }
};
constexpr CKnightTable tKnight;

}  // namespace

const int8_t* KnightTargets(int sq)
{
    return tKnight.t[sq];
}

void InitPositionHashKeys()
{
    HashKeys();
}

void CPosition::Reset()
{
    static constexpr uint8_t tBack[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    Clear();
    for (int f = 0; f < 8; f++) {
        Board[f] = tBack[f];
        Board[8 + f] = Pawn;
        Board[48 + f] = Pawn | BlackBit;
        Board[56 + f] = tBack[f] | BlackBit;
    }
    BlackOO = WhiteOO = BlackOOO = WhiteOOO = 1;
}

void CPosition::Clear()
{
    std::memset(Board, Empty, sizeof Board);
    Player = 0;
    BlackOO = WhiteOO = BlackOOO = WhiteOOO = 0;
    EnPassant = 0;
    Reversibles = 0;
    MoveNumber = 1;
}

namespace {

// A decimal counter of the FEN tail. Reads blanks, a sign and digits,
// saturating at the int range; 0 when there is no number (the value stays).
int ReadCounter(const char*& p, int32_t& value)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    const char* q = p;
    int sign = 1;
    if (*q == '-' || *q == '+') {
        if (*q == '-') sign = -1;
        q++;
    }
    if (*q < '0' || *q > '9')
        return 0;
    long long v = 0;
    while (*q >= '0' && *q <= '9') {
        if (v <= 2147483648LL)
            v = v * 10 + (*q - '0');
        q++;
    }
    v *= sign;
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483648LL) v = -2147483648LL;
    value = static_cast<int32_t>(v);
    p = q;
    return 1;
}

int PieceOfLetter(char c)
{
    switch (c) {
    case 'K': return King;
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    case 'P': return Pawn;
    case 'k': return King | BlackBit;
    case 'q': return Queen | BlackBit;
    case 'r': return Rook | BlackBit;
    case 'b': return Bishop | BlackBit;
    case 'n': return Knight | BlackBit;
    case 'p': return Pawn | BlackBit;
    default: return -1;
    }
}

// Counters from a FEN may start anywhere; they stop at the top of their range.
inline int32_t Incremented(int32_t n) { return n < INT32_MAX ? n + 1 : n; }

}  // namespace

int CPosition::SetFEN(const char* szText, int fEPD)
{
    Clear();
    if (!szText)
        return 1;
    const char* p = szText;

    // 1. Board, from a8 rank by rank. A square is written only while the
    // file is inside the rank, so no text can reach outside the board.
    int rank = 7, file = 0;
    for (;;) {
        if (file == 8 && rank > 0) {
            // A full rank: the slash is optional.
            if (*p == '/') p++;
            rank--;
            file = 0;
            continue;
        }
        if (file >= 8) {
            // After rank 1, or a rank overfilled by a digit.
            if (*p != ' ') return 1;
            p++;
            break;
        }
        char c = *p;
        if (c == ' ') {
            p++;
            break;
        }
        if (c == '/') {
            p++;
            if (rank == 0) {
                // Leaving rank 1 ends the board like a full rank 1 does.
                if (*p != ' ') return 1;
                p++;
                break;
            }
            rank--;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
            p++;
            continue;
        }
        if (c == '.') {
            file++;
            p++;
            continue;
        }
        int piece = PieceOfLetter(c);
        if (piece < 0)
            return 1;
        Board[rank * 8 + file] = static_cast<uint8_t>(piece);
        file++;
        p++;
    }

    // 2. Side to move
    if (*p == 'w') Player = 0;
    else if (*p == 'b') Player = 1;
    else return 1;
    p++;
    if (*p != ' ')
        return 1;
    p++;

    // 3. Castling rights
    for (;; p++) {
        char c = *p;
        if (c == 'K') WhiteOO = 1;
        else if (c == 'Q') WhiteOOO = 1;
        else if (c == 'k') BlackOO = 1;
        else if (c == 'q') BlackOOO = 1;
        else if (c == '-' || c == '.') {
        } else
            break;
    }
    if (*p)
        p++;   // the character that ended the field (never the terminator)

    // 4. En passant: only the file is read; the rank follows from the side.
    while (*p && *p != ' ') {
        char c = *p;
        if (c == '-' || c == '.') {
            EnPassant = 0;
            p++;
        } else if (c >= 'a' && c <= 'h') {
            EnPassant = static_cast<uint8_t>((c - 'a') + (Player == 0 ? 40 : 16));
            p++;
            if (*p) p++;
        } else
            return 1;
    }

    // 5. Counters (FEN only)
    if (fEPD)
        return 0;
    if (ReadCounter(p, Reversibles))
        ReadCounter(p, MoveNumber);
    return 0;
}

void CPosition::GetFEN(char* szBuffer, int fEPD) const
{
    // Built in a buffer large enough for any field values, then cut to the
    // size callers reserve: only absurd counters on a crowded board reach it.
    char sz[160];
    int n = 0;
    for (int rank = 7; rank >= 0; rank--) {
        int empties = 0;
        for (int file = 0; file < 8; file++) {
            uint8_t piece = Board[rank * 8 + file];
            if (piece == Empty) {
                empties++;
                continue;
            }
            if (empties) sz[n++] = static_cast<char>('0' + empties);
            empties = 0;
            sz[n++] = tcFENLetter[piece & 31];
        }
        if (empties) sz[n++] = static_cast<char>('0' + empties);
        if (rank) sz[n++] = '/';
    }
    sz[n++] = ' ';
    sz[n++] = Player ? 'b' : 'w';
    sz[n++] = ' ';
    int nCastle = n;
    if (WhiteOO) sz[n++] = 'K';
    if (WhiteOOO) sz[n++] = 'Q';
    if (BlackOO) sz[n++] = 'k';
    if (BlackOOO) sz[n++] = 'q';
    if (n == nCastle) sz[n++] = '-';
    sz[n++] = ' ';
    if (EnPassant) {
        sz[n++] = static_cast<char>('a' + (EnPassant & 7));
        sz[n++] = static_cast<char>('1' + ((EnPassant >> 3) & 7));
    } else
        sz[n++] = '-';
    sz[n] = 0;
    if (!fEPD)
        std::snprintf(sz + n, sizeof sz - n, " %d %d", static_cast<int>(Reversibles),
                      static_cast<int>(MoveNumber));
    size_t len = std::strlen(sz);
    if (len > FENBufferSize - 1) len = FENBufferSize - 1;
    std::memcpy(szBuffer, sz, len);
    szBuffer[len] = 0;
}

void CPosition::Play(const CMove& mv)
{
    const int from = mv.From & 63, to = mv.To & 63;

    // 1. Null move
    if (mv.From == mv.To) {
        Player ^= 1;
        EnPassant = 0;
        if (Player == 0) MoveNumber = Incremented(MoveNumber);
        return;
    }

    // 2.-3.
    Reversibles = Incremented(Reversibles);
    if (Board[to] != Empty) Reversibles = 0;
    Board[to] = Board[from];
    Board[from] = Empty;

    // 4. Special moves
    switch (mv.Special) {
    case SpecialNone:
        break;
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
        Board[to] = static_cast<uint8_t>(Player * 16 + (mv.Special & 7));
        break;
    case SpecialEnPassant: {
        // The captured pawn stands behind the destination; a move from
        // outside that cannot be en passant must not reach off the board.
        int sq = Player == 0 ? to - 8 : to + 8;
        if (sq >= 0 && sq < 64) Board[sq] = Empty;
        break;
    }
    case SpecialQueenSide: {
        int base = Player == 0 ? 0 : 56;
        Board[base + 3] = Board[base];
        Board[base] = Empty;
        break;
    }
    case SpecialKingSide: {
        int base = Player == 0 ? 0 : 56;
        Board[base + 5] = Board[base + 7];
        Board[base + 7] = Empty;
        break;
    }
    default:
        FATAL_UNEXPECTED();
    }
    if (mv.Special) Reversibles = 0;

    // 5. Side and move number
    Player ^= 1;
    if (Player == 0) MoveNumber = Incremented(MoveNumber);

    // 6. Castling rights follow the squares, whichever piece moves.
    if (from == 0 || to == 0) WhiteOOO = 0;
    if (from == 7 || to == 7) WhiteOO = 0;
    if (from == 4) WhiteOO = WhiteOOO = 0;
    if (from == 56 || to == 56) BlackOOO = 0;
    if (from == 63 || to == 63) BlackOO = 0;
    if (from == 60) BlackOO = BlackOOO = 0;

    // 7. En passant only when an enemy pawn stands ready to take.
    EnPassant = 0;
    uint8_t piece = Board[to];
    if (piece != Empty && IsPawn(piece)) {
        Reversibles = 0;
        if (!(piece & BlackBit)) {
            if (to == from + 16) {
                const uint8_t enemy = Pawn | BlackBit;
                if ((to > 24 && Board[to - 1] == enemy) || (to < 31 && Board[to + 1] == enemy))
                    EnPassant = static_cast<uint8_t>(to - 8);
            }
        } else if (to == from - 16) {
            const uint8_t enemy = Pawn;
            if ((to > 32 && Board[to - 1] == enemy) || (to < 39 && Board[to + 1] == enemy))
                EnPassant = static_cast<uint8_t>(to + 8);
        }
    }
}

int CPosition::IsAttacked(int sq, int colour) const
{
    if (sq < 0 || sq > 63)
        return 0;
    const uint8_t bit = colour ? BlackBit : 0;
    const int file = sq & 7;

    // Pawns
    if (colour) {
        const uint8_t pawn = Pawn | BlackBit;
        if (sq <= 47) {
            if (file != 0 && Board[sq + 7] == pawn) return 1;
            if (file != 7 && Board[sq + 9] == pawn) return 1;
        }
    } else if (sq > 15) {
        if (file != 0 && Board[sq - 9] == Pawn) return 1;
        if (file != 7 && Board[sq - 7] == Pawn) return 1;
    }

    // Knights
    const uint8_t knight = Knight | bit;
    for (const int8_t* pt = KnightTargets(sq); *pt >= 0; pt++)
        if (Board[*pt] == knight) return 1;

    // King
    const uint8_t king = King | bit;
    const uint8_t edges = tEdge.t[sq];
    for (const CStep& s : tKing)
        if (!(edges & s.edges) && Board[sq + s.delta] == king) return 1;

    // Sliders
    const uint8_t queen = Queen | bit, rook = Rook | bit, bishop = Bishop | bit;
    for (const CStep& s : tOrtho) {
        int t = sq;
        while (!(tEdge.t[t] & s.edges)) {
            t += s.delta;
            uint8_t piece = Board[t];
            if (piece == Empty) continue;
            if (piece == queen || piece == rook) return 1;
            break;
        }
    }
    for (const CStep& s : tDiag) {
        int t = sq;
        while (!(tEdge.t[t] & s.edges)) {
            t += s.delta;
            uint8_t piece = Board[t];
            if (piece == Empty) continue;
            if (piece == queen || piece == bishop) return 1;
            break;
        }
    }
    return 0;
}

int CPosition::IsInCheck() const
{
    const uint8_t king = Player ? (King | BlackBit) : King;
    for (int sq = 0; sq < 64; sq++)
        if (Board[sq] == king)
            return IsAttacked(sq, Player ^ 1);
    return 0;
}

int CPosition::IsLegal() const
{
    if (MoveNumber < 1)
        return 0;
    int nWhiteKings = 0, nBlackKings = 0, sqWhiteKing = -1, sqBlackKing = -1;
    for (int sq = 0; sq < 64; sq++) {
        uint8_t piece = Board[sq];
        if (piece == Empty) continue;
        if (IsPawn(piece) && (sq < 8 || sq >= 56)) return 0;
        if (piece == King) {
            nWhiteKings++;
            sqWhiteKing = sq;
        } else if (piece == (King | BlackBit)) {
            nBlackKings++;
            sqBlackKing = sq;
        }
    }
    if (nWhiteKings != 1 || nBlackKings != 1)
        return 0;
    if (IsAttacked(Player ? sqWhiteKing : sqBlackKing, Player))
        return 0;
    if (WhiteOO && (Board[4] != King || Board[7] != Rook)) return 0;
    if (WhiteOOO && (Board[4] != King || Board[0] != Rook)) return 0;
    if (BlackOO && (Board[60] != (King | BlackBit) || Board[63] != (Rook | BlackBit))) return 0;
    if (BlackOOO && (Board[60] != (King | BlackBit) || Board[56] != (Rook | BlackBit))) return 0;
    return 1;
}

void CPosition::Symmetrical(CPosition& dest) const
{
    CPosition result;
    for (int sq = 0; sq < 64; sq++) {
        uint8_t piece = Board[sq ^ 56];
        result.Board[sq] = piece == Empty ? uint8_t(Empty) : static_cast<uint8_t>(piece ^ BlackBit);
    }
    result.Player = Player ^ 1;
    result.BlackOO = WhiteOO;
    result.WhiteOO = BlackOO;
    result.BlackOOO = WhiteOOO;
    result.WhiteOOO = BlackOOO;
    result.EnPassant = EnPassant ? static_cast<uint8_t>(EnPassant ^ 56) : 0;
    result.Reversibles = Reversibles;
    result.MoveNumber = MoveNumber;
    dest = result;   // dest may be this position
}

int CPosition::IsEqual(const CPosition& other) const
{
    return std::memcmp(Board, other.Board, sizeof Board) == 0 && Player == other.Player &&
           BlackOO == other.BlackOO && WhiteOO == other.WhiteOO && BlackOOO == other.BlackOOO &&
           WhiteOOO == other.WhiteOOO && EnPassant == other.EnPassant &&
           Reversibles == other.Reversibles && MoveNumber == other.MoveNumber;
}

void CPosition::HashCode(uint32_t& ul1, uint32_t& ul2) const
{
    const CHashKeys& keys = HashKeys();
    uint32_t lo = 0, hi = 0;
    auto add = [&](int i) {
        lo ^= keys.tlo[i];
        hi ^= keys.thi[i];
    };
    for (int sq = 0; sq < 64; sq++) {
        uint8_t piece = Board[sq];
        // Only the 25 piece codes have keys; anything else cannot come from
        // the parser or from moves, and must not index past the table.
        if (piece <= 24) add(25 * sq + piece);
    }
    add(HashEnPassant + (EnPassant & 63));
    if (Player == 0) add(HashWhiteToMove);
    if (WhiteOO) add(HashWhiteOO);
    if (WhiteOOO) add(HashWhiteOOO);
    if (BlackOO) add(HashBlackOO);
    if (BlackOOO) add(HashBlackOOO);
    ul1 = lo;
    ul2 = hi;
}

void CPosition::Display(std::ostream& out) const
{
    out << "\n     a b c d e f g h\n\n";
    for (int rank = 7; rank >= 0; rank--) {
        char cRank = static_cast<char>('1' + rank);
        out << "  " << cRank << "  ";
        for (int file = 0; file < 8; file++) {
            uint8_t piece = Board[rank * 8 + file];
            if (piece != Empty)
                out << tcBoardLetter[piece & 31] << ' ';
            else if ((rank + file) & 1)
                out << ". ";
            else
                out << "  ";
        }
        out << ' ' << cRank << '\n';
    }
    out << "\n     a b c d e f g h\n\n";
}
