// The node search: principal-variation alpha-beta with null move, threat
// ordering, extensions and a capture-only quiescence search.
#include <algorithm>

#include "eval/eval.h"
#include "eval/pawnstruct.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "nalimov/egtb.h"
#include "search/quarneng.h"

namespace {

// A score at or below -MateScore counts as a mate against the side to move; -MateBase + ply is the
// score for being mated at that ply, so a nearer mate scores lower.
constexpr int MateBase = 32759;
constexpr int MateScore = 32000;
constexpr int NoSquare = 8;

// Distance of the current node from the root of the line.
inline int Ply() { return iCurrent - hmRoot; }

// The material the move removes: the victim's exchange value, 100 for an en-passant pawn, and 0
// for quiet moves and the null move.
inline int CapturedValue(uint32_t m)
{
    if (IsNullMove(m))
        return 0;
    if (MoveCaptured(m))
        return tExchangeValue[MoveCaptured(m)];
    return MoveFlags(m) == MoveEnPassant ? 100 : 0;
}

// Whether m is a move the generator would give the side to move here. The
// hash move is tried before generation, and a key collision could hand us
// any plausible-looking word.
bool IsPseudoLegal(uint32_t m)
{
    const int from = MoveFrom(m), to = MoveTo(m), flags = MoveFlags(m);
    if (!OnBoard(from) || !OnBoard(to) || from == to)
        return false;
    const int side = hmCurrent->player;
    const int piece = Board(from);
    if (piece == 0 || ColourOf(piece) != side)
        return false;
    const int target = Board(to);
    // A move may not land on a man of its own side or on a king.
    if (target && (ColourOf(target) == side || (target & KingBit)))
        return false;
    // Except for en passant, where the target square is empty, the captured-piece field must equal
    // what stands on the target square.
    if (flags != MoveEnPassant && MoveCaptured(m) != target)
        return false;
    if (piece & PawnBit) {
        // Pawns of side 1 move by +16 per rank and pawns of side 0 by -16.
        const int dir = side ? 16 : -16;
        const int sqEP = hmCurrent->sqEnPassant;
        // sqEnPassant is the square of the pawn that can be taken: the capturer stands beside it
        // and lands one rank beyond it.
        if (flags == MoveEnPassant)
            return target == 0 && MoveCaptured(m) == 0 && sqEP && to == sqEP + dir
                   && (from == sqEP - 1 || from == sqEP + 1);
        // A pawn reaching the last rank must carry a promotion flag from 1 to 4, and any other
        // pawn move must carry no flag.
        const int fPromotion = (to >> 4) == (side ? 7 : 0);
        if (fPromotion ? !(flags >= 1 && flags <= 4) : flags != 0)
            return false;
        if (to == from + dir)
            return target == 0;
        // A double step is allowed only from the pawn's starting rank, and only over an empty
        // square.
        if (to == from + 2 * dir)
            return target == 0 && Board(from + dir) == 0 && (from >> 4) == (side ? 1 : 6);
        // A diagonal pawn move must capture.
        if (to == from + dir - 1 || to == from + dir + 1)
            return target != 0;
        return false;
    }
    if (flags == MoveKingSide || flags == MoveQueenSide) {
        const int home = side ? SqE8 : SqE1;
        if (!(piece & KingBit) || from != home)
            return false;
        const int cf = hmCurrent->CastlingFlags;
        // Castling bits 1 and 2 belong to White's king and queen side, and 4 and 8 to Black's. The
        // squares between king and rook must be empty; attacked squares are checked later by
        // IsCastlingBlocked in NextMove.
        if (flags == MoveKingSide)
            return to == home + 2 && (cf & (side ? 4 : 1)) && Board(home + 1) == 0 && Board(home + 2) == 0;
        return to == home - 2 && (cf & (side ? 8 : 2)) && Board(home - 1) == 0 && Board(home - 2) == 0
               && Board(home - 3) == 0;
    }
    // Any other flag belongs only to pawn moves or castling.
    if (flags)
        return false;
    // diff indexes tables of square differences: tDiffAttack gives the piece kinds that can move
    // along that difference, and tDiffStep gives a slider's unit step.
    const int diff = from - to + 119;
    if (!(tDiffAttack[side][diff] & piece & (RookMover | BishopMover | KnightBit | KingBit)))
        return false;
    // A slider also needs every square strictly between from and to to be empty.
    if (piece & (RookMover | BishopMover)) {
        const int step = tDiffStep[diff];
        for (int sq = from + step; sq != to; sq += step)
            if (Board(sq))
                return false;
    }
    return true;
}

// The moves of one node with their ordering scores, on the stack.
struct CPicker {
    uint32_t moves[MaxMoves];
    int      scores[MaxMoves];
    int      n = 0;
    int      next = 0;
    int      stage = 0;          // 0 hash move next, 1 list to generate, 2 list generated
    int      fInCheck = 0;
    uint32_t hashMove = 0;
    int      fHashTried = 0;
    int      depth = 0;
    // From and to squares of the reply found after the null move. Moving the threatened piece or
    // capturing the threatening one gets an ordering bonus.
    int      threatTo = NoSquare;
    int      threatFrom = NoSquare;
};

// Table gain of a move with special flags (promotion, castling, en passant),
// from the mover's view, before it is made.
int SpecialGain(uint32_t m, int side)
{
    const int from = MoveFrom(m), to = MoveTo(m), flags = MoveFlags(m);
    const int piece = Board(from);
    // Piece-square change of the mover, plus the table value of any victim, which the mover gains
    // by removing it.
    int gain = tpEvalTable[piece][to] - tpEvalTable[piece][from];
    if (MoveCaptured(m))
        gain += tpEvalTable[MoveCaptured(m)][to];
    if (flags == MoveEnPassant) {
        const int sqVictim = side ? to - 16 : to + 16;
        // En passant also removes the pawn behind the target square, and adds 100 for its
        // material.
        gain += tpEvalTable[Board(sqVictim)][sqVictim] + 100;
    } else if (flags == MoveKingSide) {
        const int rook = side ? BR : WR;
        gain += side ? tpEvalTable[rook][SqF8] - tpEvalTable[rook][SqH8]
                     : tpEvalTable[rook][SqF1] - tpEvalTable[rook][SqH1];
    } else if (flags == MoveQueenSide) {
        const int rook = side ? BR : WR;
        gain += side ? tpEvalTable[rook][SqD8] - tpEvalTable[rook][SqA8]
                     : tpEvalTable[rook][SqD1] - tpEvalTable[rook][SqA1];
    } else {
        // For a promotion, the flag bits with the mover's colour bit give the new piece, whose
        // table value on the target square replaces the pawn's.
        const int promoted = side ? ((flags & 0x1f) | BlackPieceBit) : (flags | WhitePieceBit);
        gain += tpEvalTable[promoted][to] - tpEvalTable[piece][to];
    }
    return gain;
}

// Ordering score of a move of the side to move at the node hm.
int OrderScore(uint32_t m, const CHistoryMove* hm, int threatTo, int threatFrom)
{
    int s;
    const int victim = MoveCaptured(m);
    if (MoveFlags(m)) {
        s = SpecialGain(m, hm->player);
    } else if (victim) {
        const int v = tExchangeValue[victim];
        const int c = tExchangeValue[Board(MoveFrom(m))];
        // A capture scores the victim's value, plus 100 when the capturer is worth less than the
        // victim or minus 50 when it is worth more.
        s = v + (c < v ? 100 : c > v ? -50 : 0);
        // Taking on the square of the opponent's last move adds 500, or 100 when the victim is a
        // pawn.
        if (!IsNullMove(hm->move) && MoveTo(m) == MoveTo(hm->move))
            s += (victim & PawnBit) ? 100 : 500;
    } else {
        s = -10;
    }
    // The first killer gains 500 when it captures or promotes, and 200 otherwise; the second
    // killer gains 20.
    if (m == hm->mvKiller[0])
        s += (victim || (MoveFlags(m) >= 1 && MoveFlags(m) <= 4)) ? 500 : 200;
    else if (m == hm->mvKiller[1])
        s += 20;
    if (MoveFrom(m) == threatTo)
        s += 20;
    if (MoveTo(m) == threatFrom)
        s += 10;
    return s;
}

inline void UpdateKillers(CHistoryMove* hm, uint32_t m)
{
    // Two killer slots, the newest first. Storing the first killer again changes nothing, so the
    // two slots never end up holding the same move.
    if (m != hm->mvKiller[0]) {
        hm->mvKiller[1] = hm->mvKiller[0];
        hm->mvKiller[0] = m;
    }
}

// Recapture of equal value on the square the opponent's last move went to.
inline int IsRecapture(uint32_t m, uint32_t prev)
{
    // Holds only after a capture: prev must have removed something, and m must take a victim of
    // the same exchange value on the same square.
    const int v = CapturedValue(prev);
    return v && MoveTo(m) == MoveTo(prev) && CapturedValue(m) == v;
}

// Index of the best remaining move (ties: the earliest), moved to `next`.
inline uint32_t SelectNext(CPicker& pk)
{
    int best = pk.next;
    for (int i = pk.next + 1; i < pk.n; i++)
        if (pk.scores[i] > pk.scores[best])
            best = i;
    const uint32_t m = pk.moves[best];
    const int s = pk.scores[best];
    // Shift instead of swap keeps the order of the rest, so ties stay stable.
    for (int i = best; i > pk.next; i--) {
        pk.moves[i] = pk.moves[i - 1];
        pk.scores[i] = pk.scores[i - 1];
    }
    pk.moves[pk.next] = m;
    pk.scores[pk.next] = s;
    pk.next++;
    return m;
}

// Generates and scores the node's moves; at depth >= 3 refines the scores
// with what the hash table knows of each child.
void GenerateAndScore(CPicker& pk, int extendAll, int allowExtension, int beta)
{
    CHistoryMove* hm = hmCurrent;
    pk.n = GenerateMoves(hm->player, pk.moves);
    for (int i = 0; i < pk.n; i++)
        pk.scores[i] = OrderScore(pk.moves[i], hm, pk.threatTo, pk.threatFrom);
    // Shallow nodes keep the static order, because the refinement below costs a make, a probe and
    // an unmake for every move.
    if (pk.depth < 3)
        return;
    const uint32_t prev = hm->move;
    const int eval = hm->eval;
    for (int i = 0; i < pk.n; i++) {
        const uint32_t m = pk.moves[i];
        // s estimates the node's score after m: the ordering score added to the node's static
        // eval.
        int s = pk.scores[i] + eval;
        const int ext = extendAll ? 1 : (allowExtension && IsRecapture(m, prev)) ? 1 : 0;
        MakeMove(m);
        const CHashEntry* pe = HashProbe();
        if (!pe) {
            s -= 10;
        } else {
            // The child's stored bounds, negated, correct the estimate. A child lower bound is an
            // upper bound here and can lower s to e; a child upper bound can raise it.
            const int e = -HashScore(pe);
            if ((pe->packed & LB) && e < s)
                s = e;
            if ((pe->packed & UB) && e > s)
                s = e;
            // Bonus for depth: 100 when the entry covers the child's depth (ext adds the extension
            // m would get), 1 when it is one ply short, and 0 otherwise. A child upper bound
            // multiplies it by 5, or by 50 once e reaches beta, so a deep entry like that adds
            // 5000; any other entry doubles it.
            int c = pe->depth >= pk.depth - 1 + ext ? 100 : pe->depth >= pk.depth - 2 + ext ? 1 : 0;
            if (pe->packed & UB)
                c *= e < beta ? 5 : 50;
            else
                c *= 2;
            s += c;
        }
        // The hash move gets a large bonus.
        if (m == pk.hashMove)
            s += 2000;
        UnmakeMove();
        pk.scores[i] = s;
    }
}

// The next legal move, made; 0 when there is none left.
uint32_t NextMove(CPicker& pk, int extendAll, int allowExtension, int beta)
{
    if (pk.stage == 0) {
        pk.stage = 1;
        // The hash move is tried before generation only below depth 4; deeper, it gets the +2000
        // in the full scoring instead.
        if (pk.depth < 4 && pk.hashMove && IsPseudoLegal(pk.hashMove)) {
            const uint32_t m = pk.hashMove;
            const int flags = MoveFlags(m);
            if (!((flags == MoveKingSide || flags == MoveQueenSide) && IsCastlingBlocked(m))) {
                MakeMove(m);
                // fHashTried is set only once the move proves legal, so the list skips the hash
                // move only when it was actually searched.
                if (!LastMoveIllegalFast(pk.fInCheck)) {
                    pk.fHashTried = 1;
                    return m;
                }
                UnmakeMove();
            }
        }
    }
    // The rest are generated once, whether or not the hash move came first.
    if (pk.stage == 1) {
        pk.stage = 2;
        GenerateAndScore(pk, extendAll, allowExtension, beta);
    }
    while (pk.next < pk.n) {
        const uint32_t m = SelectNext(pk);
        // This move was already searched as the hash move.
        if (pk.fHashTried && m == pk.hashMove)
            continue;
        const int flags = MoveFlags(m);
        // Castling out of check, or castling that IsCastlingBlocked rejects, is never made.
        if ((flags == MoveKingSide || flags == MoveQueenSide) && (pk.fInCheck || IsCastlingBlocked(m)))
            continue;
        MakeMove(m);
        if (LastMoveIllegalFast(pk.fInCheck)) {
            UnmakeMove();
            continue;
        }
        return m;
    }
    return 0;
}

// The side to move has a piece besides king and pawns.
inline int HasPieces(int side)
{
    // Skips the first entry of the side's list and looks for any non-pawn on the remaining
    // squares.
    const int* list = &tsqPiece[side * 16];
    for (int i = 1; i < Pieces[side]; i++)
        if (!(Board(list[i]) & PawnBit))
            return 1;
    return 0;
}

int NullMoveForbidden(int depth)
{
    const int side = hmCurrent->player;
    // With no pieces besides pawns there is no null move.
    if (!HasPieces(side))
        return 1;
    // With more than 6 pieces on the board the null move is allowed. With fewer, it is refused at
    // depth 5 or more when there are under 5 pieces, or whenever PawnStructureCount gives 2 or
    // less.
    const int total = evs.mat.Pieces[0] + evs.mat.Pieces[1];
    if (total > 6)
        return 0;
    return (depth >= 5 && total < 5) || PawnStructureCount(side) <= 2;
}

}  // namespace

int CSearchEngine::EndgameKnowledge(int depth, int alpha, int beta, int& score, uint32_t& flags)
{
    const int stm = hmCurrent->player;
    const int fStmWins = evs.CanWin(stm), fOppWins = evs.CanWin(stm ^ 1);
    // A side that cannot win scores at most 0. The node is settled at 0 when neither side can win,
    // when alpha is already 0 or more and the side to move cannot win, or when beta is 0 or less
    // and the opponent cannot win.
    if ((!fStmWins && !fOppWins) || (alpha >= 0 && !fStmWins) || (beta < 1 && !fOppWins)) {
        score = 0;
        // The flags record only what is known: UB when the side to move cannot win, and LB when
        // the opponent cannot.
        flags = (fStmWins ? 0 : UB) | (fOppWins ? 0 : LB);
        return 1;
    }
    // Tablebases are probed only with at least tbdepth plies left: the Nalimov tables first, then
    // the engine's own list. Each result is turned into a search score with Ply().
    if (depth >= tbdepth) {
        const int men = Pieces[0] + Pieces[1];
        // The conversion is made only when a probe can follow, so the search
        // pays nothing while no tables are loaded.
        if (men <= Nalimov::MaxPieces()) {
            CPosition pos;
            ToCPosition(pos);
            const int v = Nalimov::Probe(pos);
            if (v != Nalimov::NoAnswer) {
                score = Nalimov::ToSearchScore(v, Ply());
                flags = LB | UB;
                return 1;
            }
        }
        if (!tbList.IsEmpty()) {
            CPosition pos;
            ToCPosition(pos);
            const int v = tbList.Probe(pos);
            if (v != CTBList::NoAnswer) {
                score = CTBList::ToSearchScore(v, Ply());
                flags = LB | UB;
                return 1;
            }
        }
    }
    return 0;
}

void CSearchEngine::RefreshEvaluation(int depth)
{
    // A node with at least PrepDepth plies left prepares the tables for itself.
    if (depth >= evs.PrepDepth) {
        evs.Prepare();
    } else if (Ply() <= evs.PrepPly) {
        if (Ply() == 0) {
            evs.Prepare();
        } else {
            // The tables describe a node deeper than this one: prepare them
            // for the parent, so the siblings that follow share them.
            const uint32_t m = hmCurrent->move;
            // The parent is reached by undoing the node's own move, null or not, and that same
            // move is made again after preparing.
            if (IsNullMove(m)) {
                UnmakeNullMove();
                evs.Prepare();
                MakeNullMove();
            } else {
                UnmakeMove();
                evs.Prepare();
                MakeMove(m);
            }
        }
    }
}

// Fail-soft: the result can lie outside the window. A pv node searches its first move with the
// full window and its later moves with null windows first.
int CSearchEngine::Search(int pv, int allowExtension, int depth, int alpha, int beta)
{
    // 1. Draws
    if (IsDraw())
        return 0;
    // The line is full: no further move can be made from here.
    if (LineFull())
        return LazyEval(alpha, beta);

    // 2. Check and pawns about to promote make a node hot
    const int fInCheck = InCheckAfterLastMove();
    // A node is hot when the side to move is in check, or when the last move left a pawn on rank
    // index 1 or 6 (to >> 4).
    int fHot = fInCheck;
    const uint32_t prev = hmCurrent->move;
    if (!fHot && !IsNullMove(prev) && prev != NoMove) {
        const int to = MoveTo(prev);
        if ((Board(to) & PawnBit) && ((to >> 4) == 1 || (to >> 4) == 6))
            fHot = 1;
    }
    // At a hot node every move is extended, if the parent allowed extensions.
    int fExtendAll = allowExtension && fHot;

    // 3. Horizon
    if (depth <= 0) {
        // A hot node at the horizon still goes to quiescence when a lazy null-window eval shows it
        // cannot rise above alpha.
        if (!fHot || LazyEval(alpha, alpha + 1) <= alpha)
            return Quiescence(alpha, beta);
        // One full ply more, without extending its moves: extended here, a
        // run of checks would keep the horizon at depth 0 and 1 forever and
        // grow the tree exponentially up to the end of the line.
        depth = 1;
        fExtendAll = 0;
    }

    // 4. Input and time
    Poll();
    CheckTime();
    if (fMustStop)
        return 0;

    // 5. Hash table
    const int fRoot = iCurrent == hmRoot;
    CHistoryMove* node = hmCurrent;
    const int ply = Ply();
    const CHashEntry* pe = HashProbe();
    CPicker pk;
    if (pe) {
        pk.hashMove = HashMove(pe);
        // There is no hash cut-off at the root, which must produce a move. Elsewhere the stored
        // depth must cover the remaining depth; a lower bound at or above beta, an upper bound at
        // or below alpha, or an exact score then ends the node.
        if (!fRoot && pe->depth >= depth) {
            const int s = HashScore(pe);
            const uint32_t b = pe->packed & (LB | UB);
            if ((b == LB && s >= beta) || (b == UB && s <= alpha) || b == (LB | UB))
                return s;
        }
    }

    // 6. Picker
    pk.fInCheck = fInCheck;
    pk.depth = depth;
    // MT in the entry marks a node where a mate threat was found before.
    int fMateThreat = pe && (pe->packed & MT);

    // 7. Null move
    if (fInCheck) {
        // evalNull keeps this node's null-move result; in check no null move is possible, so it
        // gets the lowest score.
        node->evalNull = -32760;
    } else if (fMateThreat) {
        node->evalNull = -MateScore;
    } else if (pv || node->eval < beta || NullMoveForbidden(depth)) {
        // At pv nodes, below beta, or where the null move is forbidden, evalNull is the eval
        // capped at beta - 1, so the cut-off below never fires from it.
        node->evalNull = std::min(node->eval, beta - 1);
    } else {
        node->evalNull = 0;
        MakeNullMove();
        CountNode(NullMove);
        // The best reply found below is read back from here.
        (hmCurrent + 1)->move = 0x408;
        // Reduction: depth 6 searches the null move to depth 3, and depth 10 to depth 6.
        const int r = depth < 8 ? depth - 3 : depth - 4;
        const int score = -Search(0, 1, r, -beta, -beta + 1);
        if (fMustStop)
            return 0;
        LeaveRecordedNode();
        // A fail-low after passing means the opponent has a real threat, and the squares of its
        // best reply steer the move order.
        if (score < beta) {
            const uint32_t threat = (hmCurrent + 1)->move;
            pk.threatTo = MoveTo(threat);
            pk.threatFrom = MoveFrom(threat);
        }
        UnmakeNullMove();
        node->evalNull = score;
        // If passing lets the opponent reach a mate score, the node has a mate threat.
        if (score <= -MateScore)
            fMateThreat = 1;
    }

    // 8. Null-move cut-off
    if (node->evalNull >= beta && !pv && node->evalNull > -MateScore)
        return node->evalNull;

    // 9. Endgame knowledge and tablebases
    {
        int score;
        uint32_t flags;
        if (EndgameKnowledge(depth, alpha, beta, score, flags)) {
            if (!fRoot) {
                if (flags)
                    HashStore(score, flags, 0, depth);
                return score;
            }
        } else {
            RefreshEvaluation(depth);
        }
    }

    // 10. Mate threat extends every move
    if (fMateThreat && allowExtension)
        fExtendAll = 1;

    // 11. Mate-distance cut
    int best = -MateBase + ply;
    if (best >= beta)
        return best;

    // 12. Moves
    const int alpha0 = alpha;
    uint32_t bestMove = 0;
    const uint32_t mtFlag = fMateThreat ? MT : 0;
    int i = 0;
    for (uint32_t m; (m = NextMove(pk, fExtendAll, allowExtension, beta)) != 0; i++) {
        // 12.1
        CountNode(m);
        // LibraryMove needs the position before the move, so the root move is unmade, converted
        // and made again.
        if (fRoot) {
            cRootMoveCounter++;
            UnmakeMove();
            const CMove mv = LibraryMove(m);
            MakeMove(m);
            NotifyCurrMove(mv, cRootMoveCounter, cRootMoves);
            if (fMustStop)
                return 0;
        }
        // 12.2 Extensions
        const int ext = fExtendAll ? 1 : (allowExtension && IsRecapture(m, prev)) ? 1 : 0;
        // An extended move keeps the depth and forbids an extension one ply further down, so
        // extensions cannot chain from ply to ply.
        const int childDepth = depth - 1 + ext;
        const int childAllow = 1 - ext;
        const int iChild = iCurrent;
        // 12.3
        int fChildPV = 0;
        // At a pv node the first move gets the full window and becomes the principal move; later
        // moves get a null window at alpha.
        if (pv && i == 0) {
            node->mvBest = m;
            iPVEnd = iChild;
            fChildPV = 1;
        }
        // 12.4
        int score = -Search(fChildPV, childAllow, childDepth, i == 0 ? -beta : -(alpha + 1), -alpha);
        if (fMustStop)
            return 0;
        LeaveRecordedNode();
        // 12.5
        uint32_t oldBest = node->mvBest;
        // At a pv node, a later move that beats alpha becomes the best move, and at the root it is
        // reported at once.
        if (pv && score > alpha && i > 0) {
            node->mvBest = m;
            iPVEnd = iChild;
            if (fRoot) {
                ReportPV(score);
                if (fMustStop)
                    return 0;
            }
        }
        // 12.6 Re-search
        int fResearched = 0;
        // A null-window result strictly between alpha and beta is only a bound. When beta is more
        // than 50 above it, a 30-point window is tried first: with score 100 and beta 200, the
        // window is 100 to 130, and only a result from 130 up to below beta forces the full
        // search.
        if (alpha < score && score < beta && i > 0) {
            fResearched = 1;
            int fFull = 1;
            if (beta > score + 50) {
                CountNode(m);
                const int s2 = -Search(pv, childAllow, childDepth, -score - 30, -score);
                if (fMustStop)
                    return 0;
                LeaveRecordedNode();
                fFull = score + 30 <= s2 && s2 < beta;
                if (pv && s2 <= score)
                    iPVEnd = iChild;
                score = std::max(score, s2);
                // This does not apply when alpha is already a mate score.
                if (s2 <= alpha + 1 && fRoot && alpha < MateScore) {
                    // The move did not really improve: keep the old best.
                    node->mvBest = oldBest;
                    iPVEnd = iChild;
                    score = alpha;
                }
            }
            if (fFull) {
                CountNode(m);
                const int s3 = -Search(pv, childAllow, childDepth, -beta, -score);
                if (fMustStop)
                    return 0;
                LeaveRecordedNode();
                if (pv && s3 <= score)
                    iPVEnd = iChild;
                score = std::max(score, s3);
            }
        }
        // 12.7
        UnmakeMove();
        // 12.8 Root reports
        if (fRoot) {
            // The first root move falling more than 15 below the last root score sets
            // fRootScoreDropped.
            if (i == 0 && score < lastRootScore - 15)
                fRootScoreDropped = 1;
            if (fResearched || i == 0) {
                ReportPV(score);
                lastRootScore = score;
                if (fMustStop)
                    return 0;
            }
        }
        // 12.9
        if (score > best) {
            best = score;
            // Once a move is kept while a hash entry exists, later fail-low scores do not replace
            // it as the move to store.
            if (!(pe && bestMove && score <= alpha))
                bestMove = m;
            if (score > alpha)
                alpha = score;
        }
        // 12.10
        if (score >= beta) {
            // The first move that cuts off is the hash move or the best-ordered move, so only
            // later ones become killers.
            if (i > 0)
                UpdateKillers(node, m);
            HashStore(score, LB | mtFlag, m, depth);
            return score;
        }
    }

    // 13. No legal move: mate or stalemate
    if (i == 0)
        return fInCheck ? best : 0;

    // 14. Store
    if (bestMove) {
        // The score is exact when it rose above the original alpha, and an upper bound otherwise.
        uint32_t flags = best >= beta ? LB : best > alpha0 ? (LB | UB) : UB;
        if (pv) {
            // At pv nodes, an existing entry's move is set to bestMove before the store.
            const CHashEntry* pe2 = HashProbe();
            if (pe2)
                HashSetMove(pe2, bestMove);
        }
        HashStore(best, flags | mtFlag, bestMove, depth);
    }
    return best;
}

// Searches captures only, fail-soft, without the hash table.
int CSearchEngine::Quiescence(int alpha, int beta)
{
    // The side to move may decline every capture: a stand-pat score at or above beta, or a full
    // line, ends the node.
    const int stand = LazyEval(alpha, beta);
    if (stand >= beta || LineFull())
        return stand;
    int best = stand;
    int a = std::max(alpha, stand);

    CHistoryMove* node = hmCurrent;
    const int side = node->player;
    uint32_t capts[MaxMoves];
    int scores[MaxMoves];
    const int n = GenerateCaptures(side, capts);
    if (n == 0)
        return best;
    for (int i = 0; i < n; i++)
        scores[i] = OrderScore(capts[i], node, NoSquare, NoSquare);
    // The losing-capture test reads the list as generated.
    uint32_t order[MaxMoves];
    for (int i = 0; i < n; i++)
        order[i] = capts[i];

    int fInCheck = -1;   // asked once, when the first capture is made
    int searched = 0;
    for (int next = 0; next < n; next++) {
        // This selection step shifts the skipped entries down, as SelectNext does.
        int ib = next;
        for (int i = next + 1; i < n; i++)
            if (scores[i] > scores[ib])
                ib = i;
        const uint32_t m = order[ib];
        const int sb = scores[ib];
        for (int i = ib; i > next; i--) {
            order[i] = order[i - 1];
            scores[i] = scores[i - 1];
        }
        order[next] = m;
        scores[next] = sb;

        // Delta pruning: even winning the victim outright cannot reach a.
        int gain = CapturedValue(m);
        const int flags = MoveFlags(m);
        if (flags >= 1 && flags <= 4)
            gain += tExchangeValue[flags | WhitePieceBit] - 100;
        if (gain + node->eval + 70 <= a)
            continue;
        // IsLosingCapture gets capts, which the selection above never reorders.
        if (IsLosingCapture(m, capts, n))
            continue;
        if (fInCheck < 0)
            fInCheck = InCheckAfterLastMove();
        MakeMove(m);
        if (LastMoveIllegalFast(fInCheck)) {
            UnmakeMove();
            continue;
        }
        CountNode(m);
        const int v = -Quiescence(-beta, -a);
        LeaveRecordedNode();
        UnmakeMove();
        if (v > best) {
            best = v;
            if (v > a)
                a = v;
        }
        if (v >= beta) {
            // searched counts only moves that got past the pruning; as in Search, the first one
            // searched is never made a killer.
            if (searched > 0)
                UpdateKillers(node, m);
            return best;
        }
        searched++;
    }
    return best;
}
