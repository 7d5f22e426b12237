#include "lowlevel/chlibcnv.h"

#include "chesslib/position.h"
#include "lowlevel/board.h"
#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "lowlevel/chlibcnv";

// Library Special codes of the four promotions.
constexpr int PromoteQueen = int(SpecialPromotion) + int(Queen);
constexpr int PromoteRook = int(SpecialPromotion) + int(Rook);
constexpr int PromoteBishop = int(SpecialPromotion) + int(Bishop);
constexpr int PromoteKnight = int(SpecialPromotion) + int(Knight);

// Library piece code (K 0, Q 1, R 2, B 4, N 6, P 8, +16 black) to engine code.
int EnginePiece(int code)
{
    static const int tWhite[9] = { WK, WQ, WR, 0, WB, 0, WN, 0, WP };
    if (code >= 0 && code <= 8)
        return tWhite[code];
    if (code >= 16 && code <= 24 && tWhite[code - 16])
        return (tWhite[code - 16] & ~WhitePieceBit) | BlackPieceBit;
    return 0;
}

int LibraryPiece(int piece)
{
    int code;
    switch (piece & 0x1f) {
    case KingBit:                   code = King; break;
    case RookMover | BishopMover:   code = Queen; break;
    case RookMover:                 code = Rook; break;
    case BishopMover:               code = Bishop; break;
    case KnightBit:                 code = Knight; break;
    case PawnBit:                   code = Pawn; break;
    default:                        return Empty;
    }
    return (piece & BlackPieceBit) ? code + 16 : code;
}

// "?KQRBNP" index of a piece code, for the flags byte of a library move.
int PieceIndex(int piece)
{
    switch (piece & 0x1f) {
    case KingBit:                   return 1;
    case RookMover | BishopMover:   return 2;
    case RookMover:                 return 3;
    case BishopMover:               return 4;
    case KnightBit:                 return 5;
    case PawnBit:                   return 6;
    default:                        return 0;
    }
}

inline int EngineSquare(int sq64) { return 16 * (7 - (sq64 >> 3)) + (sq64 & 7); }
inline int LibrarySquare(int sq) { return 8 * (7 - (sq >> 4)) + (sq & 7); }

// The move number at the load, for the converted position.
int nLoadMoveNumber = 1;
int nLoadPlayer = 0;

}  // namespace

CLoadOrigin GetLoadOrigin()
{
    return {nLoadMoveNumber, nLoadPlayer};
}

void SetLoadOrigin(const CLoadOrigin& origin)
{
    nLoadMoveNumber = origin.moveNumber;
    nLoadPlayer = origin.player;
}

void LoadPosition(const CPosition& pos)
{
    ClearBoard();
    for (int i = 0; i < 64; i++) {
        const int piece = EnginePiece(pos.Board[i]);
        if (!piece)
            continue;
        const int sq = EngineSquare(i);
        if (piece & KingBit) {
            // A second king of a colour would break the lists: keep the first.
            if (tsqPiece[ColourOf(piece) * 16] >= 0)
                continue;
        } else if (Pieces[ColourOf(piece)] == 16) {
            continue;   // more than 16 men of a colour cannot be listed
        }
        PutPiece(sq, piece);
    }
    // The black king is element 16; the report keeps its traditional wording.
    if (tsqPiece[0] < 0 || tsqPiece[16] < 0)
        FatalError("tsqPiece[0] < 0 || tsqPiece[1] < 0", kszSourceName, __LINE__);

    const int player = pos.Player ? 1 : 0;
    SetAlternatingPlayers(player);

    // A right is kept only with king and rook at home: the generator trusts
    // the flags and would otherwise move pieces that are not there.
    int castling = 0;
    if (pos.WhiteOO && Board(SqE1) == WK && Board(SqH1) == WR) castling |= 1;
    if (pos.WhiteOOO && Board(SqE1) == WK && Board(SqA1) == WR) castling |= 2;
    if (pos.BlackOO && Board(SqE8) == BK && Board(SqH8) == BR) castling |= 4;
    if (pos.BlackOOO && Board(SqE8) == BK && Board(SqA8) == BR) castling |= 8;
    hmCurrent->CastlingFlags = castling;

    // Likewise the en-passant square must have the pushed pawn in front of an
    // empty target on the right rank, or making the capture would remove a
    // piece that is not there.
    hmCurrent->sqEnPassant = 0;
    if (pos.EnPassant > 0 && pos.EnPassant < 64) {
        const int target = EngineSquare(pos.EnPassant);
        const int sq = player ? target - 16 : target + 16;
        const int targetRow = player ? 5 : 2;
        if ((target >> 4) == targetRow && Board(target) == 0 && Board(sq) == (player ? WP : BP)
            && Board(player ? target + 16 : target - 16) == 0)
            hmCurrent->sqEnPassant = sq;
    }
    hmCurrent->Reversibles = pos.Reversibles > 0 ? pos.Reversibles : 0;
    ComputeKeys(hmCurrent->h, hmCurrent->hPawns);
    hmCurrent->move = NoMove;
    nLoadMoveNumber = pos.MoveNumber > 0 ? pos.MoveNumber : 1;
    nLoadPlayer = player;
    PrepareRoot();
}

void ToCPosition(CPosition& pos)
{
    for (int i = 0; i < 64; i++)
        pos.Board[i] = uint8_t(LibraryPiece(Board(EngineSquare(i))));
    const CHistoryMove* cur = hmCurrent;
    pos.Player = uint8_t(cur->player);
    pos.WhiteOO = (cur->CastlingFlags & 1) ? 1 : 0;
    pos.WhiteOOO = (cur->CastlingFlags & 2) ? 1 : 0;
    pos.BlackOO = (cur->CastlingFlags & 4) ? 1 : 0;
    pos.BlackOOO = (cur->CastlingFlags & 8) ? 1 : 0;
    pos.EnPassant = 0;
    if (cur->sqEnPassant)
        pos.EnPassant = uint8_t(LibrarySquare(cur->player ? cur->sqEnPassant + 16 : cur->sqEnPassant - 16));
    pos.Reversibles = cur->Reversibles;
    const int plies = cGamePlies + (iCurrent - hmRoot);
    pos.MoveNumber = nLoadMoveNumber + (plies + nLoadPlayer) / 2;
}

uint32_t FromCMove(const CMove& mv)
{
    if (mv.IsNull())
        return NullMove;
    const int from = EngineSquare(mv.From & 63);
    const int to = EngineSquare(mv.To & 63);
    int flags = 0;
    int captured = Board(to);
    switch (mv.Special) {
    case SpecialEnPassant: flags = MoveEnPassant; captured = 0; break;
    case SpecialKingSide:  flags = MoveKingSide; break;
    case SpecialQueenSide: flags = MoveQueenSide; break;
    case PromoteQueen:  flags = RookMover | BishopMover; break;
    case PromoteRook:   flags = RookMover; break;
    case PromoteBishop: flags = BishopMover; break;
    case PromoteKnight: flags = KnightBit; break;
    default: break;
    }
    return MakeEngineMove(from, to, flags, captured);
}

CMove ToCMove(uint32_t m)
{
    CMove mv{};
    if (IsNullMove(m) || m == NoMove)
        return mv;
    mv.From = uint8_t(LibrarySquare(MoveFrom(m)));
    mv.To = uint8_t(LibrarySquare(MoveTo(m)));
    const int flags = MoveFlags(m);
    switch (flags) {
    case 0:                         mv.Special = SpecialNone; break;
    case MoveEnPassant:             mv.Special = SpecialEnPassant; break;
    case MoveKingSide:              mv.Special = SpecialKingSide; break;
    case MoveQueenSide:             mv.Special = SpecialQueenSide; break;
    case RookMover | BishopMover:   mv.Special = uint8_t(PromoteQueen); break;
    case RookMover:                 mv.Special = uint8_t(PromoteRook); break;
    case BishopMover:               mv.Special = uint8_t(PromoteBishop); break;
    case KnightBit:                 mv.Special = uint8_t(PromoteKnight); break;
    default:                        mv.Special = SpecialNone; break;
    }
    // Not yet annotated, as the library's generator leaves its moves; the
    // moving piece is read from the board (from- or, once made, to-square).
    int piece = Board(MoveFrom(m));
    if (!piece)
        piece = Board(MoveTo(m));
    const int fCapture = MoveCaptured(m) || flags == MoveEnPassant;
    mv.Flags = uint8_t(PieceIndex(piece) | (fCapture ? 184 : 152));
    if (flags == MoveKingSide || flags == MoveQueenSide)
        mv.Flags = 153;
    return mv;
}
