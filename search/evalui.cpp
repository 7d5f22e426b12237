/*
 * Implements the "Evaluation" console, which dispatches typed commands to printers and tests of
 * the evaluation on the engine's global board. The printers show the linear piece tables, the
 * current pawn-structure entry, piece counts and the static eval, and evaluate a pawn race from
 * given squares. The two file tests, symmetry over PGN games and king-safety defects over EPD
 * positions, load other positions onto that board. They therefore take a CBoardSnapshot before
 * loading and restore it when done. Busy refuses those tests, and mode changes, while an attached
 * engine is thinking.
 */
#include "search/evalui.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/gamefile.h"
#include "chesslib/position.h"
#include "eval/eval.h"
#include "eval/pawnstruct.h"
#include "lowlevel/board.h"
#include "search/lowlevelui.h"
#include "search/quarneng.h"

namespace {

// The position in this list is the number FindCommand returns and Command switches on, so a new
// command must be added before the nullptr and given a matching case.
const char* const tszCommands[] = {
    "?", "mode", "table", "perm", "list", "pawns", "race", "counts", "eval", "vars", "testsym",
    "ks", nullptr};

// The help text prints one line per letter here, each described by ModeDescription; the error text
// in the mode command lists the same letters.
const char kszModeLetters[] = "0mwfk";

// Piece code for a letter: upper case White, lower case Black; 0 when unknown.
int PieceOfLetter(const std::string& sz)
{
    // Only a one-character word is a piece, so "Kx" or an empty word give 0 and PrintTable reports
    // an error.
    if (sz.size() != 1)
        return 0;
    switch (sz[0]) {
    case 'K': return WK;
    case 'Q': return WQ;
    case 'R': return WR;
    case 'B': return WB;
    case 'N': return WN;
    case 'P': return WP;
    case 'k': return BK;
    case 'q': return BQ;
    case 'r': return BR;
    case 'b': return BB;
    case 'n': return BN;
    case 'p': return BP;
    default:  return 0;
    }
}

// The tables use the 16-wide square layout, so an 8x8 view reads index 16 * row + file with row 0
// printed as rank 8; for example row 0, file 4 is index 4, shown under e on the rank 8 line.
void PrintTable(std::ostream& out, const char* szParams, int fPermanent)
{
    const std::string szPiece = FirstWord(szParams);
    const int piece = PieceOfLetter(szPiece);
    if (!piece) {
        out << "Error: unknown piece '" << szPiece << "' (one of K Q R B N P for White, k q r b n p for Black)\n";
        return;
    }
    // perm shows the permanent table and table shows the working one; both come from the same
    // piece code.
    const int* t = fPermanent ? evs.Permanent(piece) : evs.Working(piece);
    char sz[16];
    for (int row = 0; row < 8; row++) {
        out << char('8' - row) << " ";
        for (int file = 0; file < 8; file++) {
            // Each value takes six columns, which lines up with the file letters of the footer.
            std::snprintf(sz, sizeof sz, "%6d", t[16 * row + file]);
            out << sz;
        }
        out << "\n";
    }
    out << "       a     b     c     d     e     f     g     h\n";
}

// The label carries the opening brace, and the closing one is written here.
template <class T>
void PrintPair(std::ostream& out, const char* szLabel, T a, T b)
{
    out << szLabel << a << ", " << b << "}\n";
}

void Pawns(std::ostream& out)
{
    // Everything shown comes from the pawn entry for the current position's pawn key, which is
    // printed first so entries can be matched to keys.
    const CPawnEntry& pe = CurrentPawnEntry();
    out << "hPawns = " << KeyText(hmCurrent->hPawns) << "\n";
    out << "eval = " << pe.eval << "\n";
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02x", unsigned(pe.OpenFiles));
    out << "OpenFiles = " << sz << "\n";
    // A square of 0x80 stands for no square and is printed as "none"; any other value goes through
    // SquareName.
    auto sqText = [](int sq) { return sq == 0x80 ? std::string("none") : SquareName(sq); };
    PrintPair(out, "tFirstPP[] = {", sqText(pe.tFirstPP[0]), sqText(pe.tFirstPP[1]));
    PrintPair(out, "tDist[] = {", int(pe.tDist[0]), int(pe.tDist[1]));
    out << "tSingleFirstP[] = {";
    for (int side = 0; side < 2; side++) {
        out << (side ? ", {" : "{");
        for (int f = 0; f < 8; f++)
            out << (f ? ", " : "") << int(pe.tSingleFirstP[side][f]);
        out << "}";
    }
    out << "}\n";
    out << "IsPawnEnding() = " << IsPawnEnding() << "\n";
    out << "t88PawnStruct[] = {\n";
    for (int row = 0; row < 8; row++) {
        for (int f = 0; f < 8; f++) {
            // t88PawnStruct uses the same 16-wide layout as the piece tables, printed as hex bytes
            // with rank 8 first.
            std::snprintf(sz, sizeof sz, " %02x", unsigned(t88PawnStruct[16 * row + f]));
            out << sz;
        }
        out << "\n";
    }
    out << "}\n";
    out << "DistToQueen = " << DistToQueen(pe) << "\n";
}

// race wtm bk wp wk: the side to move flag, then the black king, the white
// pawn and the white king as square names.
void Race(const char* szParams, std::ostream& out)
{
    // Splits the parameters into words: FirstWord returns the next word after blanks, and p is
    // then moved past the same blanks and the word's length. The loop ends on the first empty
    // word, at the end of the text or at a line break.
    std::vector<std::string> words;
    const char* p = szParams;
    while (true) {
        std::string w = FirstWord(p);
        if (w.empty())
            break;
        words.push_back(w);
        while (*p == ' ' || *p == '\t')
            p++;
        p += w.size();
    }
    int sq[3] = {-1, -1, -1};
    // Exactly four words are accepted, and the first must be "0" or "1"; each of the other three
    // must parse as a square, or fOK turns false and parsing stops.
    int fOK = words.size() == 4 && (words[0] == "0" || words[0] == "1");
    for (int i = 0; fOK && i < 3; i++) {
        sq[i] = ParseSquareName(words[i + 1].c_str());
        fOK = sq[i] >= 0;
    }
    // The row of the pawn's square, where row 0 is rank 8 and row 7 is rank 1; a pawn on either
    // end rank is refused. For example h2 parses to 103, row 6, which passes.
    const int row = fOK ? sq[1] >> 4 : 0;
    if (!fOK || sq[0] == sq[1] || sq[0] == sq[2] || sq[1] == sq[2] || row == 0 || row == 7) {
        out << "Error: race needs 0|1 (white to move) and the squares of the black king, the white pawn"
               " and the white king, e.g. race 1 a8 h2 a1\n";
        return;
    }
    // A non-zero result is printed as the number of moves to promotion, and 0 as the king catching
    // the pawn.
    const int moves = PawnRace(words[0] == "1", sq[0], sq[1], sq[2]);
    if (moves)
        out << "race = " << moves << " (the pawn promotes in " << moves << " moves)\n";
    else
        out << "race = 0 (the king catches the pawn)\n";
}

void Counts(std::ostream& out)
{
    // Row 0 sums material units of the pieces, 3 for a knight or bishop, 5 for a rook and 9 for a
    // queen; pawns are counted but add no units.
    int n[6][2] = {};   // units of piece material, pawns, knights, bishops, rooks, queens
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < Pieces[side]; i++) {
            // Masking with 0x1f drops the colour so both sides share the cases; a queen is the
            // rook and bishop mover bits together, and a king falls to default and is counted
            // nowhere.
            switch (Board(tsqPiece[side * 16 + i]) & 0x1f) {
            case PawnBit:                 n[1][side]++; break;
            case KnightBit:               n[2][side]++; n[0][side] += 3; break;
            case BishopMover:             n[3][side]++; n[0][side] += 3; break;
            case RookMover:               n[4][side]++; n[0][side] += 5; break;
            case RookMover | BishopMover: n[5][side]++; n[0][side] += 9; break;
            default: break;
            }
        }
    static const char* const tszLabel[6] = {"Pieces[", "Pawns[", "Knights[", "Bishops[", "Rooks[", "Queens["};
    for (int k = 0; k < 6; k++)
        out << tszLabel[k] << "0] = " << n[k][0] << "   " << tszLabel[k] << "1] = " << n[k][1] << "\n";
}

// The positions of a game tree, the start included, each once per node.
template <class F>
void ForEachPosition(const CGame& game, F f)
{
    // Walks the game tree depth first with an explicit stack, which reports the start position
    // first. Each frame holds a node and the position before that node's move.
    f(game.Start);
    struct CFrame { const CGameNode* pNode; CPosition pos; };
    std::vector<CFrame> stack;
    stack.push_back({game.Root, game.Start});
    while (!stack.empty()) {
        CFrame frame = stack.back();
        stack.pop_back();
        // A null node ends a chain of children or of alternatives.
        if (!frame.pNode)
            continue;
        // The alternative move is pushed with the same position before the child, so the child's
        // line is popped and walked first, and then the alternatives.
        stack.push_back({frame.pNode->Next, frame.pos});
        CPosition next = frame.pos;
        next.Play(frame.pNode->Move);
        f(next);
        stack.push_back({frame.pNode->Child, next});
    }
}

}  // namespace

long TestSymmetry(const char* szFile, std::ostream& out)
{
    auto pFile = OpenPGNFile(szFile);
    if (!pFile)
        return -1;
    // Taken before any game is loaded, so the board, line and evaluation state in use are back
    // after the test.
    CBoardSnapshot snapshot;
    long lBugs = 0, lPositions = 0, lSkipped = 0;
    const long n = pFile->Count();
    CGame game;
    for (long i = 0; i < n; i++) {
        out << "Game " << i + 1 << " ...\n";
        // The load result is not checked, so the game walked is whatever part was read.
        pFile->Load(i, game);   // a game that fails to read keeps what was read
        ForEachPosition(game, [&](const CPosition& pos) {
            // Positions the engine cannot load (or that would let a king be
            // taken) are not its business.
            if (!pos.IsLegal()) {
                lSkipped++;
                return;
            }
            lPositions++;
            int eval, evalSym;
            // A non-zero result marks an asymmetry, with both scores filled in for the report.
            if (EvaluationSymmetry(pos, eval, evalSym)) {
                lBugs++;
                char szFEN[FENBufferSize];
                pos.GetFEN(szFEN, 0);
                out << "Bug found: eval = " << eval << ", evalsym = " << evalSym << " (" << szFEN << ")\n";
            }
        });
    }
    snapshot.Restore();
    out << lPositions << " positions, " << lBugs << " asymmetries";
    if (lSkipped)
        out << ", " << lSkipped << " illegal positions skipped";
    out << "\n";
    return lBugs;
}

long CountKingSafetyDefects(const char* szFile, std::ostream& out)
{
    auto pFile = OpenEPDFile(szFile);
    if (!pFile)
        return -1;
    CBoardSnapshot snapshot;
    long lDefects = 0, lPositions = 0, lSkipped = 0;
    const long n = pFile->Count();
    CGame game;
    for (long i = 0; i < n; i++) {
        // A non-zero load result or an illegal start position counts as skipped and is never
        // evaluated.
        if (pFile->Load(i, game) || !game.Start.IsLegal()) {
            lSkipped++;
            continue;
        }
        lPositions++;
        int ks, ksSym;
        // The result is a count of defects in one position; the total adds these counts, so it can
        // exceed the number of positions.
        const int defects = KingSafetyDefects(game.Start, ks, ksSym);
        if (defects) {
            lDefects += defects;
            out << "Position " << i + 1 << ": ks = " << ks << ", kssym = " << ksSym << "\n";
        }
    }
    snapshot.Restore();
    out << lPositions << " positions, " << lDefects << " king-safety defects";
    if (lSkipped)
        out << ", " << lSkipped << " unreadable or illegal positions skipped";
    out << "\n";
    return lDefects;
}

CEvaluationUI::CEvaluationUI(CConsoleUI* pParentUI, int kindUI, CSearchEngine* pEngineUI)
    : CConsoleUI(pParentUI, kindUI), pEngine(pEngineUI)
{
}

void CEvaluationUI::PrintName(std::ostream& out)
{
    out << "Evaluation";
}

int CEvaluationUI::Busy(std::ostream& out) const
{
    // A null engine is never busy; any gear other than Neutral or Stopped counts as thinking.
    if (pEngine && pEngine->GetGear() != Neutral && pEngine->GetGear() != Stopped) {
        out << "Error: not while the engine is thinking\n";
        return 1;
    }
    return 0;
}

int CEvaluationUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    const int cmd = FindCommand(szCmd, tszCommands);
    switch (cmd) {
    case 0:  // ?
        // Help prints the parent console's commands first and then this console's own list.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Evaluation commands\n"
               "~~~~~~~~~~~~~~~~~~~\n"
               "mode <NewMode> .. change evaluation mode\n";
        for (const char* p = kszModeLetters; *p; p++)
            out << "   " << *p << " ............ " << ModeDescription(*p) << "\n";
        out << "table <piece> ... print linear table for <piece>\n"
               "perm <piece> .... print permanent linear table for <piece>\n"
               "list ............ list evaluation terms\n"
               "pawns ........... print pawn structure analysis\n"
               "race wtm bk wp wk evaluate pawn race\n"
               "counts .......... print piece counts\n"
               "eval ............ compute static evaluation\n"
               "vars ............ display some evaluation variables\n"
               "testsym ......... test evaluation symmetry (read pgn file)\n"
               "ks .............. count King-safety defects (read epd file)\n"
               "\n";
        break;
    case 1: {  // mode
        // Only the first character of the word is used, so "mw" selects mode m.
        const std::string szMode = FirstWord(szParams);
        if (szMode.empty()) {
            // With no argument the current mode letter is printed; the description is checked for
            // null before it is written.
            out << evs.ModeLetter() << " (" << (ModeDescription(evs.ModeLetter()) ? ModeDescription(evs.ModeLetter()) : "")
                << ")\n";
        } else if (!ModeDescription(szMode[0])) {
            out << "Error: unknown mode " << szMode[0] << " (one of 0 m w f k)\n";
        } else if (!Busy(out)) {
            evs.SetMode(szMode[0]);
        }
        break;
    }
    case 2:  // table
    case 3:  // perm
        PrintTable(out, szParams, cmd == 3);
        break;
    case 4:  // list
        if (evs.ModeTermCount() == 0)
            out << "No evaluation terms\n";
        for (int i = 0; i < evs.ModeTermCount(); i++)
            out << evs.ModeTermName(i) << "\n";
        break;
    case 5:  // pawns
        Pawns(out);
        break;
    case 6:  // race
        Race(szParams, out);
        break;
    case 7:  // counts
        Counts(out);
        break;
    case 8:  // eval
        // LazyEval is called with the fixed bounds -30000 and 30000 that the output line shows.
        out << "Evaluation(-30000, 30000) = " << LazyEval(-30000, 30000) << "\n";
        break;
    case 9:  // vars
        out << "evs.evalOnMove = " << evs.evalOnMove << "\n"
            << "evs.evalLazy = " << evs.evalLazy << "\n"
            << "evs.ConstantSum = " << evs.ConstantSum << "\n"
            << "evs.StaticAdjustment = " << evs.StaticAdjustment << "\n"
            << "evs.PrepDepth = " << evs.PrepDepth << "\n";
        break;
    case 10:  // testsym
    case 11: {  // ks
        // The whole trimmed parameter text is the file name, so names containing spaces are kept
        // intact.
        const std::string szFile = TrimmedText(szParams);
        if (szFile.empty()) {
            out << "Error: " << szCmd << " needs a file name\n";
            break;
        }
        if (Busy(out))
            break;
        // Both file tests return -1 only when the file cannot be opened, which is reported here;
        // their counts are printed by the tests themselves.
        const long r = cmd == 10 ? TestSymmetry(szFile.c_str(), out) : CountKingSafetyDefects(szFile.c_str(), out);
        if (r < 0)
            out << "Error: impossible to open " << szFile << ".\n";
        break;
    }
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
