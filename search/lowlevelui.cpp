/*
 * Implements the "LowLevel" console for testing the engine's global board, search line (thmLine,
 * iCurrent, hmRoot) and hash table. Its commands view the data, generate and time moves and attack
 * tests, run perft, make and unmake moves and store or probe the hash. Typed moves go through
 * ReadEngineMove, which reads the text as basic notation or SAN. FindEngineMove then matches the
 * result by squares against the legal moves, which come from the pseudo-legal generator filtered
 * by make, test and unmake. CBoardSnapshot copies the board, the line and the evaluation state so
 * batch tests can put them back. Command runs Busy before the commands that change the board or
 * the table.
 */
#include "search/lowlevelui.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "chesslib/notation.h"
#include "chesslib/position.h"
#include "chesslib/posui.h"
#include "eval/pawnstruct.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "search/quarneng.h"

namespace {

// The index in this list is the case number in Command; cases 1, 2, 18, 19, 20 and 22 are the ones
// checked with Busy, so renumbering must keep both switches in step.
const char* const tszCommands[] = {
    "?", "reset", "sym", "view", "pos", "attacks", "maycheck", "sd", "perfattacks", "movegen",
    "captgen", "seegen", "seeeval", "perfgen", "perfcapt", "perft", "line", "isdraw", "makemove",
    "makeroot", "unmakemove", "perfmake", "store", "probe", nullptr};

enum { PerfAttacks, PerfGen, PerfCapt, PerfMake };

// Maps a library promotion code to the engine's move flags: a queen is the rook and bishop mover
// bits together, matching the "=Q" case of EngineMoveText; any other code gives 0.
int PromotionFlags(int special)
{
    constexpr int promotion = SpecialPromotion;
    switch (special) {
    case promotion + Queen:  return RookMover | BishopMover;
    case promotion + Rook:   return RookMover;
    case promotion + Bishop: return BishopMover;
    case promotion + Knight: return KnightBit;
    default:                        return 0;
    }
}

int IsPromotionFlags(int flags)
{
    // Engine move flags from 1 to 4 are treated as promotions, which is what FindEngineMove and
    // SeeEval rely on; 0 is a plain move.
    return flags >= 1 && flags <= 4;
}

// Legal moves of the side to move, in generator order.
int GenerateLegal(uint32_t* moves)
{
    // Each pseudo-legal move is kept only if IsLegalEngineMove, which makes and unmakes it, finds
    // the mover's king safe; the order of the generator is kept.
    uint32_t pseudo[MaxMoves];
    const int n = GenerateMoves(hmCurrent->player, pseudo);
    int k = 0;
    for (int i = 0; i < n; i++)
        if (IsLegalEngineMove(pseudo[i]))
            moves[k++] = pseudo[i];
    return k;
}

// Scans the 64 squares of a library position and only records whether each king appears, not how
// many times.
int HasKings(const CPosition& pos)
{
    int w = 0, b = 0;
    for (uint8_t piece : pos.Board) {
        if (piece == King) w = 1;
        if (piece == (King | BlackBit)) b = 1;
    }
    return w && b;
}

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PrintRate(std::ostream& out, unsigned long long count, const char* szWhat, double s)
{
    char sz[160];
    // A zero elapsed time gives a rate of 0 instead of a division by zero.
    std::snprintf(sz, sizeof sz, "%llu %s in %.3f s (%.0f per second)\n", count, szWhat, s,
                  s > 0 ? double(count) / s : 0.0);
    out << sz;
}

void PrintMoveList(std::ostream& out, const uint32_t* moves, int n)
{
    // Writes eight moves per line; every other move is padded to at least 8 columns with at least
    // one blank after it. For example "e2e4" becomes 8 characters and a 9-character text gets a
    // single space.
    out << n << (n == 1 ? " move\n" : " moves\n");
    for (int i = 0; i < n; i++) {
        std::string sz = EngineMoveText(moves[i]);
        if (i % 8 == 7 || i == n - 1)
            sz += "\n";
        else
            sz.resize(std::max<size_t>(sz.size() + 1, 8), ' ');
        out << sz;
    }
}

void PrintMoveFields(std::ostream& out, uint32_t m)
{
    char sz[120];
    std::snprintf(sz, sizeof sz, "%s (to %x, from %x, flags %x, captured %x)", EngineMoveText(m).c_str(),
                  MoveTo(m), MoveFrom(m), MoveFlags(m), MoveCaptured(m));
    out << sz;
}

void View(std::ostream& out)
{
    // Prints the first 186 cells of tBoard, 16 per line: empty cells as ".", off-board cells as
    // "--" and others as the low 12 bits in hex.
    char sz[32];
    for (int i = 0; i < 186; i++) {
        const int v = tBoard[i];
        if (v == 0)
            out << "  .";
        else if (v == OFFBOARD)
            out << " --";
        else {
            std::snprintf(sz, sizeof sz, "%3x", unsigned(v) & 0xfff);
            out << sz;
        }
        if (i % 16 == 15 || i == 185)
            out << "\n";
    }
    for (int side = 0; side < 2; side++) {
        out << "Pieces[" << side << "] = " << Pieces[side] << ":";
        // The count is clamped to 0 to 16 so a bad Pieces value cannot read past the 16 slots of a
        // side's list.
        const int n = std::min(std::max(Pieces[side], 0), 16);
        for (int i = 0; i < n; i++) {
            const int sq = tsqPiece[side * 16 + i];
            // A "!" marks an entry whose square is off the board or whose tIndex does not point
            // back to this slot, since the piece list and tIndex must map to each other.
            const int fBad = sq < 0 || sq > 127 || !OnBoard(sq) || tIndex[sq] != side * 16 + i;
            out << (fBad ? " !" : " ") << SquareName(sq);
        }
        out << "\n";
    }
    const CHistoryMove& hm = *hmCurrent;
    std::snprintf(sz, sizeof sz, "%x", unsigned(hm.sqEnPassant));
    out << "eval = " << hm.eval << ", player = " << hm.player << ", sqEnPassant = " << sz
        << ", Reversibles = " << hm.Reversibles << "\n";
    // The four castling flag bits are printed one by one, bit 0 first.
    out << "CastlingFlags = " << (hm.CastlingFlags & 1) << ", " << ((hm.CastlingFlags >> 1) & 1) << ", "
        << ((hm.CastlingFlags >> 2) & 1) << ", " << ((hm.CastlingFlags >> 3) & 1) << "\n";
    out << "move = ";
    PrintMoveFields(out, hm.move);
    out << "\n";
    out << "h = " << KeyText(hm.h) << "\n";
    out << "hPawns = " << KeyText(hm.hPawns) << "\n";
    uint64_t h, hPawns;
    // Recomputes both keys from the board and reports any difference from the keys kept in the
    // current line entry.
    ComputeKeys(h, hPawns);
    if (h != hm.h)
        out << " h Error: " << KeyText(h) << "\n";
    if (hPawns != hm.hPawns)
        out << " hPawns Error: " << KeyText(hPawns) << "\n";
    out << "hWhiteToMove = " << KeyText(hWhiteToMove) << "\n";
}

void Line(std::ostream& out)
{
    char sz[80];
    // One line per entry from 0 to iCurrent: index, player, move and key, with the root entry
    // marked.
    for (int i = 0; i <= iCurrent; i++) {
        const CHistoryMove& hm = thmLine[i];
        std::snprintf(sz, sizeof sz, "%3d %d %-7s %s", i, hm.player, EngineMoveText(hm.move).c_str(),
                      KeyText(hm.h).c_str());
        out << sz << (i == hmRoot ? " (hmRoot)" : "") << "\n";
    }
    // Consecutive entries in the line must alternate players; the first break found is reported
    // once.
    for (int i = 0; i + 1 < LineLength; i++)
        if (thmLine[i + 1].player != 1 - thmLine[i].player) {
            out << "Player error !\n";
            break;
        }
}

void Attacks(const char* szParams, std::ostream& out)
{
    // "b" selects Black's attacks and any other word, or none, selects White's.
    const int side = FirstWord(szParams) == "b" ? 1 : 0;
    for (int row = 0; row < 8; row++) {
        // Row 0 is rank 8, so the grid reads like a board from White's side.
        for (int file = 0; file < 8; file++)
            out << (IsAttackedBy(side, 16 * row + file) ? "X" : ".");
        out << "\n";
    }
}

// Captures with their exchange figures: the victim, the mover, the cheapest
// defender of the target and the losing-capture verdict.
void SeeGen(std::ostream& out)
{
    uint32_t capts[MaxMoves];
    const int n = GenerateCaptures(hmCurrent->player, capts);
    out << n << (n == 1 ? " capture\n" : " captures\n");
    char sz[160];
    for (int i = 0; i < n; i++) {
        const uint32_t m = capts[i];
        // An en passant capture is valued as a pawn, 100, without looking at the captured field.
        const int victim = MoveFlags(m) == MoveEnPassant ? 100 : tExchangeValue[MoveCaptured(m)];
        const int mover = tExchangeValue[Board(MoveFrom(m))];
        // 4096 is a bound above every exchange value, so getting 4096 back means no defender was
        // found.
        const int defender = SmallestDefender(MoveTo(m), 4096);
        std::snprintf(sz, sizeof sz, "%-8s victim %4d  mover %4d  defender %4s  %s\n",
                      EngineMoveText(m).c_str(), victim, mover,
                      defender == 4096 ? "none" : std::to_string(defender).c_str(),
                      IsLosingCapture(m, capts, n) ? "losing" : "not losing");
        out << sz;
    }
}

// The captures ordered by a static exchange estimate: the victim, less the
// mover when the target is defended; losing captures last.
void SeeEval(std::ostream& out)
{
    uint32_t capts[MaxMoves];
    const int n = GenerateCaptures(hmCurrent->player, capts);
    struct CItem { uint32_t m; int score; int fLosing; };
    std::vector<CItem> items;
    for (int i = 0; i < n; i++) {
        const uint32_t m = capts[i];
        const int victim = MoveFlags(m) == MoveEnPassant ? 100
                         : MoveCaptured(m) ? tExchangeValue[MoveCaptured(m)] : 0;
        const int promotion = IsPromotionFlags(MoveFlags(m)) ? 800 : 0;
        const int mover = tExchangeValue[Board(MoveFrom(m))];
        const int fDefended = SmallestDefender(MoveTo(m), 4096) != 4096;
        // The score is victim plus 800 for a promotion, minus the mover when the target is
        // defended. For example a pawn taking a defended knight scores 350 - 100 = 250, and a
        // queen taking a defended pawn scores 100 - 900 = -800.
        items.push_back({m, victim + promotion - (fDefended ? mover : 0), IsLosingCapture(m, capts, n)});
    }
    // Non-losing captures come first, then higher scores; the stable sort keeps generator order
    // for ties.
    std::stable_sort(items.begin(), items.end(), [](const CItem& a, const CItem& b) {
        return a.fLosing != b.fLosing ? a.fLosing < b.fLosing : a.score > b.score;
    });
    char sz[80];
    for (const CItem& it : items) {
        std::snprintf(sz, sizeof sz, "%-8s %5d%s\n", EngineMoveText(it.m).c_str(), it.score,
                      it.fLosing ? "  losing" : "");
        out << sz;
    }
    if (items.empty())
        out << "No captures\n";
}

// Whether the text holds a number (blanks, an optional sign, a digit).
int HasNumber(const char* sz)
{
    while (*sz == ' ' || *sz == '\t')
        sz++;
    if (*sz == '+' || *sz == '-')
        sz++;
    // Only the start of a number is checked here; the value itself is read later by ReadDecimal or
    // ReadUnsigned.
    return *sz >= '0' && *sz <= '9';
}

// Returns the point just past the first word, which sd uses to reach its second number.
const char* SkipWord(const char* sz)
{
    while (*sz == ' ' || *sz == '\t')
        sz++;
    while (*sz && *sz != ' ' && *sz != '\t')
        sz++;
    return sz;
}

void ReportMoveError(std::ostream& out, int result, const char* szParams)
{
    // MoveIllegal and any other result fall to the last message, which names only the first word.
    if (result == MoveUnparsable)
        out << "Error: could not parse move " << szParams << ".\n";
    else if (result == MoveNoRoom)
        out << "Error: the line is full (" << LineLength << " entries)\n";
    else
        out << "Error: " << FirstWord(szParams) << " is not a legal move here.\n";
}

}  // namespace

// --------------------------------------------------------------- helpers

std::string FirstWord(const char* szParams)
{
    // A null text gives an empty word; the word ends at a blank or a line end, so a trailing
    // newline is never part of it.
    if (!szParams)
        return std::string();
    while (*szParams == ' ' || *szParams == '\t')
        szParams++;
    const char* p = szParams;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
        p++;
    return std::string(szParams, p);
}

int IsLegalEngineMove(uint32_t m)
{
    // A move that captures a king is refused before it is made, since making it would break the
    // piece lists.
    if (MoveCaptured(m) & KingBit)
        return 0;
    // The generators do not test castling through check, so castling is checked here, before the
    // move is made.
    if ((MoveFlags(m) == MoveKingSide || MoveFlags(m) == MoveQueenSide) && IsCastlingBlocked(m))
        return 0;
    // Makes the move, tests whether the mover's king is left attacked, then unmakes it, so the
    // board is as before on return.
    MakeMove(m);
    const int fIllegal = LastMoveIllegal();
    UnmakeMove();
    return !fIllegal;
}

std::string TrimmedText(const char* szParams)
{
    if (!szParams)
        return std::string();
    std::string sz(szParams);
    // Drops blanks and line ends at both ends; text made only of them gives an empty string.
    const size_t first = sz.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = sz.find_last_not_of(" \t\r\n");
    return sz.substr(first, last - first + 1);
}

std::string SquareName(int sq)
{
    char sz[16];
    // In the 16-wide layout the file is sq & 7 and the rank is 8 minus sq >> 4; for example 116
    // (0x74) is e1. Any other value is printed in hex.
    if (sq >= 0 && sq < 128 && OnBoard(sq))
        std::snprintf(sz, sizeof sz, "%c%c", 'a' + (sq & 7), '8' - (sq >> 4));
    else
        std::snprintf(sz, sizeof sz, "%x", unsigned(sq));
    return sz;
}

int ParseSquareName(const char* sz)
{
    // The inverse of SquareName, for example "h2" gives 16 * 6 + 7 = 103. The square must be
    // followed by the end or a blank, so "e44" gives -1.
    if (!sz || sz[0] < 'a' || sz[0] > 'h' || sz[1] < '1' || sz[1] > '8')
        return -1;
    if (sz[2] && sz[2] != ' ' && sz[2] != '\t')
        return -1;
    return 16 * ('8' - sz[1]) + (sz[0] - 'a');
}

std::string EngineMoveText(uint32_t m)
{
    if (m == NoMove)
        return "none";
    if (IsNullMove(m))
        return "null";
    std::string sz = SquareName(MoveFrom(m)) + SquareName(MoveTo(m));
    // The suffix marks en passant with "e", castling with "c" and promotions with the piece
    // letter; any other flag value shows as "?".
    switch (MoveFlags(m)) {
    case 0: break;
    case MoveEnPassant: sz += "e"; break;
    case MoveKingSide:
    case MoveQueenSide: sz += "c"; break;
    case RookMover | BishopMover: sz += "=Q"; break;
    case RookMover: sz += "=R"; break;
    case BishopMover: sz += "=B"; break;
    case KnightBit: sz += "=N"; break;
    default: sz += "?"; break;
    }
    return sz;
}

std::string KeyText(uint64_t h)
{
    char sz[24];
    // Prints the low 32 bits first and then the high 32 bits.
    std::snprintf(sz, sizeof sz, "%08x:%08x", unsigned(uint32_t(h)), unsigned(uint32_t(h >> 32)));
    return sz;
}

namespace {

// The legal engine move with the squares of a library move: basic notation
// may leave out the castling and en-passant marks, and a promotion without a
// piece is taken as a queen.
int FindEngineMove(const CMove& mv, uint32_t& m)
{
    const uint32_t wanted = FromCMove(mv);
    const int wantedPromotion = PromotionFlags(mv.Special);
    uint32_t moves[MaxMoves];
    const int n = GenerateLegal(moves);
    for (int i = 0; i < n; i++) {
        const uint32_t c = moves[i];
        // Only the squares of the library move are compared, so its castling or en passant marks
        // do not matter.
        if (MoveFrom(c) != MoveFrom(wanted) || MoveTo(c) != MoveTo(wanted))
            continue;
        const int flags = MoveFlags(c);
        if (IsPromotionFlags(flags)) {
            // A promotion must match the requested piece, with queen assumed when none is given; a
            // plain engine move cannot match a requested promotion. The first match in generator
            // order is returned.
            if (flags != (wantedPromotion ? wantedPromotion : (RookMover | BishopMover)))
                continue;
        } else if (wantedPromotion) {
            continue;
        }
        m = c;
        return 1;
    }
    return 0;
}

}  // namespace

int ReadEngineMove(const char* szText, uint32_t& m)
{
    const std::string szWord = FirstWord(szText);
    if (szWord.empty())
        return MoveUnparsable;
    // Basic notation reads almost any four characters as squares, so a SAN
    // text such as "exd5" gets its own chance when that reading finds nothing.
    CMove mvBasic, mvSAN;
    // Both readings are tried, and the basic one is matched first. A text that is only valid as
    // SAN, or whose basic reading matches no legal move, is then matched through SAN.
    const int fBasic = ParseBasic(szWord.c_str(), mvBasic) == 0 && !mvBasic.IsNull();
    CPosition pos;
    ToCPosition(pos);
    const int fSAN = ParseSAN(pos, szWord.c_str(), mvSAN) == 0 && !mvSAN.IsNull();
    if (!fBasic && !fSAN)
        return MoveUnparsable;
    // A full line is reported only after the text has parsed and before legality is checked, so a
    // full line never reads as an illegal move.
    if (LineFull())
        return MoveNoRoom;
    if ((fBasic && FindEngineMove(mvBasic, m)) || (fSAN && FindEngineMove(mvSAN, m)))
        return MoveOK;
    return MoveIllegal;
}

// ---------------------------------------------------------------- snapshot

CBoardSnapshot::CBoardSnapshot()
{
    // Copies the board, piece lists, the whole line, the load origin and the evaluation tables,
    // counters and node functions. Restore writes all of them back.
    std::memcpy(tBoardSaved, tBoard, sizeof tBoardSaved);
    std::memcpy(tsqPieceSaved, tsqPiece, sizeof tsqPieceSaved);
    std::memcpy(PiecesSaved, Pieces, sizeof PiecesSaved);
    std::memcpy(tIndexSaved, tIndex, sizeof tIndexSaved);
    std::copy(thmLine, thmLine + LineLength, thmSaved);
    iCurrentSaved = iCurrent;
    hmRootSaved = hmRoot;
    iPVEndSaved = iPVEnd;
    cGamePliesSaved = cGamePlies;
    originSaved = GetLoadOrigin();
    std::memcpy(tWorkingSaved, evs.tWorking, sizeof tWorkingSaved);
    std::memcpy(tPermanentSaved, evs.tPermanent, sizeof tPermanentSaved);
    matSaved = evs.mat;
    evalOnMoveSaved = evs.evalOnMove;
    evalLazySaved = evs.evalLazy;
    ConstantSumSaved = evs.ConstantSum;
    StaticAdjustmentSaved = evs.StaticAdjustment;
    PrepDepthSaved = evs.PrepDepth;
    PrepPlySaved = evs.PrepPly;
    PrepIndexSaved = evs.PrepIndex;
    fWaiverSaved = evs.fWaiver;
    NodeFunctionsSaved = evs.NodeFunctions;
    std::copy(evs.tpfnNode, evs.tpfnNode + MaxNodeFunctions, tpfnSaved);
    std::memcpy(t88Saved, t88PawnStruct, sizeof t88Saved);
}

void CBoardSnapshot::Restore()
{
    std::memcpy(tBoard, tBoardSaved, sizeof tBoardSaved);
    std::memcpy(tsqPiece, tsqPieceSaved, sizeof tsqPieceSaved);
    std::memcpy(Pieces, PiecesSaved, sizeof PiecesSaved);
    std::memcpy(tIndex, tIndexSaved, sizeof tIndexSaved);
    std::copy(thmSaved, thmSaved + LineLength, thmLine);
    iCurrent = iCurrentSaved;
    // hmCurrent is not saved; it points into thmLine and is rebuilt from the restored iCurrent.
    hmCurrent = &thmLine[iCurrent];
    hmRoot = hmRootSaved;
    iPVEnd = iPVEndSaved;
    cGamePlies = cGamePliesSaved;
    SetLoadOrigin(originSaved);
    std::memcpy(evs.tWorking, tWorkingSaved, sizeof tWorkingSaved);
    std::memcpy(evs.tPermanent, tPermanentSaved, sizeof tPermanentSaved);
    evs.mat = matSaved;
    evs.evalOnMove = evalOnMoveSaved;
    evs.evalLazy = evalLazySaved;
    evs.ConstantSum = ConstantSumSaved;
    evs.StaticAdjustment = StaticAdjustmentSaved;
    evs.PrepDepth = PrepDepthSaved;
    evs.PrepPly = PrepPlySaved;
    evs.PrepIndex = PrepIndexSaved;
    evs.fWaiver = fWaiverSaved;
    evs.NodeFunctions = NodeFunctionsSaved;
    std::copy(tpfnSaved, tpfnSaved + MaxNodeFunctions, evs.tpfnNode);
    std::memcpy(t88PawnStruct, t88Saved, sizeof t88Saved);
}

// ---------------------------------------------------------------- LowLevel

CLowLevelUI::CLowLevelUI(CConsoleUI* pParentUI, int kindUI, CSearchEngine* pEngineUI)
    : CConsoleUI(pParentUI, kindUI), pEngine(pEngineUI)
{
}

void CLowLevelUI::PrintName(std::ostream& out)
{
    out << "LowLevel";
}

// The search works on the same board and table: nothing may change them
// under it.
int CLowLevelUI::Busy(std::ostream& out) const
{
    if (pEngine && pEngine->GetGear() != Neutral && pEngine->GetGear() != Stopped) {
        out << "Error: not while the engine is thinking\n";
        return 1;
    }
    return 0;
}

void CLowLevelUI::Reset(const char* szParams, std::ostream& out)
{
    CPosition pos;
    // With no parameters the starting position is used; a non-zero SetFEN result means the FEN was
    // rejected.
    if (FirstWord(szParams).empty()) {
        pos.Reset();
    } else if (pos.SetFEN(szParams, 0)) {
        out << "Error: invalid FEN string\n";
        return;
    }
    // The load ends the program on a position without a king: a typed FEN
    // must not lose the session, so it is refused here and the load's check
    // stays a guard. A king of the side not to move under attack would let
    // the generators capture a king and wreck the piece lists.
    if (!HasKings(pos)) {
        out << "Error: the position needs a king of each colour\n";
        return;
    }
    int sqKing = -1;
    // A non-zero Player selects the White king, so the king looked for is the one of the side not
    // to move; its square is then tested by IsAttacked, which is passed the side to move.
    const uint8_t king = pos.Player ? uint8_t(King) : uint8_t(King | BlackBit);
    for (int sq = 0; sq < 64; sq++)
        if (pos.Board[sq] == king)
            sqKing = sq;
    if (sqKing >= 0 && pos.IsAttacked(sqKing, pos.Player)) {
        out << "Error: the king of the side not to move is in check\n";
        return;
    }
    LoadPosition(pos);
}

void CLowLevelUI::Sym(std::ostream& out)
{
    CPosition pos, mirror;
    ToCPosition(pos);
    // The mirrored position replaces the whole line through LoadPosition.
    pos.Symmetrical(mirror);
    LoadPosition(mirror);
    (void)out;
}

void CLowLevelUI::MakeMoveCommand(const char* szParams, std::ostream& out)
{
    // Both the null move and a real move need a free line entry, so fullness is checked first.
    if (LineFull()) {
        out << "Error: the line is full (" << LineLength << " entries)\n";
        return;
    }
    if (FirstWord(szParams).empty()) {
        // A null move in check would hand the opponent a king capture.
        if (InCheck()) {
            out << "Error: no null move while in check\n";
            return;
        }
        MakeNullMove();
        return;
    }
    uint32_t m;
    const int result = ReadEngineMove(szParams, m);
    if (result != MoveOK)
        ReportMoveError(out, result, szParams);
    else
        MakeMove(m);
}

void CLowLevelUI::MakeRootCommand(const char* szParams, std::ostream& out)
{
    // The move is made at the root: go there, and come back to the same line
    // when the move is refused.
    std::vector<uint32_t> above;
    // The moves above the root are recorded before UnwindToRoot so they can be made again if the
    // new root move fails.
    for (int i = hmRoot + 1; i <= iCurrent; i++)
        above.push_back(thmLine[i].move);
    UnwindToRoot();
    uint32_t m = 0;
    int result = ReadEngineMove(szParams, m);
    // On success the old line above the root is not replayed; the new root move takes its place.
    if (result == MoveOK && MakeRootMove(m, 1) == 0)
        return;
    // A readable move that MakeRootMove refuses is reported as a full line.
    ReportMoveError(out, result == MoveOK ? int(MoveNoRoom) : result, szParams);
    for (uint32_t mv : above) {
        // Null moves in the saved line are made again with MakeNullMove, not MakeMove.
        if (IsNullMove(mv))
            MakeNullMove();
        else
            MakeMove(mv);
    }
}

void CLowLevelUI::UnmakeMoveCommand(std::ostream& out)
{
    // The root entry and the entries below it cannot be unmade from here.
    if (iCurrent <= hmRoot) {
        out << "Error: no move to unmake above the root\n";
        return;
    }
    if (IsNullMove(hmCurrent->move))
        UnmakeNullMove();
    else
        UnmakeMove();
}

void CLowLevelUI::Perft(const char* szParams, std::ostream& out)
{
    if (!HasNumber(szParams)) {
        out << "Error: perft needs a depth\n";
        return;
    }
    const int depth = ReadDecimal(szParams);
    // Each ply takes one line entry, so the depth is limited by the entries left after iCurrent as
    // well as by MaxPerftDepth; the error text gives the smaller of the two.
    const int room = LineLength - 1 - iCurrent;
    if (depth < 0 || depth > MaxPerftDepth || depth > room) {
        out << "Error: the depth must be from 0 to " << std::min(MaxPerftDepth, room) << "\n";
        return;
    }
    out << PerftBulk(depth) << "\n";
}

void CLowLevelUI::Store(const char* szParams, std::ostream& out)
{
    uint32_t m;
    const int result = ReadEngineMove(szParams, m);
    if (result != MoveOK) {
        ReportMoveError(out, result, szParams);
        return;
    }
    // ReadEngineMove runs before the table check, so a bad move is reported even when there is no
    // hash table.
    if (HashEntries() == 0) {
        out << "Error: there is no hash table\n";
        return;
    }
    // Stores the move for the current position with both the LB and UB flags set, using the fixed
    // figures shown.
    HashStore(12, LB | UB, m, 34);
}

void CLowLevelUI::Probe(std::ostream& out)
{
    const CHashEntry* pe = HashProbe();
    if (!pe) {
        out << "No hash entry for this position\n";
        return;
    }
    out << "eval = " << pe->score << "\n";
    out << "depth = " << pe->depth << "\n";
    out << "move = ";
    PrintMoveFields(out, HashMove(pe));
    out << "\n";
    // The flag fields are printed as masked values, so a set flag shows its bit value, not 1.
    out << "LB = " << (pe->packed & LB) << "\n";
    out << "UB = " << (pe->packed & UB) << "\n";
    out << "MT = " << (pe->packed & MT) << "\n";
    out << "Age = " << (pe->packed & HashAgeMask) << "\n";
}

void CLowLevelUI::Sd(const char* szParams, std::ostream& out)
{
    const char* pszValue = SkipWord(szParams);
    if (!HasNumber(szParams) || !HasNumber(pszValue)) {
        out << "Error: sd needs a square number and a value\n";
        return;
    }
    // The square is a decimal index in the 16-wide layout, for example 116 for e1; it must lie
    // from 0 to 119 and be on the board.
    const int sq = ReadDecimal(szParams);
    if (sq < 0 || sq > 119 || !OnBoard(sq)) {
        out << "Error: square " << sq << " is not on the board\n";
        return;
    }
    out << SmallestDefender(sq, ReadDecimal(pszValue)) << "\n";
}

void CLowLevelUI::Perf(int which, const char* szParams, std::ostream& out)
{
    // The attack test has its own iteration limit; zero, a missing number or a count above the
    // limit is refused.
    const unsigned long limit = which == PerfAttacks ? MaxPerfAttackLoops : MaxPerfLoops;
    unsigned long n = HasNumber(szParams) ? ReadUnsigned(szParams) : 0;
    if (!HasNumber(szParams) || n == 0) {
        out << "Error: give a number of iterations from 1 to " << limit << "\n";
        return;
    }
    if (n > limit) {
        out << "Error: at most " << limit << " iterations\n";
        return;
    }
    // Timing make and unmake needs one free line entry.
    if (which == PerfMake && LineFull()) {
        out << "Error: the line is full (" << LineLength << " entries)\n";
        return;
    }
    const int side = hmCurrent->player;
    uint32_t moves[MaxMoves];
    unsigned long long count = 0;
    // Adding every attack result into a volatile value keeps each call part of the timed loop.
    volatile int sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    switch (which) {
    case PerfAttacks:
        for (unsigned long i = 0; i < n; i++)
            for (int sq = 0; sq < 120; sq++)
                if (OnBoard(sq)) {
                    sink = sink + IsAttackedByWhite(sq) + IsAttackedByBlack(sq);
                    count += 2;
                }
        PrintRate(out, count, "attack tests", Seconds(t0));
        break;
    case PerfGen:
    case PerfCapt:
        for (unsigned long i = 0; i < n; i++)
            count += which == PerfGen ? GenerateMoves(side, moves) : GenerateCaptures(side, moves);
        // The rate is per generation; the moves generated over all loops are printed on the next
        // line.
        PrintRate(out, n, "generations", Seconds(t0));
        out << count << " moves\n";
        break;
    case PerfMake: {
        // The moves are generated once and are pseudo-legal, so the timing also makes and unmakes
        // moves that leave the king attacked.
        const int k = GenerateMoves(side, moves);
        for (unsigned long i = 0; i < n; i++)
            for (int j = 0; j < k; j++) {
                MakeMove(moves[j]);
                UnmakeMove();
                count++;
            }
        PrintRate(out, count, "make/unmake pairs", Seconds(t0));
        break;
    }
    default:
        break;
    }
}

int CLowLevelUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    const int cmd = FindCommand(szCmd, tszCommands);
    // The commands that change the board or the table.
    switch (cmd) {
    // The commands that change the board, the line or the hash table are refused while the engine
    // is thinking.
    case 1: case 2: case 18: case 19: case 20: case 22:
        if (Busy(out))
            return Continue;
        break;
    default:
        break;
    }
    switch (cmd) {
    case 0:  // ?
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Low level test commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~~\n"
               "reset [<FEN>] ... Reset the search line with a FEN position\n"
               "sym ............. Reverse board and colors on the starting position\n"
               "view ............ View the current position data\n"
               "pos ............. test conversion to CPosition\n"
               "attacks w|b ..... View attacks by white|black\n"
               "maycheck <m> .... Test whether <m> may be a checking move\n"
               "sd <sq> <v> ..... Find smallest defender of square sq\n"
               "perfattacks <n> . Attacks performance test\n"
               "movegen ......... Generate moves\n"
               "captgen ......... Generate captures\n"
               "seegen .......... Generate captures with SEE\n"
               "seeeval ......... Test SEE move evaluation\n"
               "perfgen <n> ..... Move generation performance test\n"
               "perfcapt <n> .... Capture generation performance test\n"
               "perft <depth> ... perft command\n"
               "line ............ Display current playing line\n"
               "isdraw .......... Test for a draw by repetition or 50 move rule\n"
               "makemove <m> .... Make a move in the line\n"
               "makeroot <m> .... Make a move at the root of the line\n"
               "unmakemove ...... Unmake a move\n"
               "perfmake <n> .... Make/Unmake performance test\n"
               "store <m> ....... Store move in hash table\n"
               "probe ........... Hash table proble\n"
               "\n";
        break;
    case 1:  // reset
        Reset(szParams, out);
        break;
    case 2:  // sym
        Sym(out);
        break;
    case 3:  // view
        View(out);
        break;
    case 4: {  // pos
        // The child console gets its own copy of the board as a library position and runs with the
        // same streams until it returns.
        auto pChild = std::make_unique<COwnPositionUI>(this, Child);
        ToCPosition(pChild->position);
        CreateChild(std::move(pChild), in, out);
        break;
    }
    case 5:  // attacks
        Attacks(szParams, out);
        break;
    case 6: {  // maycheck
        uint32_t m;
        const int result = ReadEngineMove(szParams, m);
        if (result != MoveOK)
            ReportMoveError(out, result, szParams);
        else
            out << (MayCheck(m) ? "Yes\n" : "No\n");
        break;
    }
    case 7:  // sd
        Sd(szParams, out);
        break;
    case 8:  // perfattacks
        Perf(PerfAttacks, szParams, out);
        break;
    case 9:
    case 10: {  // movegen, captgen
        uint32_t moves[MaxMoves];
        const int n = cmd == 9 ? GenerateMoves(hmCurrent->player, moves)
                               : GenerateCaptures(hmCurrent->player, moves);
        PrintMoveList(out, moves, n);
        break;
    }
    case 11:  // seegen
        SeeGen(out);
        break;
    case 12:  // seeeval
        SeeEval(out);
        break;
    case 13:  // perfgen
        Perf(PerfGen, szParams, out);
        break;
    case 14:  // perfcapt
        Perf(PerfCapt, szParams, out);
        break;
    case 15:  // perft
        Perft(szParams, out);
        break;
    case 16:  // line
        Line(out);
        break;
    case 17:  // isdraw
        out << (IsDraw() ? "yes\n" : "no\n");
        break;
    case 18:  // makemove
        MakeMoveCommand(szParams, out);
        break;
    case 19:  // makeroot
        MakeRootCommand(szParams, out);
        break;
    case 20:  // unmakemove
        UnmakeMoveCommand(out);
        break;
    case 21:  // perfmake
        Perf(PerfMake, szParams, out);
        break;
    case 22:  // store
        Store(szParams, out);
        break;
    case 23:  // probe
        Probe(out);
        break;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
