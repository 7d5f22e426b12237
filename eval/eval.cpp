/*
 * Holds the engine's global evaluation object, its mode switching, preparation and scoring, and
 * diagnostics built on them. A mode picks terms from a fixed registry. Rebuild runs each chosen
 * term's Permanent step into the permanent tables. Prepare copies those into the working tables,
 * lets the terms add position-dependent values and register per-node functions, then recounts the
 * line's eval. FullEval and LazyEval later correct that incremental value by how far the functions
 * have moved since preparation, so Rebuild or Prepare must run before any score means anything.
 */
#include "eval/eval.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "chesslib/position.h"
#include "eval/pawnstruct.h"
#include "eval/terms.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/movegen.h"
#include "util/fatal.h"

namespace { constexpr char kszSourceName[] = "eval/eval"; }

CEvaluation evs;

namespace {

// Installed as pfnPrepareRoot by the constructor, so whatever calls that pointer at a new root
// reaches PrepareRoot.
void RootHook() { evs.PrepareRoot(); }

constexpr char tModeLetters[] = "0mwfk";

}  // namespace

// Builds every registered term, zeroes the scalars and tables, and points tpEvalTable at the
// working table of each of the twelve piece codes.
CEvaluation::CEvaluation()
{
    tpTerm[TermMaterial] = NewMaterialTerm();
    tpTerm[TermBishopPosition] = NewBishopPositionTerm();
    tpTerm[TermRookFile] = NewRookFileTerm();
    tpTerm[TermOldQuarn] = NewOldQuarnTerm();
    tpTerm[TermWoody] = NewWoodyTerm();
    tpTerm[TermKnight] = NewKnightTerm();
    tpTerm[TermKingSafety] = NewKingSafetyTerm();
    tpTerm[TermPawnRace] = NewPawnRaceTerm();
    tpTerm[TermMobility] = NewMobilityTerm();

    evalOnMove = evalLazy = ConstantSum = StaticAdjustment = 0;
    PrepDepth = 3;
    PrepPly = PrepIndex = 0;
    fWaiver = 0;
    std::memset(&mat, 0, sizeof mat);
    NodeFunctions = 0;
    std::memset(tWorking, 0, sizeof tWorking);
    std::memset(tPermanent, 0, sizeof tPermanent);

    static constexpr int tCodes[12] = { WQ, WR, WB, WN, WP, WK, BQ, BR, BB, BN, BP, BK };
    for (int piece : tCodes)
        tpEvalTable[piece] = Working(piece);
    pfnPrepareRoot = RootHook;

    // No position exists yet: the tables are built, the preparation waits
    // for the first root.
    CEvalMode m;
    // SetModeList is used instead of SetMode so that Rebuild, which reads the board, is not run;
    // only the Permanent steps are.
    SetModeList(*FindMode('f', m));
    for (int i = mode.Count - 1; i >= 0; i--)
        mode.tpTerm[i]->Permanent();
    std::memcpy(tWorking, tPermanent, sizeof tWorking);
}

// Fills the caller's m and returns its address, or nullptr for an unknown letter. m is zeroed
// first, so Count and fPawnStructure start at 0. 'f' takes the seven listed terms, 'w' those seven
// plus Woody, and '0' none; mobility is in no mode.
const CEvalMode* CEvaluation::FindMode(char cMode, CEvalMode& m) const
{
    CEvalTerm* material = tpTerm[TermMaterial].get();
    CEvalTerm* tFull[] = { material,
                           tpTerm[TermBishopPosition].get(),
                           tpTerm[TermKnight].get(),
                           tpTerm[TermRookFile].get(),
                           tpTerm[TermOldQuarn].get(),
                           tpTerm[TermKingSafety].get(),
                           tpTerm[TermPawnRace].get() };
    std::memset(&m, 0, sizeof m);
    m.Letter = cMode;
    switch (cMode) {
    case '0':
        break;
    case 'm':
        m.tpTerm[m.Count++] = material;
        break;
    case 'f':
    case 'w':
        for (CEvalTerm* p : tFull)
            m.tpTerm[m.Count++] = p;
        if (cMode == 'w')
            m.tpTerm[m.Count++] = tpTerm[TermWoody].get();
        m.fPawnStructure = 1;
        break;
    case 'k':
        m.tpTerm[m.Count++] = material;
        m.tpTerm[m.Count++] = tpTerm[TermKingSafety].get();
        break;
    default:
        return nullptr;
    }
    return &m;
}

// An unknown letter returns 1 before mode is touched. A known one installs the list and rebuilds
// at once on whatever position is on the board.
int CEvaluation::SetMode(char cMode)
{
    CEvalMode m;
    if (!FindMode(cMode, m))
        return 1;
    SetModeList(m);
    Rebuild();
    return 0;
}

void CEvaluation::SetModeList(const CEvalMode& m)
{
    mode = m;
}

// Index 0 of each side's list is skipped; that slot is read as the king elsewhere. Example: a
// queen, two rooks and a knight give Pieces 9 + 5 + 5 + 3 = 22.
void CEvaluation::CountMaterial()
{
    std::memset(&mat, 0, sizeof mat);
    for (int side = 0; side < 2; side++)
        for (int i = 1; i < Pieces[side]; i++) {
            switch (Board(tsqPiece[side * 16 + i]) & 0x1f) {
            case 0x03: mat.Queens[side]++; mat.Pieces[side] += 9; break;
            case 0x01: mat.Rooks[side]++; mat.Pieces[side] += 5; break;
            case 0x02: mat.Bishops[side]++; mat.Pieces[side] += 3; break;
            case 0x04: mat.Knights[side]++; mat.Pieces[side] += 3; break;
            case 0x08: mat.Pawns[side]++; break;
            default: break;
            }
        }
}

void CEvaluation::SetPrepDepth()
{
    // Example: the starting set is 9 + 10 + 6 + 6 = 31 per side, which gives 3. A rook and a
    // bishop alone make 8, which gives 5.
    PrepDepth = (mat.Pieces[0] < 16 || mat.Pieces[1] < 16) ? 5 : 3;
}

// Material and the pawn map are updated before the Permanent steps so the terms can read them. The
// permanent tables are cleared first so values of the previous mode do not linger.
void CEvaluation::Rebuild()
{
    CountMaterial();
    CurrentPawnEntry();
    MarkPawnStructure();
    std::memset(tPermanent, 0, sizeof tPermanent);
    for (int i = mode.Count - 1; i >= 0; i--)
        mode.tpTerm[i]->Permanent();
    std::memcpy(tWorking, tPermanent, sizeof tWorking);
    Prepare();
    SetPrepDepth();
}

void CEvaluation::Prepare()
{
    PrepIndex = iCurrent;
    PrepPly = iCurrent - hmRoot;
    CountMaterial();
    CurrentPawnEntry();
    MarkPawnStructure();
    NodeFunctions = 0;
    evalOnMove = evalLazy = StaticAdjustment = ConstantSum = 0;
    // Restoring from the permanent tables on each call keeps an earlier preparation's
    // position-dependent additions from piling up.
    std::memcpy(tWorking, tPermanent, sizeof tWorking);
    for (int i = mode.Count - 1; i >= 0; i--) {
        mode.tpTerm[i]->Prepare();
        mode.tpTerm[i]->Register();
    }
    if (mode.fPawnStructure && (mat.Pawns[0] || mat.Pawns[1]))
        RegisterFunction(PawnStructureEval);
    // The margin must cover the functions' possible change, because FunctionDelta clamps to it and
    // LazyEval trusts it. With no functions the delta is always 0, so a margin of 0 is exact.
    if (NodeFunctions == 0)
        evalLazy = 0;
    else if (evalLazy == 0)
        evalLazy = 70;   // every function needs some room; never a zero margin with functions
    // The incremental value restarts from a full recount; make and unmake then keep it updated
    // below this node.
    hmCurrent->eval = RecomputedEval();
}

void CEvaluation::PrepareRoot()
{
    // fWaiver keeps the root's side to move. Mode 'w' also rebuilds its permanent tables; the
    // other modes need only Prepare.
    fWaiver = hmCurrent->player;
    // Woody's noise and its queen bonus belong to the side to move at the root.
    if (mode.Letter == 'w') {
        Rebuild();
    } else {
        Prepare();
        SetPrepDepth();
    }
}

// Fails fatally once MaxNodeFunctions are registered. The function's value at the preparation node
// goes into ConstantSum, which FunctionDelta subtracts, so only the change since preparation
// counts.
void CEvaluation::RegisterFunction(PFNNODEEVAL pfn)
{
    FATAL_IF(NodeFunctions >= MaxNodeFunctions);
    tpfnNode[NodeFunctions++] = pfn;
    ConstantSum += pfn();
}

// Starts at index 0, so the kings' table values count, and Black's values are subtracted. Each
// table is chosen by the piece code on the board and read at that piece's square.
int CEvaluation::TableSum() const
{
    int sum = 0;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < Pieces[side]; i++) {
            const int sq = tsqPiece[side * 16 + i];
            const int v = Working(Board(sq))[sq];
            sum += side ? -v : v;
        }
    return sum;
}

int CEvaluation::RecomputedEval() const
{
    const int sum = TableSum() + ConstantSum + StaticAdjustment;
    return hmCurrent->player ? -sum : sum;
}

// Example: ConstantSum 20 and functions now summing 95 give 75, which is clamped to 70 when
// evalLazy is 70.
int CEvaluation::FunctionDelta() const
{
    int d = -ConstantSum;
    for (int i = 0; i < NodeFunctions; i++)
        d += tpfnNode[i]();
    if (d > evalLazy) d = evalLazy;
    if (d < -evalLazy) d = -evalLazy;
    return d;
}

int CEvaluation::FullEval() const
{
    const int d = FunctionDelta();
    // d is White's view, so it is negated for Black to move.
    return hmCurrent->eval + evalOnMove + (hmCurrent->player ? -d : d);
}

int CEvaluation::Scale(int score) const
{
    const int stm = hmCurrent->player;
    // A score in favour of a side that cannot win is cut to a tenth, truncating toward zero: 250
    // becomes 25 and -7 becomes 0.
    if ((score > 0 && !CanWin(stm)) || (score < 0 && !CanWin(stm ^ 1)))
        return score / 10;
    return score;
}

int CEvaluation::CanWin(int side) const
{
    // n counts the king. Four or more men always return 1 and a lone king returns 0. Otherwise any
    // man with RookMover or PawnBit wins; a single other man without them does not. Two such men
    // win with a knight, or else only on different square colours.
    const int n = Pieces[side];
    if (n >= 4) return 1;
    if (n == 1) return 0;
    const int* list = &tsqPiece[side * 16];
    for (int i = 1; i < n; i++)
        if (Board(list[i]) & (RookMover | PawnBit))
            return 1;
    if (n == 2) return 0;
    // King and two minor pieces.
    const int a = Board(list[1]), b = Board(list[2]);
    if ((a & KnightBit) || (b & KnightBit)) return 1;
    return evalsq::SquareColour(list[1]) != evalsq::SquareColour(list[2]);
}

int CEvaluation::TermValue(int iTerm)
{
    // Costs two full rebuilds: one under a temporary one-term mode lettered '?', one to restore.
    // The value is read in between, with the term's functions counted through ConstantSum.
    const CEvalMode saved = mode;
    CEvalMode m;
    std::memset(&m, 0, sizeof m);
    m.Letter = '?';
    m.Count = 1;
    m.tpTerm[0] = tpTerm[iTerm].get();
    SetModeList(m);
    Rebuild();
    const int v = TableSum() + StaticAdjustment + ConstantSum;
    SetModeList(saved);
    Rebuild();
    return v;
}

const char* ModeDescription(char cMode)
{
    switch (cMode) {
    case '0': return "no evaluation (mate only)";
    case 'm': return "material evaluation";
    case 'w': return "Woody Wood Pusher";
    case 'f': return "full evaluation";
    case 'k': return "King safety only";
    default: return nullptr;
    }
}

namespace {

// The engine's board needs exactly one king of each colour.
bool Loadable(const CPosition& pos)
{
    // A missing or extra king of either colour refuses the position.
    int white = 0, black = 0;
    for (uint8_t piece : pos.Board) {
        if (piece == King) white++;
        if (piece == (King | BlackBit)) black++;
    }
    return white == 1 && black == 1;
}

}  // namespace

int EvaluationSymmetry(const CPosition& pos, int& eval, int& evalSym)
{
    eval = evalSym = 0;
    if (!Loadable(pos))
        return -1;
    LoadPosition(pos);
    // The ±30000 window lets LazyEval return its lazy bound only for scores lying beyond it by the
    // margin.
    eval = LazyEval(-30000, 30000);
    CPosition mirror;
    pos.Symmetrical(mirror);
    LoadPosition(mirror);
    evalSym = LazyEval(-30000, 30000);
    return eval != evalSym;
}

int KingSafetyDefects(const CPosition& pos, int& ks, int& ksSym)
{
    ks = ksSym = 0;
    if (!Loadable(pos))
        return -1;
    LoadPosition(pos);
    ks = evs.TermValue(TermKingSafety);
    CPosition mirror;
    pos.Symmetrical(mirror);
    LoadPosition(mirror);
    ksSym = evs.TermValue(TermKingSafety);
    int defects = 0;
    // The term is White's view, so the mirror must give the exact negative. A bound breach by
    // either value adds one defect in total.
    if (ks != -ksSym)
        defects++;
    if (ks > KingSafetyBound || ks < -KingSafetyBound || ksSym > KingSafetyBound || ksSym < -KingSafetyBound)
        defects++;
    return defects;
}

double BenchEvaluations(long lEvaluations, std::string* pszReport)
{
    static const char* const tszFEN[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/5pk1/6p1/1p5p/1P2P2P/6P1/5PK1/8 w - - 0 40",
    };
    const char saved = evs.ModeLetter();
    evs.SetMode('f');
    // Evaluations are shared evenly among the five positions, with at least one each: 1000 gives
    // 200 per position, and 3 gives 1.
    const long perPosition = std::max(1L, lEvaluations / static_cast<long>(std::size(tszFEN)));
    long total = 0;
    double seconds = 0;
    // Each result is written to a volatile object, so every FullEval call must really be
    // performed.
    volatile int sink = 0;
    for (const char* szFEN : tszFEN) {
        CPosition pos;
        if (pos.SetFEN(szFEN, 0) != 0)
            continue;
        LoadPosition(pos);
        uint32_t tMoves[MaxMoves];
        const int n = GenerateMoves(hmCurrent->player, tMoves);
        long done = 0;
        const auto start = std::chrono::steady_clock::now();
        // The moves are cycled until the share is met. Illegal moves are undone without being
        // counted.
        while (done < perPosition) {
            for (int i = 0; i < n && done < perPosition; i++) {
                MakeMove(tMoves[i]);
                if (!LastMoveIllegal()) {
                    sink = sink + evs.FullEval();
                    done++;
                }
                UnmakeMove();
            }
            // Without this break, a pass that finds no legal move would loop forever.
            if (done == 0)
                break;   // no legal move
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += done;
        seconds += s;
        if (pszReport) {
            char sz[200];
            std::snprintf(sz, sizeof sz, "%-70.70s %9ld evals %12.0f evals/s\n", szFEN, done,
                          s > 0 ? done / s : 0.0);
            *pszReport += sz;
        }
    }
    // '?' marks TermValue's temporary mode, which SetMode would refuse.
    if (saved != '?')
        evs.SetMode(saved);
    return seconds > 0 ? total / seconds : 0.0;
}
