/*
 * Converts moves between the CMove fields and text. MoveToText writes SAN, long, basic or
 * coordinate text from From, To, Special and the annotation bits in Flags, and MoveToCoordinates
 * and PrintMove reuse the same helpers. ParseBasic turns characters straight into squares.
 * ParseSAN splits the text into a pattern and looks it up in a CMoveGenerator's lists,
 * pseudo-legal first and legal only when several moves fit, accepting exactly one match.
 */
#include "chesslib/notation.h"

#include <cstring>
#include <ostream>

#include "chesslib/movegen.h"

namespace {

// Index 0 is a placeholder and indices 1 to 6 run from king to pawn, so PawnIndex 6 picks P or p.
constexpr char tcUpper[] = "?KQRBNP";
constexpr char tcLower[] = "?kqrbnp";
// Piece index in the letter tables by piece type 0..8 (and 0 beyond).
constexpr int tIndexOfType[16] = {1, 2, 3, 3, 4, 4, 5, 5, 6, 0, 0, 0, 0, 0, 0, 0};
constexpr int PawnIndex = 6;

inline bool IsPromotion(const CMove& mv) { return (mv.Special & 0xF0) == SpecialPromotion; }
// The low three bits of Special pick the letter through tIndexOfType. The parsers' promotion
// values 17, 18, 20 and 22 give 1, 2, 4 and 6 there, which are the letters Q, R, B and N.
inline int PromotionIndex(const CMove& mv) { return tIndexOfType[mv.Special & 7]; }

// Squares are numbered file first, so sq 12 has file 12&7 = 4 and rank 12>>3 = 1, and is written
// e2.
inline char* PutSquare(char* p, int sq)
{
    *p++ = static_cast<char>('a' + (sq & 7));
    *p++ = static_cast<char>('1' + (sq >> 3));
    return p;
}

inline char* PutCheck(char* p, const CMove& mv)
{
    // Mate is written only when the check bit is also set; a mate bit alone writes nothing.
    if (mv.Flags & FlagCheck)
        *p++ = (mv.Flags & FlagMate) ? '#' : '+';
    return p;
}

}  // namespace

void MoveToText(const CMove& mv, int style, char* szBuffer)
{
    char* p = szBuffer;
    // A move from square 0 to square 0 is the null move in every style, matching what both parsers
    // return for "null".
    if (mv.From == 0 && mv.To == 0) {
        std::strcpy(szBuffer, "null");
        return;
    }
    // The piece index comes from Flags, not from a board. With Flags 0 the index would be 0 and
    // the letter '?', and PrintMove uses basic style in that case.
    const int index = mv.Flags & FlagPieceMask;
    const bool fCastling = mv.Special == SpecialKingSide || mv.Special == SpecialQueenSide;
    switch (style) {
    case StyleSAN:
    case StyleLong:
        if (fCastling) {
            std::strcpy(p, mv.Special == SpecialKingSide ? "O-O" : "O-O-O");
            p += std::strlen(p);
        } else {
            if (index != PawnIndex)
                *p++ = tcUpper[index];
            if (style == StyleSAN) {
                // A pawn capture always names its file, so the annotation's
                // file bit (set when two pawns take on one square) adds nothing.
                const bool fPawnCapture = index == PawnIndex && (mv.Flags & FlagCapture);
                if (fPawnCapture || (mv.Flags & FlagShowFile))
                    *p++ = static_cast<char>('a' + (mv.From & 7));
                if (mv.Flags & FlagShowRank)
                    *p++ = static_cast<char>('1' + (mv.From >> 3));
                if (mv.Flags & FlagCapture)
                    *p++ = 'x';
            } else {
                // The long style always writes the whole origin square, so the file and rank
                // disambiguation bits are not used here.
                p = PutSquare(p, mv.From);
                *p++ = (mv.Flags & FlagCapture) ? 'x' : '-';
            }
            p = PutSquare(p, mv.To);
            if (IsPromotion(mv)) {
                *p++ = '=';
                *p++ = tcUpper[PromotionIndex(mv)];
            }
        }
        p = PutCheck(p, mv);
        break;
    case StyleBasic:
        p = PutSquare(p, mv.From);
        p = PutSquare(p, mv.To);
        if (IsPromotion(mv)) {
            *p++ = '=';
            *p++ = tcUpper[PromotionIndex(mv)];
        } else if (mv.Special == SpecialEnPassant) {
            *p++ = 'e';
            *p++ = 'p';
        } else if (fCastling)
            *p++ = 'c';
        break;
    // No '=' is written, and the promotion letter is upper case; MoveToCoordinates writes it in
    // lower case.
    default:   // coordinates
        p = PutSquare(p, mv.From);
        p = PutSquare(p, mv.To);
        if (IsPromotion(mv))
            *p++ = tcUpper[PromotionIndex(mv)];
        break;
    }
    *p = 0;
}

std::string MoveToText(const CMove& mv, int style)
{
    char sz[MoveTextSize];
    MoveToText(mv, style, sz);
    return sz;
}

void MoveToCoordinates(const CMove& mv, char* szBuffer)
{
    char* p = PutSquare(szBuffer, mv.From);
    p = PutSquare(p, mv.To);
    if (IsPromotion(mv))
        *p++ = tcLower[PromotionIndex(mv)];
    *p = 0;
}

std::string MoveToCoordinates(const CMove& mv)
{
    char sz[MoveTextSize];
    MoveToCoordinates(mv, sz);
    return sz;
}

void PrintMove(std::ostream& out, const CMove& mv)
{
    char sz[MoveTextSize];
    // Flags 0 counts as unannotated, and so does a mate bit without the check bit. For example,
    // Flags holding only FlagCheck gives SAN.
    const bool fAnnotated = mv.Flags != 0 && (mv.Flags & (FlagCheck | FlagMate)) != FlagMate;
    MoveToText(mv, fAnnotated ? StyleSAN : StyleBasic, sz);
    out << sz;
}

int ParseBasic(const char* szText, CMove& mv)
{
    if (!szText)
        return 1;
    // Only the first four characters are compared, so any text starting with "null" reads as the
    // null move.
    if (std::strncmp(szText, "null", 4) == 0) {
        mv = CMove{0, 0, 0, 0};
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(szText);
    // Four characters are needed before any of them is read as a square.
    for (int i = 0; i < 4; i++)
        if (!p[i]) return 1;
    // For "e2": 50*8 + 101 + 23 = 524, and 524 & 255 = 12. "a1" gives 0 and "h8" gives 63, and
    // anything above 63 is refused.
    const int from = (p[1] * 8 + p[0] + 23) & 255;
    const int to = (p[3] * 8 + p[2] + 23) & 255;
    if (from > 63 || to > 63)
        return 1;
    CMove result{static_cast<uint8_t>(from), static_cast<uint8_t>(to), 0, 0};
    switch (p[4]) {
    case 'c':
        // The side is decided by the destination file alone: g means king side and any other file
        // means queen side.
        result.Special = p[2] == 'g' ? SpecialKingSide : SpecialQueenSide;
        break;
    case '=':
        switch (p[5]) {
        // An unknown letter after '=' leaves Special at 0.
        case 'Q': result.Special = 17; break;
        case 'R': result.Special = 18; break;
        case 'B': result.Special = 20; break;
        case 'N': result.Special = 22; break;
        default: break;
        }
        break;
    case 'e':
        result.Special = SpecialEnPassant;
        break;
    default:
        break;
    }
    mv = result;
    return 0;
}

namespace {

// The parts of a SAN text; -1 where a part is absent.
struct CSANPattern {
    int type = -1;        // piece type
    int file1 = -1, rank1 = -1, file2 = -1, rank2 = -1;
    int promotion = 0;    // Special of a promotion, 0 without
};

// A capital B is always a bishop, but a small b is one only on ParseSAN's second pass, because
// otherwise it is the b file. The squares are read greedily: "Nbd7" gives file1 1, file2 3 and
// rank2 6, with rank1 absent.
void ReadPattern(const char* szText, int fSmallBishop, CSANPattern& pat)
{
    const char* p = szText;
    switch (*p) {
    case 'K': case 'k': pat.type = King; p++; break;
    case 'Q': case 'q': pat.type = Queen; p++; break;
    case 'R': case 'r': pat.type = Rook; p++; break;
    case 'B': pat.type = Bishop; p++; break;
    case 'N': case 'n': pat.type = Knight; p++; break;
    case 'b':
        if (fSmallBishop) {
            pat.type = Bishop;
            p++;
        }
        break;
    default: break;
    }
    if (*p >= 'a' && *p <= 'h') pat.file1 = *p++ - 'a';
    if (*p >= '1' && *p <= '8') pat.rank1 = *p++ - '1';
    if (*p == 'x') p++;
    if (*p == '-') p++;
    if (*p >= 'a' && *p <= 'h') pat.file2 = *p++ - 'a';
    if (*p >= '1' && *p <= '8') pat.rank2 = *p++ - '1';
    if (*p == '=') p++;
    switch (*p) {
    case 'Q': case 'q': pat.promotion = 17; break;
    case 'R': case 'r': pat.promotion = 18; break;
    case 'B': case 'b': pat.promotion = 20; break;
    case 'N': case 'n': pat.promotion = 22; break;
    default: break;
    }
}

// Counts the moves of the list that fit; *pFound is the last of them.
int CountMatches(const CPosition& pos, const CMoveNode* pList, int fromFile, int fromRank,
                 int toFile, int toRank, int piece, int promotion, CMove* pFound)
{
    int n = 0;
    for (const CMoveNode* q = pList; q; q = q->pNext) {
        const CMove& mv = q->mv;
        // The destination must match exactly, while origin file, rank and piece are checked only
        // when given (>= 0). The piece is compared with the board square including its colour bit.
        if ((mv.To & 7) != toFile || (mv.To >> 3) != toRank) continue;
        if (fromFile >= 0 && (mv.From & 7) != fromFile) continue;
        if (fromRank >= 0 && (mv.From >> 3) != fromRank) continue;
        if (piece >= 0 && pos.Board[mv.From] != piece) continue;
        // Special must equal the pattern's promotion value unless the move is en passant or
        // castling.
        if (mv.Special != promotion && mv.Special != SpecialEnPassant &&
            mv.Special != SpecialKingSide && mv.Special != SpecialQueenSide)
            continue;
        n++;
        *pFound = mv;
    }
    return n;
}

}  // namespace

int ParseSAN(const CPosition& pos, const char* szText, CMove& mv)
{
    if (!szText)
        return 1;

    // 1. Castling (also with zeros, as many files write it) and the null move.
    const int sqKing = pos.Player ? 60 : 4;
    auto castle = [&](int sqTo, uint8_t special) {
        mv = CMove{static_cast<uint8_t>(sqKing), static_cast<uint8_t>(sqTo), special, 0};
        return 0;
    };
    // The three-O form is tried first because "O-O" is a prefix of it. Castling is built from the
    // text and the side to move alone, as the king moving two files from e1 or e8; the move list
    // is not consulted.
    if (!std::strncmp(szText, "O-O-O", 5) || !std::strncmp(szText, "o-o-o", 5) ||
        !std::strncmp(szText, "0-0-0", 5))
        return castle(sqKing - 2, SpecialQueenSide);
    if (!std::strncmp(szText, "O-O", 3) || !std::strncmp(szText, "o-o", 3) ||
        !std::strncmp(szText, "0-0", 3))
        return castle(sqKing + 2, SpecialKingSide);
    if (!std::strncmp(szText, "null", 4)) {
        mv = CMove{0, 0, 0, 0};
        return 0;
    }

    CMoveGenerator gen(pos);
    const int colour = pos.Player ? BlackBit : 0;
    // There are at most two passes, and the second runs only for text starting with a small b
    // whose first pass found no single move.
    for (int fSmallBishop = 0; fSmallBishop < 2; fSmallBishop++) {
        // 2.-3. The pattern, then origin and destination.
        CSANPattern pat;
        ReadPattern(szText, fSmallBishop, pat);
        int fromFile = -1, fromRank = -1, toFile = pat.file1, toRank = pat.rank1;
        // A second square turns the first into the origin: "Nbd7" has origin file b and
        // destination d7, while "e4" has the destination e4 only.
        if (pat.file2 >= 0 || pat.rank2 >= 0) {
            fromFile = pat.file1;
            fromRank = pat.rank1;
            toFile = pat.file2;
            toRank = pat.rank2;
        }
        // Without a whole destination square the text names no move (an
        // empty or stray word must not pass for the only pawn move).
        if (toFile >= 0 && toRank >= 0) {
            int type = pat.type;
            // With no piece letter and no full origin the move is a pawn's ("exd5"). A full origin
            // without a letter ("e2e4") lets any piece of the side to move fit.
            if (type < 0 && !(fromFile >= 0 && fromRank >= 0))
                type = Pawn;
            const int piece = type < 0 ? -1 : (type | colour);

            // 4.-5. Pseudo-legal matches, then legal ones when ambiguous.
            CMove found{};
            int n = CountMatches(pos, gen.GeneratePseudoLegal(), fromFile, fromRank, toFile,
                                 toRank, piece, pat.promotion, &found);
            // The legal list is generated only to settle ambiguity among pseudo-legal matches,
            // such as two knights where one is pinned. No match, or still more than one, refuses
            // this pass.
            if (n > 1)
                n = CountMatches(pos, gen.GenerateLegal(), fromFile, fromRank, toFile, toRank,
                                 piece, pat.promotion, &found);
            if (n == 1) {
                mv = found;
                return 0;
            }
        }
        // 6. A small b read as a file may have meant a bishop.
        if (szText[0] != 'b')
            break;
    }
    return 1;
}
