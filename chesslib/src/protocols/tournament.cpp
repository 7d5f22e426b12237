/*
 * Implements a keyboard console for playing games against the engine. Command picks a case by the
 * index of its word in tszCommands, and any other word of two or more characters is tried as a SAN
 * move. Between Attach and Detach the console observes the engine cursor, so each added move
 * reaches MoveAdded. MoveAdded sets the next gear from gaum or gacm, restarts the clocks, and may
 * show the board, publish the game as PGN, beep and prompt. OnProposeMove sets fComputerMoving
 * around its PlayMove so MoveAdded can tell who moved. During a search, OnNormal handles typed
 * lines, and the Info methods print progress according to verbose.
 */
#include "protocols/tournament.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "chesslib/engineui.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/tcontrol.h"
#include "util/input.h"
#include "util/userflag.h"

namespace {

// The order gives the case numbers: wt and bt are 4 and 5 so k - 4 is the colour, and gaum and
// gacm are 15 and 16.
const char* const tszCommands[] = {
    "?", "new", "engine", "engcurs", "wt", "bt", "bd", "autobd", "style", "beep", "move", "-",
    "+", "m", "setgear", "gaum", "gacm", "verbose", "publish", "pfile", "pocm", nullptr};

const char kszHelp[] =
    "User Commands\n"
    "~~~~~~~~~~~~~\n"
    "new ............. start a new game\n"
    "engine .......... open an interface on the engine\n"
    "engcurs ......... open an interface on the engine cursor\n"
    "\n"
    "wt [time] ....... show [set] time left for white\n"
    "bt [time] ....... show [set] time left for black\n"
    "\n"
    "[move] <move> ... make a move in the current position\n"
    "- ............... cancel a move (takeback + cut branches)\n"
    "+ <move> ........ make a move and set neutral gear (not gaum)\n"
    "m ............... play the move pondered\n"
    "bd .............. display the current position\n"
    "\n"
    "autobd [on|off] . set automatic display of the board\n"
    "beep [on|off] ... beep when the computer has moved\n"
    "pocm [on|off] ... prompt when the computer has moved\n"
    "style [0|1|2] ... set style of display for the board\n"
    "verbose [n] ..... set verbosity level\n"
    "publish [on|off]  get[set] publish flag\n"
    "pfile [<file>] .. get[set] path to publish file\n"
    "\n"
    "setgear [n|i|a|p] Set gear\n"
    "gaum [n|i|a|p] .. Gear After User has Moved\n"
    "gacm [n|i|a|p] .. Gear After Computer has Moved\n"
    "\n";

// Letters by piece type; the colour is shown apart.
const char kszPieceLetters[] = "KQR.B.N.P";

// Principal variations are wrapped to this width, and continuation lines
// start under the first move, after the time, node and score columns.
constexpr int PVWidth = 49;
constexpr int PVIndent = 29;

// The interrupt key's flag. The process has few flags to give out, so every
// tournament console shares this one.
CUserFlag& InterruptFlag()
{
    // Created on first call and then shared by every instance for the rest of the process.
    static CUserFlag flag;
    return flag;
}

// The gears a user may choose, by letter; -1 for anything else.
int UserGear(const char* szParams)
{
    // Only the first letter counts, so "neutral" works like "n". An empty parameter reads the
    // terminator and gives -1.
    switch (szParams[0]) {
    case 'n': return Neutral;
    case 'i': return Infinite;
    case 'a': return Active;
    case 'p': return Ponder;
    default:  return -1;
    }
}

void PrintSquareContents(std::ostream& out, uint8_t piece)
{
    // Each square takes two columns: a white queen prints "Q ", a black one "*Q", an empty square
    // two spaces.
    if (piece == Empty)
        out << "  ";
    else if (piece & BlackBit)
        out << '*' << kszPieceLetters[piece & 15];
    else
        out << kszPieceLetters[piece & 15] << ' ';
}

}  // namespace

CTournamentUI::CTournamentUI(CEngineCursor* pEngineCursor, CListenerUI* pPreviousListener, int kindUI)
    : CListenerUI(pEngineCursor->GetEngine(), pPreviousListener, kindUI), pCursor(pEngineCursor)
{
    // Called only so that the flag exists from the first console's construction onward.
    InterruptFlag();
}

CTournamentUI::~CTournamentUI()
{
    pCursor->RemoveObserver(this);
}

void CTournamentUI::PrintName(std::ostream& out)
{
    out << "Tournament";
}

void CTournamentUI::Attach()
{
    CListenerUI::Attach();
    pCursor->AddObserver(this);
}

void CTournamentUI::Detach()
{
    CListenerUI::Detach();
    pCursor->RemoveObserver(this);
}

uint32_t CTournamentUI::Used()
{
    CClocksPair& clocks = pEngine->clocks;
    // The clock of the side to move: index 0 for White, 1 for Black.
    return clocks.clock[clocks.GetSideToMove() ? 1 : 0];
}

void CTournamentUI::ShowClock(std::ostream& out, int colour, const char* szTimeLeft)
{
    CClocksPair& clocks = pEngine->clocks;
    uint32_t limit = clocks.tc[colour].TimeLimit(clocks.GetMoveNumber());
    // A given time left is turned into used time. With a limit of 2400 and "600" left, the clock
    // becomes 1800; a time left above the limit gives 0.
    if (szTimeLeft && *szTimeLeft) {
        uint32_t left = ParseTime(szTimeLeft);
        clocks.clock[colour] = left < limit ? limit - left : 0;
    }
    uint32_t used = clocks.clock[colour];
    out << "Time limit = " << TimeText(limit) << "\n"
        << "Current time = " << TimeText(used) << "\n";
    // Past the limit no time-left line is printed, since limit - used would wrap around as
    // unsigned.
    if (used <= limit)
        out << "Time left = " << TimeText(limit - used) << "\n";
}

void CTournamentUI::DisplayBoard(std::ostream& out)
{
    const CPosition& pos = pEngine->GetPosition();
    // Style 1 draws White at the bottom; style 2 flips both ranks and files. Any other style uses
    // the position's own Display.
    if (style == 1 || style == 2) {
        const char* szFiles = style == 1 ? "      a   b   c   d   e   f   g   h\n"
                                         : "      h   g   f   e   d   c   b   a\n";
        const char* szBorder = "    +---+---+---+---+---+---+---+---+\n";
        out << "\n" << szFiles << szBorder;
        for (int k = 0; k < 8; k++) {
            // In style 1, k = 0 is rank 8, so rank 8 comes out on top.
            int rank = style == 1 ? 7 - k : k;
            char cRank = static_cast<char>('1' + rank);
            out << "  " << cRank << ' ';
            for (int j = 0; j < 8; j++) {
                int file = style == 1 ? j : 7 - j;
                out << "| ";
                // Squares are indexed rank * 8 + file, so e4 is 3 * 8 + 4 = 28.
                PrintSquareContents(out, pos.Board[rank * 8 + file]);
            }
            out << "| " << cRank << "\n" << szBorder;
        }
        out << szFiles << "\n";
    } else {
        pos.Display(out);
    }
    out << (pos.Player ? "Black to move\n\n" : "White to move\n\n");
    out.flush();
}

int CTournamentUI::PlayUserMove(const char* szText)
{
    CPosition pos = pEngine->GetPosition();
    CMove mv;
    // The SAN text must both parse and match a legal move of the generator. Otherwise 1 is
    // returned and the engine is not touched.
    if (ParseSAN(pos, szText, mv) != 0)
        return 1;
    CMoveGenerator gen(pos);
    if (gen.FindMove(mv) != 0)
        return 1;
    pEngine->PlayMove(mv);
    return 0;
}

void CTournamentUI::TakeBack()
{
    CGameCursor& cursor = pCursor->cursor;
    // At the start of the game there is nothing to take back, and the moves
    // after it stay: they may be a game the user set up to replay.
    if (cursor.pLast) {
        cursor.Back();
        cursor.pSelected = cursor.FirstOfLevel();
        cursor.Cut();
    }
    // Synchronise runs whether or not anything was taken back.
    pCursor->Synchronise();
}

void CTournamentUI::Publish()
{
    // Each publish rewrites the whole file with the full game.
    std::ofstream file(szPFile, std::ios::out | std::ios::trunc);
    if (!file.is_open())
        return;   // the game goes on without its copy
    WritePGN(file, pCursor->game, 0);
}

int CTournamentUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    pEngine->clocks.Update();
    int k = FindCommand(szCmd, tszCommands);
    switch (k) {
    case 0:  // ?
        CListenerUI::Command(szCmd, szParams, in, out);
        out << kszHelp;
        return Continue;
    case 1:  // new
        pEngine->clocks.Reset();
        pCursor->NewGame();
        return Continue;
    case 2: {  // engine
        // The sub-console runs modally on the same streams; when Run returns, this console goes
        // on.
        CEngineUI ui(this, Modal, pEngine);
        ui.Run(in, out);
        return Continue;
    }
    case 3: {  // engcurs
        CEngineCursorUI ui(this, Modal, pCursor);
        ui.Run(in, out);
        return Continue;
    }
    case 4:  // wt
    case 5:  // bt
        ShowClock(out, k - 4, szParams);
        return Continue;
    case 6:  // bd
        DisplayBoard(out);
        return Continue;
    case 7:
        out << ParseOnOff(szParams, fAutoBd);
        return Continue;
    case 8:
        // Without a parameter the current style is only printed.
        if (*szParams)
            style = ReadDecimal(szParams);
        out << style << "\n";
        return Continue;
    case 9:
        out << ParseOnOff(szParams, fBeep);
        return Continue;
    case 10:  // move
        if (PlayUserMove(szParams))
            out << "Could not parse move\n";
        return Continue;
    case 11:  // -
        TakeBack();
        return Continue;
    case 12: {  // +
        // The user's move reaches MoveAdded with gaum set to Neutral, so the engine stays idle.
        // The old value comes back whether or not the move parsed.
        int saved = gaum;
        gaum = Neutral;
        if (PlayUserMove(szParams))
            out << "Could not parse move\n";
        gaum = saved;
        return Continue;
    }
    case 13:  // m
        pEngine->PlayOwnMove();
        return Continue;
    case 14: {  // setgear
        int gear = UserGear(szParams);
        // An unknown letter leaves the gear unchanged.
        if (gear >= 0)
            pEngine->SetGear(gear);
        return Continue;
    }
    case 15:
    case 16: {  // gaum, gacm
        // The reference lets one path set and print either field.
        int& field = k == 15 ? gaum : gacm;
        int gear = UserGear(szParams);
        if (gear >= 0)
            field = gear;
        out << GearName(field) << "\n";
        return Continue;
    }
    case 17:
        if (*szParams)
            verbose = ReadDecimal(szParams);
        out << verbose << "\n";
        return Continue;
    case 18:
        out << ParseOnOff(szParams, fPublish);
        return Continue;
    case 19:
        if (*szParams)
            szPFile = szParams;
        out << szPFile << "\n";
        return Continue;
    case 20:
        out << ParseOnOff(szParams, fPocm);
        return Continue;
    default:
        // Words of two or more characters are tried as moves, since the shortest SAN move is "e4".
        // One-letter words go to the base listener.
        if (std::strlen(szCmd) >= 2 && PlayUserMove(szCmd) == 0)
            return Continue;
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
}

void CTournamentUI::OnNormal()
{
    CUserFlag& flag = InterruptFlag();
    // A line is handled when the interrupt key was pressed, input is waiting, or the engine is
    // idle and fWait is set. The flag is cleared first so a key pressed during processing counts
    // again.
    if (flag.IsSet() || InputPending() || (pEngine->GetGear() == Neutral && fWait)) {
        flag.Clear();
        ProcessPendingLine();
    }
}

void CTournamentUI::MoveAdded(const CMove&)
{
    // The gear depends on who moved: gacm after the engine's move, gaum after the user's.
    pEngine->SetGear(fComputerMoving ? gacm : gaum);
    pEngine->clocks.SetStopped(0);
    if (fAutoBd)
        DisplayBoard(*pOut);
    if (fPublish)
        Publish();
    if (fComputerMoving) {
        if (fBeep)
            Beep();
        if (fPocm) {
            *pOut << "Move played. Type 'Enter' to continue >";
            pOut->flush();
            // Blocks until the end of the line or end of input; whatever was typed on that line is
            // thrown away.
            for (int c = pIn->get(); c != '\n' && c != std::char_traits<char>::eof(); c = pIn->get()) {
            }
        }
    }
    pOut->flush();
}

void CTournamentUI::CursorChanged()
{
    if (fAutoBd)
        DisplayBoard(*pOut);
}

void CTournamentUI::OnProposeMove(const CMove& mvProposed)
{
    CMove mv = mvProposed;
    CMoveGenerator gen(pEngine->GetPosition());
    // FindMove runs on the position before the move, so that MoveToText can work from it; its
    // result is ignored.
    gen.FindMove(mv);
    CClocksPair& clocks = pEngine->clocks;
    clocks.Update();
    std::ostream& out = *pOut;
    // At verbose 1 this ends the progress line that InfoDepth and InfoCurrMove left open.
    if (verbose == 1)
        out << "\n";
    if (verbose >= 1)
        ShowClock(out, clocks.GetSideToMove() ? 1 : 0, nullptr);
    out << "Move played: " << MoveToText(mv, StyleSAN) << " <===============" << " ("
        << pEngine->GetNodes() << " nodes)\n";
    out << TimeText(Used()) << "\n";
    // MoveAdded, reached through this PlayMove, reads the flag to choose gacm, to beep and to
    // prompt.
    fComputerMoving = 1;
    pEngine->PlayMove(mv);
    fComputerMoving = 0;
    out.flush();
}

void CTournamentUI::OnGearShift(int gear)
{
    // Only gears numbered above Neutral start the clocks.
    if (gear > Neutral)
        pEngine->clocks.SetStopped(0);
}

void CTournamentUI::OnProposeDraw(int fClaim)
{
    *pOut << (fClaim ? "I claim a draw\n" : "I propose a draw\n");
    pOut->flush();
}

void CTournamentUI::InfoDepth(int depth)
{
    std::ostream& out = *pOut;
    // From verbose 2 up, each depth gets its own line, with the node count right-aligned in 9
    // columns. At verbose 1 a new line starts with the depth and time, and InfoCurrMove then adds
    // one 'o' per root move.
    if (verbose >= 2) {
        pEngine->clocks.Update();
        char sz[16];
        std::snprintf(sz, sizeof sz, "%9lu", static_cast<unsigned long>(pEngine->GetNodes()));
        out << TimeText(Used()) << " " << sz << " ------ Depth = " << depth << "\n";
        out.flush();
    } else if (verbose == 1) {
        out << "\n" << depth << " " << TimeText(Used()) << " ";
        out.flush();
    }
}

void CTournamentUI::InfoPV(const CGame& pv, int eval)
{
    if (verbose < 2)
        return;
    pEngine->clocks.Update();
    std::ostream& out = *pOut;
    char sz[40];
    // Node count padded to 9 columns and a signed score padded to 6, e.g. 1234 nodes and eval 35
    // give "      1234    +35 ".
    std::snprintf(sz, sizeof sz, " %9lu %+6d ", static_cast<unsigned long>(pEngine->GetNodes()), eval);
    out << TimeText(Used()) << sz;
    std::ostringstream moves;
    CWrapWriter writer(moves, PVWidth);
    // Only the bare moves are written, wrapped at PVWidth characters. Each line break is followed
    // by PVIndent spaces, so continuation lines sit under the first move.
    WriteMovetext(writer, pv, PGNNoComments | PGNNoNAGs | PGNNoVariations, 0);
    writer.Flush();
    for (char c : moves.str()) {
        out << c;
        if (c == '\n')
            out << std::string(PVIndent, ' ');
    }
    out << "\n";
    out.flush();
}

void CTournamentUI::InfoCurrMove(const CMove& mvCurrent, int number, int count)
{
    if (verbose >= 4) {
        CMove mv = mvCurrent;
        CMoveGenerator gen(pEngine->GetPosition());
        // While pondering the root lies one move beyond the game's position.
        int textStyle = gen.FindMove(mv) == 0 ? StyleSAN : StyleBasic;
        // Written to cerr and ended by a carriage return, so each move overwrites the previous one
        // on one terminal line. The trailing spaces blank out any longer earlier text.
        std::cerr << MoveToText(mv, textStyle) << " (" << number << "/" << count << ")                \r";
        std::cerr.flush();
    } else if (verbose == 1) {
        *pOut << "o";
        pOut->flush();
    }
}
